// The page's number helpers: Δy from its text and the second start from the
// exact decimal sum, the numbers as the page writes them, and what it
// measures in a run.
//   node numbers_test.mjs <page-modules>
// (page-modules: the page's modules as the build filled them in)
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { argv } from 'node:process';
import { pathToFileURL } from 'node:url';

const module = (id) => import(pathToFileURL(join(argv[2], id)).href);
const { decade } = await module('shared/notation.js');
const { PROGRAM_PARAMS, beforeParting, diameter, duration, dyRefusal, linkTime, firstReaching, parseDy, parseParameter, threeDigits, timeText } =
  await module('page/numbers.js');
const { ROWS, STEP, T_END } = await module('shared/table.js');
const { readExponent } = await module('page/story.js');

// The run's constants as the build read them from src/: the step, the span,
// its rows, and the program's parameters with their texts.
assert.deepEqual([STEP, T_END, ROWS], [0.005, 70, 14000]);
assert.deepEqual(PROGRAM_PARAMS, { sigma: 10, rho: 28, beta: 8 / 3, texts: { sigma: '10', rho: '28', beta: '8/3' } });
assert.deepEqual(parseParameter('beta', '8/3'), { value: 8 / 3, text: '8/3' });

// Text → Δy and the second start, the double nearest the decimal 1 + Δy.
const starts = [
  ['1e-6', 1e-6, '1.000001', '1e-6'],
  ['0.000001', 1e-6, '1.000001', '0.000001'],
  [' 1e-9 ', 1e-9, '1.000000001', '1e-9'],
  ['2.5e-8', 2.5e-8, '1.000000025', '2.5e-8'],
  ['0.000000000777', 7.77e-10, '1.000000000777', '0.000000000777'],
  ['.5', 0.5, '1.5', '.5'],
  ['5.', 5, '6', '5.'],
  ['3E+2', 300, '301', '3E+2'],
  ['1e-15', 1e-15, '1.000000000000001', '1e-15'],
  // A decimal comma where it cannot be misread, read as the point.
  ['1,5e-3', 1.5e-3, '1.0015', '1.5e-3'],
  ['0,5', 0.5, '1.5', '0.5'],
  ['0,500', 0.5, '1.5', '0.500'],
  // The double of this Δy is 2^-53, and 1 + 2^-53 in doubles is 1 (a tie, to even); the decimal
  // sum is above the tie, so its nearest double is 1 + 2^-52.
  ['1.1102230246251566e-16', 2 ** -53, '1.00000000000000011102230246251566', '1.1102230246251566e-16'],
];
assert.equal(1 + 2 ** -53, 1);
for (const [text, dy, y1, shown] of starts) {
  assert.deepEqual(parseDy(text), { text: shown, dy, y1: Number(y1) }, text);
}

// What cannot be a second start, in words.
const refused = [
  ['abc', /^“abc” is not a decimal number$/],
  ['', /is not a decimal number/],
  ['.', /is not a decimal number/],
  ['-1e-6', /^Δy must be above 0, not -1e-6$/],
  ['-1', /^Δy must be above 0, not -1$/],
  ['−0.5', /^Δy must be above 0, not −0.5$/],
  ['9'.repeat(5000), /^9{20}… \(5000 characters\) is outside what a double holds$/],
  [`1e-${'0'.repeat(4000)}x`, /^“1e-0{17}… \(4004 characters\)” is not a decimal number$/],
  ['0', /^Δy must be above 0$/],
  ['0.000', /^Δy must be above 0$/],
  ['1e-999', /^1e-999 is outside what a double holds$/],
  ['1e400', /^1e400 is outside what a double holds$/],
  ['1e-17', /^1 \+ 1e-17 is 1 as a double: the two starts would be the same$/],
  // A comma that could be misread: a thousands' grouping, two commas, a comma and a point.
  ['1,000', /^“1,000” is not a decimal number: a comma is read as the decimal point only where it is the only one and there is no point, as in 0,5 or 1,5e-3, and not in a thousands' grouping such as 1,000$/],
  ['1,5,3', /^“1,5,3” is not a decimal number: a comma is read/],
  ['1.000,5', /^“1\.000,5” is not a decimal number: a comma is read/],
];
for (const [text, words] of refused) assert.match(parseDy(text).error ?? '', words, text.slice(0, 40));
assert.equal(parseDy('1e-6\u0000').error, '“1e-6\uFFFD” is not a decimal number');

// What parses but is refused before a run: Δy beyond the attractor's scale.
for (const [text, words] of [['1e10', /^Δy must be at most 10: a start 1e10 away/], ['11', /^Δy must be at most 10/],
                             ['abc', /not a decimal number/]]) {
  assert.match(dyRefusal(parseDy(text)) ?? '', words, text);
}
for (const text of ['10', '1e-6', '0.5']) assert.equal(dyRefusal(parseDy(text)), undefined, text);

// A link's time: plain decimals within the run as they are, the rest coerced with words.
const END = 69.995;
for (const [text, time, note] of [
  [null, 0, undefined], ['25', 25, undefined], ['24,5', 24.5, undefined], ['.5', 0.5, undefined], ['69.995', END, undefined],
  ['-5', 0, 't=-5 is before the start; shown from t = 0'], ['NaN', 0, 't=NaN is no time; shown from t = 0'],
  ['1e9', END, 't=1e9 is past the end; shown at t = 69.995'], ['25abc', 0, 't=25abc is no time; shown from t = 0'],
  ['', 0, 't= is no time; shown from t = 0'], ['0x10', 0, 't=0x10 is no time; shown from t = 0'],
  ['Infinity', 0, 't=Infinity is no time; shown from t = 0'],
  // What shows nothing is shown as U+FFFD.
  ['25\u0000', 0, 't=25\uFFFD is no time; shown from t = 0'], ['\u200b25', 0, 't=\uFFFD25 is no time; shown from t = 0'],
  ['2\u202e5', 0, 't=2\uFFFD5 is no time; shown from t = 0'], ['2\u20285', 0, 't=2\uFFFD5 is no time; shown from t = 0'],
]) {
  assert.deepEqual(linkTime(text, END), note === undefined ? { time } : { time, note }, String(text));
}

const written = [
  [threeDigits(0), '0'], [threeDigits(0.6834), '0.683'], [threeDigits(25), '25.0'], [threeDigits(1234.5), '1230'],
  [threeDigits(2.5e-7), '2.50 × 10⁻⁷'], [threeDigits(3.25e6), '3.25 × 10⁶'],
  [decade(0), '1'], [decade(-6), '10⁻⁶'], [decade(3), '10³'], [decade(-15), '10⁻¹⁵'],
  [timeText(18.425), '18.425'], [timeText(NaN), 'not within t = 70'],
];
for (const [got, expected] of written) assert.equal(got, expected);

// The first row's time at which a limit is reached, and a cloud's diameter.
const separation = new Float64Array([0, 1e-4, 0.002, 0.5, 3]);
assert.equal(firstReaching(separation, 0.001), 2 * 0.005);
assert.equal(firstReaching(separation, 3), 4 * 0.005);
assert.ok(Number.isNaN(firstReaching(separation, 4)));
const states = new Float64Array([9, 9, 9, 0, 1, 1, -2, 1.5, 1, 0.5, 1, 4]);  // a point before the three measured
assert.equal(diameter(states, 3, 3), 3);
// Where "just before they part" plays from: 3 before 1 apart, else before 0.001, never before 0.
for (const [marks, t] of [[{ milli: 18.425, unit: 23.925 }, 20.925], [{ milli: 60, unit: NaN }, 57],
                          [{ milli: 0.5, unit: 2 }, 0]]) {
  assert.equal(beforeParting(marks), t, JSON.stringify(marks));
}
assert.ok(Number.isNaN(beforeParting({ milli: NaN, unit: NaN })));
console.log(`numbers: ${starts.length} starts, ${refused.length} refusals, ${written.length} texts`);

// Durations as the page writes them: never "0", milliseconds under a second.
for (const [ms, text] of [[0, 'under 1 ms'], [0.4, 'under 1 ms'], [0.6, '1 ms'], [31.4, '31 ms'], [999.4, '999 ms'],
                          [999.6, '1.0 s'], [1234, '1.2 s']]) {
  assert.equal(duration(ms), text, String(ms));
}

// The explorer's estimate of the exponent as the page reads it: its kind, the
// estimate to the place of twice its standard error (rounded up), and the
// decimals it can be trusted to.
const estimate = (exponent, spread, speed = 50, overflow = NaN, stretches = [exponent - spread, exponent + spread]) =>
  ({ exponent, spread, speed, overflow, stretches });
for (const [e, expected] of [
  [estimate(0.9088, 0.0088), { kind: 'positive', value: '0.91', plusMinus: '0.02', trusted: 1, trustedText: '0.9' }],
  [estimate(-0.15478, 0.001076, 3.7e-13), { kind: 'settles', value: '−0.155', plusMinus: '0.003', trusted: 2, trustedText: '−0.15' }],
  [estimate(-0.00051, 0.00853, 336), { kind: 'zero', value: '0.00', plusMinus: '0.02', trusted: 1, trustedText: '0.0' }],
  [estimate(-0.05, 0.005, 10), { kind: 'negative', value: '−0.05', plusMinus: '0.01', trusted: 1, trustedText: '−0.1' }],
  [estimate(7.26, 0.0114), { kind: 'positive', value: '7.26', plusMinus: '0.03', trusted: 1, trustedText: '7.3' }],
]) {
  const r = readExponent(e);
  assert.deepEqual({ kind: r.kind, value: r.value, plusMinus: r.plusMinus, trusted: r.trusted, trustedText: r.trustedText }, expected, JSON.stringify(e));
}
// Where it cannot be estimated, the words say why, and give no number.
for (const [e, why] of [
  [estimate(NaN, NaN, NaN, 12.3), /^its run leaves what a double holds at t = 12\.300$/],
  [estimate(NaN, NaN), /fell onto each other to the bit/],
  [estimate(0.5, 0.2, 50, NaN, [0.1, 0.9]), /^it does not settle: its stretches give 0\.100 to 0\.900$/],
]) {
  const r = readExponent(e);
  assert.equal(r.kind, 'unknown');
  assert.match(r.why, why);
  assert.equal(r.value, undefined);
}
assert.deepEqual(readExponent(null), { kind: 'computing' });
