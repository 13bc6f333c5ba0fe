// Every figure the README and docs/ give about the run, recomputed from the
// table the program writes here, the pictures in docs/, the scripts' palette
// and the explorer's native twin: a change that makes a sentence false fails.
//   node docs_test.mjs <source folder> <program.wasm> <wasi-run.mjs> <twinflux_parting_times>
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { programTable } from './program_table.mjs';
import { LOOKS, VARIANTS } from '../../web/shared/roles.js';

const [source, program, runner, tool] = process.argv.slice(2).map((p) => resolve(p));
const read = (path) => readFileSync(join(source, path), 'utf8').replace(/\s+/g, ' ');
const native = (...args) => execFileSync(tool, args, { encoding: 'utf8' }).trim();

const bytes = programTable(runner, program);
const lines = bytes.toString('latin1').split('\r\n').filter(Boolean).map((l) => l.trim().split(' '));
// Each row's time field and its largest coordinate difference in units of the last printed digit.
const rows = lines.map((f) => {
  const v = f.map((text) => Math.round(Number(text) * 1e6));
  return { t: v[0] / 1e6, units: Math.max(...[1, 2, 3].map((i) => Math.abs(v[i + 3] - v[i]))), fields: f };
});
const firstAt = (units) => rows.find((r) => r.units >= units).t.toFixed(3);
const milli = firstAt(1000), unit = firstAt(1e6), tenth = firstAt(1e5);

// A sentence of a text, with its figures: the first match of pattern, or a failure that names it.
function figures(text, pattern, where) {
  const m = text.match(pattern);
  assert.ok(m, `${where}: no sentence like ${pattern}`);
  return m.slice(1);
}

// The README's opening and captions.
const readme = read('README.md');
{
  const [y0, y1] = figures(readme, /No row of the table prints the two alike: the first already gives y as ([\d.]+) against ([\d.]+)\./, 'README');
  assert.equal(rows.filter((r) => r.units === 0).length, 0, 'rows that print the two alike');
  assert.deepEqual([rows[0].fields[2], rows[0].fields[5]], [y0, y1]);
  const [upTo, most, mostAt, within, but, of] = figures(readme,
    /Up to time ([\d.]+) they differ by at most ([\d.]+) \(at time ([\d.]+)\), and by at most (\d+) units of the last printed digit in all but (\d+) of the (\d+) rows before it;/, 'README');
  const before = rows.filter((r) => r.t < Number(upTo));
  const largest = Math.max(...before.map((r) => r.units));
  assert.equal((largest / 1e6).toFixed(6), most);
  assert.equal(before.find((r) => r.units === largest).t.toFixed(3), Number(mostAt).toFixed(3));
  assert.equal(String(before.length), of);
  assert.equal(String(before.filter((r) => r.units > Number(within)).length), but);
  assert.deepEqual(figures(readme, /their coordinates first differ by 0\.001 at time ([\d.]+) and by a whole unit at time ([\d.]+),/, 'README'), [milli, unit]);
  assert.deepEqual(figures(readme, /`Twinflux\.dat`, is the same bytes on every machine: (\d+) bytes, SHA-256 `([0-9a-f]{64})`/, 'README'),
                   [String(bytes.length), createHash('sha256').update(bytes).digest('hex')]);
  assert.deepEqual(figures(readme, /^.*?(\d+) rows, one per step/, 'README'), [String(rows.length)]);
  assert.deepEqual(figures(readme, /one black line while they are closer than 0\.1 \(to t = ([\d.]+)\)/, 'README'), [Number(tenth).toFixed(2)]);
}

// The precision variants, in the README and docs/page.md, from the native twin.
const variant = (name) => native('--variant', name).match(/^0\.001 at ([\d.]+), 1 at ([\d.]+)$/).slice(1);
const times = VARIANTS.map((v) => variant(v.flag));
const [double, single, half] = times;
assert.deepEqual(figures(readme, /each parting from the program's own run \(by 0\.001 at t = ([\d.]+), ([\d.]+) and ([\d.]+)\)/, 'README'),
                 [double[0], single[0], half[0]]);
const page = read('docs/page.md');
for (const [i, { label }] of VARIANTS.entries()) {
  assert.deepEqual(figures(page, new RegExp(`\\| ${label} \\| ([\\d.]+) \\| ([\\d.]+) \\|`), 'docs/page.md'), times[i], label);
}
assert.deepEqual(figures(page, /with its marks at ([\d.]+) and ([\d.]+),/, 'docs/page.md'), [milli, unit]);
assert.deepEqual(figures(page, /holds them together (\d+) units of time longer than the program's pair; single, 29 bits fewer than double, lets go by ([\d.]+);/, 'docs/page.md'),
                 [String(Math.round(Number(double[0]) - Number(milli))), Number(single[0]).toFixed(1)]);
assert.ok(!/\d KB/.test(page), 'docs/page.md gives sizes by hand; the benchmark measures them');

// The pictures' guide grows at the exponent's published value, which the
// README and docs/pictures.md give and the explorer's estimate bears out.
{
  const published = readFileSync(join(source, 'plots/setting2.plt'), 'utf8').match(/^LYAPUNOV = ([\d.]+)/m)[1];
  assert.deepEqual(figures(readme, /largest Lyapunov exponent, e\^\(([\d.]+) t\), dotted in \w+/, 'README'), [published]);
  assert.deepEqual(figures(read('docs/pictures.md'), /largest Lyapunov exponent, e\^\(([\d.]+) t\)/, 'docs/pictures.md'), [published]);
  const page = await import(pathToFileURL(join(source, 'web/page/story.js')).href);
  assert.equal(String(page.LITERATURE_LYAPUNOV), published, "the page's published value");
  assert.deepEqual(figures(read('docs/page.md'), /the page also gives the literature's ([\d.]+)\./, 'docs/page.md'), [published]);
  const [exponent, spread] = native('--lyapunov').split(' ').map(Number);
  assert.ok(Math.abs(exponent - Number(published)) < 2 * spread + 0.0005, `the estimate ${exponent} ± ${2 * spread} against ${published}`);
}

// docs/pictures.md: the run's figures, the palette's greys, the animation as drawn.
const pictures = read('docs/pictures.md');
assert.deepEqual(figures(pictures, /While they are closer than 0\.1 \(up to t = ([\d.]+)\)/, 'docs/pictures.md'), [Number(tenth).toFixed(2)]);
assert.deepEqual(figures(pictures, /where it first reaches 0\.001 and 1 \(t = ([\d.]+) and ([\d.]+), found from the table/, 'docs/pictures.md'), [milli, unit]);
{
  const [d, at] = figures(pictures, /where it is smaller \(([\d.]+) at t = ([\d.]+)\)/, 'docs/pictures.md');
  assert.equal((rows.find((r) => r.t.toFixed(3) === at).units / 1e6).toFixed(6), d);
  // Rec. 709's luma of the gamma-encoded colour, in per cent.
  const luma = (id) => {
    const hex = LOOKS.roles.find((r) => r.id === id).pictures.colour.slice(1);
    const [r, g, b] = [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255);
    return String(Math.round(100 * (0.2126 * r + 0.7152 * g + 0.0722 * b)));
  };
  assert.deepEqual(figures(pictures, /\((\d+) %, (\d+) % and (\d+) % grey by Rec\. 709's luma\)/, 'docs/pictures.md'),
                   ['together', 'trajectory0', 'trajectory1'].map(luma));
}
{
  const gif = gifFrames(readFileSync(join(source, 'docs/parting.gif')));
  assert.deepEqual(figures(pictures, /The animation `parting\.gif`, (\d+) frames of (\d+)×(\d+)/, 'docs/pictures.md'),
                   [String(gif.delays.length), String(gif.width), String(gif.height)]);
  // The pacing, stretch by stretch: its frames and their delays.
  const [held, together, frames1, moment1, frames2, moment2, even, pace, end] = figures(pictures,
    /held (\d+) s; t 0 to 16 passes in (\d+) frames of 0\.25 s, 16 to 18\.425 in (\d+), the last held (\d+) s on .*?; 18\.425 to 23\.925 in (\d+) frames .*?, the last held (\d+) s on .*?; from there to the end evenly, in (\d+) frames of ([\d.]+) s, .*?and the last frame holds (\d+) s\./,
    'docs/pictures.md').map(Number);
  const expected = [held * 100, ...Array(together).fill(25), ...Array(frames1 - 1).fill(12), moment1 * 100,
                    ...Array(frames2 - 1).fill(10), moment2 * 100, ...Array(even - 1).fill(Math.round(pace * 100)), end * 100];
  assert.deepEqual(gif.delays, expected);
}

// A GIF's size and each frame's delay (1/100 s), from its blocks.
function gifFrames(b) {
  assert.equal(b.subarray(0, 6).toString('latin1'), 'GIF89a');
  const width = b.readUInt16LE(6), height = b.readUInt16LE(8);
  let at = 13 + (b[10] & 0x80 ? 3 * 2 ** ((b[10] & 7) + 1) : 0);
  const delays = [];
  const skipBlocks = () => { while (b[at] !== 0) at += b[at] + 1; ++at; };
  for (;;) {
    const kind = b[at++];
    if (kind === 0x3b) break;
    if (kind === 0x21) {
      const label = b[at++];
      if (label === 0xf9) delays.push(b.readUInt16LE(at + 2));
      skipBlocks();
    } else if (kind === 0x2c) {
      const flags = b[at + 8];
      at += 9 + (flags & 0x80 ? 3 * 2 ** ((flags & 7) + 1) : 0);
      ++at;  // the LZW code size
      skipBlocks();
    } else {
      throw new Error(`a GIF block 0x${kind.toString(16)} at ${at - 1}`);
    }
  }
  return { width, height, delays };
}

console.log('docs: every figure recomputed');
