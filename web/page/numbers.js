// Pure number helpers: numbers as the page writes them, Δy from its text,
// and what the page measures in the runs.
import { superscript } from '../shared/notation.js';
import { PROGRAM_BETA, PROGRAM_RHO, PROGRAM_SIGMA } from '../shared/run.js';
import { PROGRAM_Y1, STEP, T_END } from '../shared/table.js';

// Three significant digits; small values as a power of ten.
export function threeDigits(v) {
  if (v === 0) return '0';
  if (Math.abs(v) >= 1000 && Math.abs(v) < 1e6) return String(Number(v.toPrecision(3)));
  if (Math.abs(v) >= 0.001 && Math.abs(v) < 1000) return v.toPrecision(3);
  const [mantissa, exponent] = v.toExponential(2).split('e');
  return `${mantissa} × 10${superscript(Number(exponent))}`;
}

// A duration as measured: milliseconds under a second, never "0".
export const duration = (ms) => (ms < 0.5 ? 'under 1 ms' : ms < 999.5 ? `${Math.round(ms)} ms` : `${(ms / 1000).toFixed(1)} s`);

// A time to three places, or that there is none within the run.
export const timeText = (t) => (Number.isNaN(t) ? `not within t = ${T_END}` : t.toFixed(3));

// Where "just before they part" plays from: 3 units of time before the
// separation reaches 1 (or 0.001, in a run where it never reaches 1).
export function beforeParting(marks) {
  const t = Number.isNaN(marks.unit) ? marks.milli : marks.unit;
  return Math.max(0, t - 3);
}

// Text from outside as the page echoes it: at most 24 characters.
// Every character that shows nothing (controls such as %00, zero widths,
// direction marks, line and paragraph separators) shown as U+FFFD, so that
// what a link said is never echoed invisibly.
export function shortened(text) {
  const t = String(text).trim();
  const shown = t.length > 24 ? `${t.slice(0, 20)}… (${t.length} characters)` : t;
  return shown.replace(/[\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/gu, '\uFFFD');
}

// A decimal number's text: digits, a point, an exponent; no sign.
const DECIMAL = /^\s*(\d*)(?:\.(\d*))?(?:[eE]([+-]?\d+))?\s*$/;

// A decimal comma is read as the point where it cannot be misread: the only
// comma, with no point, and not a thousands' grouping such as 1,000.
export const COMMA_FORMS = 'a comma is read as the decimal point only where it is the only one and there is no point, ' +
  'as in 0,5 or 1,5e-3, and not in a thousands\' grouping such as 1,000';
const COMMA = /^\s*[-−]?\d*,\d*(?:[eE][+-]?\d+)?\s*$/;
const GROUPING = /^\s*[-−]?[1-9]\d{0,2},\d{3}\s*$/;

// text with its decimal comma as a point, or { error } in words.
export function withPoint(text, what = '') {
  const t = String(text);
  if (!t.includes(',')) return { text: t };
  if (COMMA.test(t) && !GROUPING.test(t)) return { text: t.replace(',', '.') };
  return { error: `“${shortened(t)}” is not a decimal number${what}: ${COMMA_FORMS}` };
}

// Δy from its decimal text, and the second start: the double nearest 1 + Δy
// (as 1.000001 is in the program), from the exact decimal sum.
export function parseDy(asked) {
  const pointed = withPoint(asked);
  if (pointed.error) return { error: pointed.error };
  const text = pointed.text;
  const shown = shortened(text);
  const match = DECIMAL.exec(text);
  if (!match || (match[1] === '' && (match[2] === undefined || match[2] === ''))) {
    if (/^\s*[-−]/.test(text)) return { error: `Δy must be above 0, not ${shown}` };
    return { error: `“${shown}” is not a decimal number` };
  }
  const [, whole, fraction = '', power = 0] = match;
  const digits = (whole + fraction).replace(/^0+/, '') || '0';
  const exponent = Number(power) - fraction.length;
  if (digits === '0') return { error: 'Δy must be above 0' };
  if (Math.abs(exponent) > 400) return { error: `${shown} is outside what a double holds` };
  const dy = Number(`${digits}e${exponent}`);
  const y1 = Number(onePlus(digits, exponent));
  if (!Number.isFinite(y1) || !Number.isFinite(dy)) return { error: `${shown} is outside what a double holds` };
  if (y1 === 1) return { error: `1 + ${shown} is 1 as a double: the two starts would be the same`, dy, y1 };
  return { text: text.trim(), dy, y1 };
}

// The largest Δy the explorer runs: the second start stays within the
// attractor's scale, where the program's step is stable.
export const DY_MAX = 10;

// Why the explorer would not run this Δy, or undefined.
export function dyRefusal(parsed) {
  if (parsed.error) return parsed.error;
  if (parsed.dy > DY_MAX) return `Δy must be at most ${DY_MAX}: a start ${shortened(parsed.text)} away is far off the attractor`;
  return undefined;
}

// The system's parameters: the program's values (shared/run.js) and the
// ranges the explorer runs. Beyond them the attractor's scale outgrows the
// program's step, and a run may overflow.
export const PARAMETERS = [
  { name: 'sigma', symbol: 'σ', ...PROGRAM_SIGMA, max: 100 },
  { name: 'rho', symbol: 'ρ', ...PROGRAM_RHO, max: 200 },
  { name: 'beta', symbol: 'β', ...PROGRAM_BETA, max: 20 },
];
export const PROGRAM_PARAMS = Object.freeze({
  ...Object.fromEntries(PARAMETERS.map((p) => [p.name, p.value])),
  texts: Object.fromEntries(PARAMETERS.map((p) => [p.name, p.text])),
});

// A parameter from its decimal text: the double nearest it (as strtod
// rounds), or 8/3 for the program's β; else { error } in words.
export function parseParameter(name, text) {
  const p = PARAMETERS.find((q) => q.name === name);
  const pointed = withPoint(text, ` for ${p.symbol}`);
  if (pointed.error) return { error: pointed.error };
  const shown = shortened(pointed.text);
  const t = pointed.text.trim();
  if (t === p.text) return { value: p.value, text: t };
  const match = DECIMAL.exec(t);
  if (!match || !/\d/.test(match[1] + (match[2] ?? ''))) {
    if (/^[-−]/.test(t)) return { error: `${p.symbol} must be above 0, not ${shown}` };
    return { error: `“${shown}” is not a decimal number for ${p.symbol}` };
  }
  const value = Number(t);
  if (value === 0) return { error: /[1-9]/.test(match[1] + (match[2] ?? '')) ? `${p.symbol} = ${shown} is 0 as a double; it must be above 0` : `${p.symbol} must be above 0` };
  if (!(value <= p.max)) return { error: `${p.symbol} must be at most ${p.max}: beyond, the system leaves the attractor's scale for the step of ${STEP}` };
  return { value, text: t };
}

// The parameters of texts ({ sigma, rho, beta }), or the first refusal with
// the name of the field refused.
export function parseParameters(texts) {
  const params = { texts: {} };
  for (const { name } of PARAMETERS) {
    const parsed = parseParameter(name, texts[name]);
    if (parsed.error) return { error: parsed.error, field: name };
    params[name] = parsed.value;
    params.texts[name] = parsed.text;
  }
  return params;
}

export const isProgramParams = (p) => PARAMETERS.every((q) => p[q.name] === q.value);
export const sameParams = (a, b) => PARAMETERS.every((q) => a[q.name] === b[q.name]);
// The program's own pair: its second start and its parameters, whose run is the table.
export const isProgramPair = (run) => run.y1 === PROGRAM_Y1 && isProgramParams(run.params);

// The parameters as the page writes them: "σ = 10, ρ = 35, β = 8/3".
export const paramsText = (p) => PARAMETERS.map((q) => `${q.symbol} = ${shortened(p.texts[q.name])}`).join(', ');

// A time from a link: a plain decimal within the run, else what the page
// uses instead, with the words that say so.
export function linkTime(asked, end) {
  if (asked === null) return { time: 0 };
  const text = withPoint(asked).text ?? asked;
  const match = DECIMAL.exec(text);
  const t = match && /\d/.test(text) ? Number(text) : NaN;
  if (/^\s*-\s*[\d.]/.test(text) && Number.isFinite(Number(text))) {
    return { time: 0, note: `t=${shortened(text)} is before the start; shown from t = 0` };
  }
  if (!Number.isFinite(t)) return { time: 0, note: `t=${shortened(text)} is no time; shown from t = 0` };
  if (t > end) return { time: end, note: `t=${shortened(text)} is past the end; shown at t = ${end.toFixed(3)}` };
  return { time: t };
}

// 1 + digits × 10^exponent, exactly, as decimal text.
function onePlus(digits, exponent) {
  if (exponent >= 0) return (BigInt(digits) * 10n ** BigInt(exponent) + 1n).toString();
  const places = -exponent;
  const sum = (10n ** BigInt(places) + BigInt(digits)).toString();
  return `${sum.slice(0, sum.length - places)}.${sum.slice(sum.length - places)}`;
}

// The first row's time at which the separation reaches limit.
export function firstReaching(separation, limit) {
  for (let r = 0; r < separation.length; ++r) if (separation[r] >= limit) return r * STEP;
  return NaN;
}

// The largest difference of a coordinate among count points of x, y, z at
// at in states.
export function diameter(states, at, count) {
  let d = 0;
  for (let axis = 0; axis < 3; ++axis) {
    let lo = Infinity, hi = -Infinity;
    for (let k = 0; k < count; ++k) {
      const v = states[at + 3 * k + axis];
      lo = Math.min(lo, v);
      hi = Math.max(hi, v);
    }
    d = Math.max(d, hi - lo);
  }
  return d;
}
