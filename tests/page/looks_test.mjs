// Each colour and each precision variant is written once, in its record
// (web/shared/roles.js): no other source restates a role's colour value, a
// variant's label or its flag as a datum, and within a medium no two records
// write the same colour (one drawn like another says so with "like").
// Generated files are left out: docs/twinflux.html, the assembled plots/setting*.plt,
// the lockfile, and what git ignores (build folders, node_modules, out/).
//   node looks_test.mjs <source folder>
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, lstatSync, readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { argv } from 'node:process';
import { LOOKS } from '../../web/shared/roles.js';

const source = argv[2];
const RECORDS = 'web/shared/roles.js';
const GENERATED = new Set(['docs/twinflux.html', 'package-lock.json', 'plots/setting.plt', 'plots/setting2.plt']);
const BINARY = /\.(png|gif|wasm|ico|jpg|dat|bin|zip|gz)$/;

// The source tree's text files, less what is generated: in a git checkout
// those git tracks or would (untracked, not ignored), elsewhere (a source
// package) every file but those in build folders and a run's out/.
function sources(dir) {
  try {
    const listed = execFileSync('git', ['ls-files', '-z', '--cached', '--others', '--exclude-standard'],
                                { cwd: dir, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    return listed.split('\0').filter((name) => name && !GENERATED.has(name) && !BINARY.test(name) && existsSync(join(dir, name)) && lstatSync(join(dir, name)).isFile());
  } catch {
    return walk(dir);
  }
}

function walk(dir) {
  const found = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    const name = relative(source, path);
    if (entry.isDirectory()) {
      if (entry.name.startsWith('.') || ['node_modules', 'out', 'dist'].includes(entry.name) || existsSync(join(path, 'CMakeCache.txt'))) continue;
      found.push(...walk(path));
    } else if (entry.isFile() && !GENERATED.has(name) && !BINARY.test(name)) {
      found.push(name);
    }
  }
  return found;
}

const escape = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const texts = new Map(sources(source).map((name) => [name, readFileSync(join(source, name), 'utf8')]));
assert.ok(texts.has(RECORDS) && texts.size > 50, `the tree at ${source}: ${texts.size} files`);

// Where pattern occurs outside the records: "file:line" each.
function restated(pattern) {
  const at = [];
  for (const [name, text] of texts) {
    if (name === RECORDS) continue;
    text.split('\n').forEach((line, i) => { if (pattern.test(line)) at.push(`${name}:${i + 1}`); });
  }
  return at;
}

// Every colour a record writes itself, by medium.
const written = { page: [], pictures: [] };
for (const record of [...LOOKS.roles, ...LOOKS.variants]) {
  const id = record.id ?? record.flag;
  for (const medium of ['page', 'pictures']) {
    const look = record[medium];
    if (!look) continue;
    if (look.like) {
      assert.ok(!('colour' in look || 'light' in look || 'dark' in look), `${id}: ${medium} is like ${look.like} and has colours of its own`);
      continue;
    }
    for (const field of ['light', 'dark', 'colour']) if (look[field]) written[medium].push({ id, field, value: look[field] });
  }
}
const failures = [];
for (const [medium, colours] of Object.entries(written)) {
  const seen = new Map();
  for (const { id, field, value } of colours) {
    const key = value.toLowerCase();
    if (seen.has(key)) failures.push(`${medium}: ${id}'s ${field} ${value} is also ${seen.get(key)}'s (say "like" instead)`);
    seen.set(key, id);
    // A hex colour not followed by more hex digits (#abc is not #abcdef), any
    // case, or its bytes as 0xrr, 0xgg, 0xbb.
    // (Not black's: 0x00, 0x00, 0x00 is in every WebAssembly module's header.)
    const bytes = /^#[0-9a-f]{6}$/i.test(value) && !/^#0{6}$/.test(value) ? [1, 3, 5].map((i) => `0x${value.slice(i, i + 2)}`).join(',\\s*') : null;
    const pattern = value.startsWith('#') ? new RegExp(`${escape(value)}(?![0-9a-f])${bytes ? `|${bytes}\\b` : ''}`, 'i') : new RegExp(escape(value));
    for (const at of restated(pattern)) failures.push(`${at}: restates ${id}'s ${medium} colour ${value}`);
  }
}
// A variant as a datum: its label as a string or an element's text; its flag
// as a string, a class or a custom property.
for (const { flag, label } of LOOKS.variants) {
  const quoted = (s) => `['"\`]${escape(s)}['"\`]`;
  for (const [what, pattern] of [[`label ${label}`, new RegExp(`${quoted(label)}|>${escape(label)}<`)],
                                 [`flag ${flag}`, new RegExp(`${quoted(flag)}|\\.swatch\\.${flag}\\b|swatch ${flag}\\b|--${flag}\\b`)]]) {
    for (const at of restated(pattern)) failures.push(`${at}: restates the variant's ${what}`);
  }
}
assert.deepEqual(failures, [], `each colour and variant is written in ${RECORDS} alone:\n${failures.join('\n')}`);

// The docs' words for the colours are the records' names: [file, the words
// (a group for each colour), medium, the roles in the groups' order].
const { look } = await import('../../web/shared/roles.js');
const DOCS = [
  ['README.md', /trajectory 0 in dark (\w+) and trajectory 1 in light\s+(\w+)[,;]/, 'pictures', ['trajectory0', 'trajectory1']],
  ['README.md', /dotted in (\w+) beside it/, 'pictures', ['guide']],
  ['README.md', /one (\w+) line while they are closer/, 'pictures', ['together']],
  ['docs/pictures.md', /they are one (\w+) line,\s+"both, together"/, 'pictures', ['together']],
  ['README.md', /trajectory 0 as a (\w+) dot inside trajectory 1's (\w+) ring/, 'pictures', ['trajectory0', 'trajectory1']],
  ['docs/pictures.md', /trajectory 0 is dark (\w+) and trajectory 1 light (\w+)\./, 'pictures', ['trajectory0', 'trajectory1']],
  ['docs/pictures.md', /then (\w+) over (\w+), as in the animation/, 'pictures', ['trajectory0', 'trajectory1']],
  ['docs/pictures.md', /the dotted (\w+) line grows at/, 'pictures', ['guide']],
  ['docs/pictures.md', /trajectory 0 is the (\w+) dot, trajectory 1\s+the (\w+) ring/, 'pictures', ['trajectory0', 'trajectory1']],
  ['docs/pictures.md', /together, then (\w+) and (\w+)\)/, 'pictures', ['trajectory0', 'trajectory1']],
  ['docs/page.md', /(\w+) dot inside the (\w+) ring with their trails/, 'page', ['trajectory0', 'trajectory1']],
  ['docs/page.md', /its diameter in (\w+)\]/, 'page', ['cloud']],
  ['docs/page.md', /separation chart's (\w+) guide grows at it and the law's (\w+) line/, 'page', ['guide', 'levels']],
  ['docs/page.md', /of the exponent, the (\w+) guide/, 'page', ['guide']],
  ['docs/page.md', /the first frame that draws the (\w+) dot/, 'page', ['trajectory0']],
];
for (const [file, words, medium, roles] of DOCS) {
  const found = words.exec(texts.get(file));
  assert.ok(found, `${file}: no ${words}`);
  assert.deepEqual(found.slice(1), roles.map((id) => look(id, medium).name.split(' ').at(-1)), `${file}: ${found[0]}`);
}
console.log(`${texts.size} files: ${written.page.length + written.pictures.length} colours and ${LOOKS.variants.length} variants written once`);
