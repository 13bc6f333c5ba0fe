// What happens in a run, from its rows: the moments the page's words name,
// and the largest Lyapunov exponent as the page reads the explorer's estimate.
// Pure, so that the tests can recompute the words from a table.
import { COLOUR_NAME } from '../shared/roles.js';
import { COLUMNS, FIRST, SECOND, T_END } from '../shared/table.js';
import { RING_RADIUS, VIEW_SIZE, defaultViewApart } from '../draw/attractor.js';
import { duration, threeDigits } from './numbers.js';

// The exponent for the program's parameters as published (Sprott's 0.9056).
export const LITERATURE_LYAPUNOV = 0.906;

// x of the wings' centres, ±√(β(ρ − 1)); none for ρ ≤ 1, where the motion has no wings.
export const wingCentre = (params) => (params.rho > 1 ? Math.sqrt(params.beta * (params.rho - 1)) : NaN);

// The moments of a run, each the time field of the first row where it holds
// (NaN where none does):
//   ring: the dot leaves the ring, drawn more than the ring's radius apart
//     in the default view at the picture's own size;
//   wings: the two on opposite wings, x of each beyond half the wings'
//     centre, one on either side;
//   milli, unit: the separation first reaches 0.001 and 1 (data.marks);
// and the largest separation with its time, and the last row's time.
export function moments(data, params) {
  const { values, rows, separation } = data;
  const apart = defaultViewApart();
  const half = wingCentre(params) / 2;
  let ring = NaN, wings = NaN, most = -1, mostAt = NaN;
  for (let r = 0; r < rows; ++r) {
    const b = r * COLUMNS;
    const t = values[b];
    if (separation[r] > most) [most, mostAt] = [separation[r], t];
    if (Number.isNaN(ring) && apart(values, r) > RING_RADIUS) ring = t;
    const [x0, x1] = [values[b + FIRST], values[b + SECOND]];
    if (Number.isNaN(wings) && Math.abs(x0) > half && Math.abs(x1) > half && x0 * x1 < 0) wings = t;
  }
  return { ring, wings, wingHalf: half, milli: data.marks.milli, unit: data.marks.unit, most, mostAt,
           end: rows ? values[(rows - 1) * COLUMNS] : NaN };
}

// The definitions of the moments, in words.
export const RING_DEFINITION = `the dot leaves the ring: in the default view at the picture's ${VIEW_SIZE.width} × ` +
  `${VIEW_SIZE.height} pixels the two are drawn more than the ring's ${RING_RADIUS} pixels apart`;
export const wingsDefinition = (m) => (Number.isNaN(m.wingHalf) ? 'with ρ ≤ 1 the motion has no wings'
  : `on opposite wings: x of one above ${m.wingHalf.toFixed(2)} and of the other below −${m.wingHalf.toFixed(2)}, ` +
    'half the x of the wings\' centres, ±√(β(ρ − 1))');

// A number with "−" for its sign, as the page writes them.
const signed = (text) => (/^-0\.?0*$/.test(text) ? text.slice(1) : text.replace(/^-/, '−'));

// The explorer's estimate read as the page states it:
//   kind 'computing' (none yet), 'unknown' (why), 'positive', 'zero', 'settles' or 'negative';
//   value and plusMinus as text (the estimate to the place of twice its
//   standard error, that rounded up to one digit), trusted: the decimal
//   places it can be trusted to, and trustedText the estimate so rounded.
export function readExponent(e) {
  if (!e) return { kind: 'computing' };
  if (!Number.isNaN(e.overflow)) return { kind: 'unknown', why: `its run leaves what a double holds at t = ${e.overflow.toFixed(3)}` };
  if (!Number.isFinite(e.exponent) || !Number.isFinite(e.spread)) {
    return { kind: 'unknown', why: 'its two trajectories fell onto each other to the bit' };
  }
  const u = 2 * e.spread;
  const lo = Math.min(...e.stretches), hi = Math.max(...e.stretches);
  if (u > 0.25 * Math.max(Math.abs(e.exponent), 0.1)) {
    return { kind: 'unknown', why: `it does not settle: its stretches give ${signed(lo.toFixed(3))} to ${signed(hi.toFixed(3))}` };
  }
  const unit = u > 0 ? 10 ** Math.floor(Math.log10(u)) : 1e-6;
  const pm = Math.max(Math.ceil(u / unit - 1e-9), 1) * unit;
  const places = Math.max(0, -Math.floor(Math.log10(pm) + 1e-9));
  let trusted = 0;
  while (trusted < 6 && pm <= 0.5 * 10 ** -(trusted + 1)) ++trusted;
  const kind = e.exponent - u > 0 ? 'positive' : e.exponent + u >= 0 ? 'zero' : e.speed < 1e-6 ? 'settles' : 'negative';
  return { kind, exponent: e.exponent, value: signed(e.exponent.toFixed(places)), plusMinus: pm.toFixed(places), trusted,
           trustedText: signed(e.exponent.toFixed(trusted)), lo, hi };
}

// The estimate as a sentence: how it was made and what it says.
export function exponentWords(e, reading, programParams) {
  if (reading.kind === 'computing') return 'The largest Lyapunov exponent for these parameters: estimating…';
  if (reading.kind === 'unknown') return `The largest Lyapunov exponent for these parameters cannot be estimated here: ${reading.why}.`;
  const m = e.method;
  const how = `estimated here in ${duration(e.ms)} by Benettin's method: from (0, 1, 1), after ${m.transient} units of time a second trajectory ` +
    `starts ${m.d0.toExponential(0).replace('e-', ' × 10^-')} away in y; every ${m.renorm} units their distance's growth is logged ` +
    `and the second is put back at that distance along it; λ is the mean rate over ${e.stretches.length} stretches of ` +
    `${m.stretch} units, ± twice its standard error from their scatter (the stretches give ${signed(reading.lo.toFixed(3))} ` +
    `to ${signed(reading.hi.toFixed(3))}), so it can be trusted to ${reading.trusted} decimal place${reading.trusted === 1 ? '' : 's'}`;
  const said = `The largest Lyapunov exponent for these parameters is λ = ${reading.value} ± ${reading.plusMinus} per unit of time, ${how}`;
  if (reading.kind === 'positive') {
    return `${said}${programParams ? ` (${LITERATURE_LYAPUNOV} in the literature)` : ''}: nearby starts part as e^(λ t), the motion is chaotic.`;
  }
  if (reading.kind === 'zero') {
    return `${said}. It is 0 within the estimate: the motion is periodic or nearly so, not chaotic, and nearby starts do not part exponentially; no guide is drawn.`;
  }
  if (reading.kind === 'settles') {
    return `${said}. It is negative: the motion settles to rest at a fixed point and nearby starts close in; no guide is drawn.`;
  }
  return `${said}. It is negative: nearby starts close in; no guide is drawn.`;
}

// The time of a moment, or words for one that did not come.
export const atTime = (t) => `t = ${t.toFixed(3)}`;

// "What to watch" for a whole run, from its moments: in the order they come,
// and what did not happen by the run's end.
export function watchWords(m, exponent) {
  const end = T_END;
  const parts = [];
  if (Number.isNaN(m.milli)) {
    parts.push(`the two never differ by 0.001 before t = ${end}: they are at most ${threeDigits(m.most)} apart (at ${atTime(m.mostAt)})`);
  } else {
    parts.push(`the two first differ by 0.001 at ${atTime(m.milli)}`);
    parts.push(Number.isNaN(m.unit) ? `they do not part by 1 before t = ${end}` : `they first differ by 1 at ${atTime(m.unit)}`);
  }
  parts.push(Number.isNaN(m.ring) ? `the dot stays inside the ${COLOUR_NAME.trajectory1} ring to t = ${end}` : `the dot leaves the ${COLOUR_NAME.trajectory1} ring at ${atTime(m.ring)}`);
  if (!Number.isNaN(m.wingHalf)) {
    parts.push(Number.isNaN(m.wings) ? `they are never on opposite wings before t = ${end}` : `they are first on opposite wings at ${atTime(m.wings)}`);
  }
  const timed = parts.map((text) => ({ text, t: Number((text.match(/at t = ([\d.]+)\)?$/) || [])[1] ?? Infinity) }));
  timed.sort((a, b) => a.t - b.t);
  let words = `${timed.map((p) => p.text).join('; ')}.`;
  words = words[0].toUpperCase() + words.slice(1);
  if (!Number.isNaN(m.milli) && !Number.isNaN(m.unit)) {
    const every = (m.unit - m.milli) / 3;
    words += ` From 0.001 to 1 the separation grew tenfold every ${every.toFixed(2)} units of time on average` +
      (exponent && exponent.kind === 'positive' ? ` (ln 10 / λ = ${(Math.LN10 / exponent.exponent).toFixed(2)} at the estimated exponent).` : '.');
  }
  return words;
}

// The moments' definitions, once, for the run's parameters.
export const momentsDefinitions = (m) => `${RING_DEFINITION[0].toUpperCase()}${RING_DEFINITION.slice(1)}; ${wingsDefinition(m)}.`;
