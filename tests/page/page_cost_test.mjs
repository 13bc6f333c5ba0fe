// What the page costs, as docs/page-cost.txt records it (node
// bench/page_bench.mjs --record): docs/page.md states only the record's
// figures, in the sentences below, and the code's constants it quotes are the
// code's. Any other time or rate in it fails. Nothing is timed here.
//   node page_cost_test.mjs <source folder> [page.md] [page-cost.txt]
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { argv } from 'node:process';

const source = argv[2];
const docPath = argv[3] || join(source, 'docs', 'page.md');
const recordPath = argv[4] || join(source, 'docs', 'page-cost.txt');
const REFRESH = '; measure again: node bench/page_bench.mjs --record build-wasm32-wasi/page 15, and write what it records';

// A record's "key: value" lines after "figures:" (engine-cost.txt's too).
function figures(path) {
  const text = readFileSync(path, 'utf8');
  const at = text.indexOf('\nfigures:\n');
  assert.ok(at >= 0, `${path} has no figures${REFRESH}`);
  return new Map(text.slice(at + '\nfigures:\n'.length).split('\n').filter((l) => l.includes(': '))
    .map((l) => [l.slice(0, l.lastIndexOf(': ')), l.slice(l.lastIndexOf(': ') + 2)]));
}
const page = figures(recordPath);
// A record says what measured it and on what: figures from nowhere are none.
for (const line of ['chromium', 'cpu', 'cores', 'system', 'load before', 'load after', 'how']) {
  assert.match(readFileSync(recordPath, 'utf8'), new RegExp(`^${line}: .`, 'm'), `${recordPath} does not say its ${line}${REFRESH}`);
}
const engineText = readFileSync(join(source, 'docs', 'engine-cost.txt'), 'utf8');
const engine = (key) => Number(engineText.match(new RegExp(`^${key}: (\\d+)$`, 'm'))[1]);

// The sentences that state the record's figures: {key} is the record's value
// as written there; a function gives it from elsewhere.
const cores = () => (readFileSync(recordPath, 'utf8').match(/^cores: (\d+)$/m) || [])[1];
const SENTENCES = [
  ['`node bench/page_bench.mjs --record build-wasm32-wasi/page {rounds}`'],
  ['a shared {cores}-core machine', { cores }],
  ['medians of {rounds} rounds): the floor is {floor median ms} ms.'],
  ['Over http the first rows reach the page {http first rows median ms} ms after navigation, {http first rows / floor} times the floor,'],
  ['the first frame is drawn at {http first drawn median ms} ms and first motion is at {http first motion median ms} ms, ' +
   '{http first motion / floor} times the floor;'],
  ['from the one file first motion is at {file first motion median ms} ms, {file first motion / floor} times.'],
  ['The table is whole at {http table whole median ms} ms, {http table whole / floor} times the floor,'],
  ['its digest shown at {http digest shown median ms} ms and the page ready at {http ready median ms} ms.'],
  ['Playing draws {playing fps} frames per second, {playing 4x slowed fps} under the 4x slowdown, ' +
   'and with the cloud {cloud playing fps} and {cloud playing 4x slowed fps};'],
  ['the software `Extended` does it in {soft} million instructions, the x87 in {x87},',
   { soft: () => String(Math.round(engine('soft run instructions') / 1e6)),
     x87: () => String(Math.round(engine('x87 run instructions') / 1e6)) }],
];
// Words that state a figure without giving it, held to the record.
const CLAIMS = [
  ['the first rows alone come at more than twice the floor', () => Number(page.get('http first rows / floor')) > 2],
];
// The code's own constants the page's words quote: {} is the file's.
const CONSTANTS = [
  ['at most every {} ms, some five messages a run', 'web/engine/engine_worker.js', /^const HAND_MS = (\d+);$/m],
  ['painted again at most every {} ms,', 'web/page/pictures.js', /^const GROWN_MS = (\d+);$/m],
  ['or after {} ms (the header at once)', 'web/page/boot.js', /^setTimeout\(reveal, (\d+)\);$/m],
  ['The aim is first motion within {} times the floor.', 'bench/page_bench.mjs', /^const AIM = ([0-9.]+);$/m],
];

const doc = readFileSync(docPath, 'utf8').replace(/\s+/g, ' ');
const escape = (s) => s.replace(/[.*+?^${}()|[\]\\`]/g, '\\$&');
const failures = [];
const covered = [];
// Where a sentence stands in the page's words, once, or a failure.
function find(words, pattern) {
  const all = [...doc.matchAll(new RegExp(pattern, 'g'))];
  if (all.length !== 1) {
    failures.push(`docs/page.md says ${all.length === 0 ? 'no longer' : `${all.length} times`}: "${words}"`);
    return null;
  }
  covered.push([all[0].index, all[0].index + all[0][0].length]);
  return all[0];
}

for (const [template, own = {}] of SENTENCES) {
  const keys = [...template.matchAll(/\{([^}]+)\}/g)].map((m) => m[1]);
  const pattern = template.split(/\{[^}]+\}/).map(escape).join('([0-9][0-9.]*)');
  const found = find(template, pattern);
  if (!found) continue;
  keys.forEach((key, k) => {
    const value = own[key] ? own[key]() : page.get(key);
    if (value === undefined) failures.push(`${recordPath} records no "${key}"${REFRESH}`);
    else if (found[k + 1] !== value) {
      failures.push(`docs/page.md says ${found[k + 1]} where the record has ${key}: ${value}, in "${template}"`);
    }
  });
}
for (const [words, holds] of CLAIMS) {
  if (find(words, escape(words)) && !holds()) failures.push(`the record no longer bears out "${words}"${REFRESH}`);
}
for (const [template, file, code] of CONSTANTS) {
  const found = find(template, template.split('{}').map(escape).join('([0-9][0-9.]*)'));
  const own = readFileSync(join(source, file), 'utf8').match(code);
  if (!own) failures.push(`${file} no longer has ${code}`);
  else if (found && found[1] !== own[1]) failures.push(`docs/page.md says ${found[1]} where ${file} has ${own[1]}: "${template}"`);
}
// Any other time or rate in the page's words: a figure no record holds.
for (const m of doc.matchAll(/\b\d[\d.,]*(?: to \d[\d.,]*)? ?(?:ms\b|milliseconds|s\b(?= to| after| into)|frames? (?:per|a) second|fps\b|times (?:the floor|faster|slower|longer))/g)) {
  if (!covered.some(([from, to]) => m.index >= from && m.index < to)) {
    failures.push(`docs/page.md states "${doc.slice(Math.max(0, m.index - 40), m.index + m[0].length + 20)}", a figure no record holds`);
  }
}

if (failures.length > 0) {
  for (const f of failures) console.error(f);
  process.exit(1);
}
console.log(`docs/page.md: ${SENTENCES.length} sentences hold ${recordPath}'s figures, ${CONSTANTS.length} quote the code's constants, no other time or rate`);
