// What ρ does: the regimes of the Lorenz system as the literature gives them
// (docs/page.md says where from), for σ = 10, β = 8/3; for other σ and β
// only what the fixed points' stability gives.
import { shortened } from './numbers.js';

// For σ = 10, β = 8/3: the homoclinic explosion, where transient chaos
// begins; where the strange attractor appears; two periodic windows.
const HOMOCLINIC = 13.926;
const ATTRACTOR = 24.06;
const WINDOWS = [[99.524, 100.795], [145, 166]];

// Where the two fixed points besides the origin lose their stability (a
// subcritical Hopf bifurcation); none where σ ≤ β + 1.
export const hopf = (sigma, beta) => (sigma > beta + 1 ? sigma * (sigma + beta + 3) / (sigma - beta - 1) : Infinity);

// The presets: a ρ of each regime, with σ = 10, β = 8/3.
export const PRESETS = ['0.5', '10', '14', '28', '99.96', '160'];

const fixed = ({ rho, beta }) => `the two fixed points (±a, ±a, ρ − 1), a = √(β (ρ − 1)) = ${Math.sqrt(beta * (rho - 1)).toFixed(3)},`;

// The regime of the parameters p ({ sigma, rho, beta, texts }), in words.
export function regimeWords(p) {
  const named = `ρ = ${shortened(p.texts.rho)}`;
  const rhoH = hopf(p.sigma, p.beta);
  if (p.rho <= 1) return `${named}, at most 1: the origin is stable, and every start comes to rest there.`;
  if (p.sigma !== 10 || p.beta !== 8 / 3) {
    const stable = rhoH === Infinity ? `σ ≤ β + 1, so ${fixed(p)} are stable for every ρ above 1`
      : `ρ_H = σ (σ + β + 3) / (σ − β − 1) = ${rhoH.toFixed(2)}: ${fixed(p)} are ` +
        (p.rho < rhoH ? 'stable below it, as here' : 'unstable above it, as here, as is the origin');
    return `${named} with σ = ${shortened(p.texts.sigma)}, β = ${shortened(p.texts.beta)}: above 1 the origin is unstable; ${stable}. ` +
      'The regimes between (transient chaos, chaos, periodic windows) are given for σ = 10, β = 8/3 only.';
  }
  const H = rhoH.toFixed(2);
  if (p.rho < HOMOCLINIC) return `${named}, between 1 and ${HOMOCLINIC}: the origin is unstable and ${fixed(p)} are stable; every start settles to one of them.`;
  if (p.rho < ATTRACTOR) {
    return `${named}, between ${HOMOCLINIC} and ${ATTRACTOR}: transient chaos; a start may wander chaotically for a while, ` +
      `then settles to one of ${fixed(p).slice(0, -1)}.`;
  }
  if (p.rho < rhoH) {
    return `${named}, between ${ATTRACTOR} and ρ_H = ${H}: the strange attractor and ${fixed(p)} still stable, ` +
      'coexist; which of them a start ends on depends on the start.';
  }
  const window = WINDOWS.find(([lo, hi]) => p.rho > lo && p.rho < hi);
  if (window) return `${named}, in the periodic window from ${window[0]} to ${window[1]}: the motion settles to a stable periodic orbit, not chaos.`;
  return `${named}, above ρ_H = ${H}: every fixed point is unstable and the motion is chaotic on the strange attractor, ` +
    `but for periodic windows (the widest from ${WINDOWS[0].join(' to ')} and from ${WINDOWS[1].join(' to ')}).`;
}
