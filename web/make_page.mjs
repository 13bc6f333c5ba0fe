// Writes the page into a folder: index.html with its files and the module,
// and twinflux.html, the same page as one file with everything inlined (a
// page opened from a file may fetch nothing).
//   node make_page.mjs <web sources> <twinflux module> <explorer module> <output folder> <table's SHA-256> <version> <LICENSE> <src>
// The scripts are ES modules by subject, each served script one entry and
// what it imports, flattened here:
//   worker.js          engine/engine_worker.js: the program under WASI, the table read back, SHA-256
//   explore_worker.js  explore/explore_worker.js: the explorer's runs (worker_runs.js)
//   boot.js (inline)   page/boot.js: starts the engine before the page is laid out
//   app.js             page/main.js: the page's state, words, controls, player and
//                      explorer's page side (page/explorer_client.js), its pictures (draw/)
// shared/ holds the table's shape and constants, and how workers and modules load.
// The modules as filled in for the page go to <output folder>-modules, where
// the node tests import them. Each folder gets a manifest, .twinflux-page,
// of the files written there: the next build removes those it no longer
// writes, and nothing else.
import { appendFileSync, existsSync, lstatSync, mkdirSync, readFileSync, readdirSync, rmSync, rmdirSync, statSync, writeFileSync }
  from 'node:fs';
import { dirname, isAbsolute, join, posix, relative, resolve, sep } from 'node:path';
import { argv } from 'node:process';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

const [source, program, explorer, outGiven, tableSha256, version, licence, cppSource] = argv.slice(2);
if (!outGiven) throw new Error('make_page.mjs: no output folder given');
// Resolved first: "out/" would otherwise put its modules in out/-modules.
const out = resolve(outGiven);
const modulesOut = `${out}-modules`;
if (!/^[0-9a-f]{64}$/.test(tableSha256 ?? '')) throw new Error('make_page.mjs: no SHA-256 of the table given');
if (!/^\d+\.\d+\.\d+$/.test(version ?? '')) throw new Error('make_page.mjs: no version given');
if (!cppSource) throw new Error('make_page.mjs: no src folder given');
const licenceText = readFileSync(licence, 'utf8');
if (licenceText.includes('--')) throw new Error('make_page.mjs: the licence would end its comment early');

// The module without its custom sections (debug info, names): the code and
// data the engine runs stay byte for byte.
function withoutCustomSections(wasm) {
  const kept = [wasm.subarray(0, 8)];
  let i = 8;
  while (i < wasm.length) {
    const start = i;
    const id = wasm[i++];
    let size = 0;
    for (let shift = 0; ; shift += 7) {
      const b = wasm[i++];
      size += (b & 0x7f) * 2 ** shift;
      if (b < 0x80) break;
    }
    i += size;
    if (id !== 0) kept.push(wasm.subarray(start, i));
  }
  return Buffer.concat(kept);
}

// The folders this build owns, each with its manifest: the files an earlier
// build wrote there. A file it wrote and this one no longer does (a script
// renamed or dropped) would still be served, and hide that the page now
// lacks it; a file no build wrote (a user's, or a source tree given by
// mistake) is none of its business. A folder holding anything but no
// manifest is refused, before anything is written or removed.
const MANIFEST = '.twinflux-page';
const MANIFEST_HEADER = "# The files twinflux's make_page.mjs wrote in this folder; the next build removes those it no longer writes.\n";
function refuse(message) {
  process.stderr.write(`make_page.mjs: ${message}\n`);
  process.exit(1);
}
function earlierBuild(folder) {
  if (!existsSync(folder)) return [];
  if (!statSync(folder).isDirectory()) refuse(`${folder} is not a folder; nothing written`);
  const held = readdirSync(folder);
  if (held.length === 0) return [];
  if (!held.includes(MANIFEST)) {
    refuse(`${folder} holds files but no ${MANIFEST} (the list a build of the page leaves), so nothing was written or removed: give the page an empty folder, or empty this one if an earlier build wrote it`);
  }
  const names = readFileSync(join(folder, MANIFEST), 'utf8').split('\n').filter((line) => line && !line.startsWith('#'));
  for (const name of names) {
    const path = resolve(folder, name);
    if (isAbsolute(name) || !path.startsWith(folder + sep)) refuse(`${join(folder, MANIFEST)} lists ${name}, outside its folder; nothing written or removed`);
  }
  return names;
}
const owned = [out, modulesOut].map((folder) => ({ folder, before: earlierBuild(folder), written: new Set() }));
// Each name goes into the manifest before its file is written, so that a
// build stopped midway leaves no file the next one does not know of.
for (const { folder, before } of owned) {
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, MANIFEST), MANIFEST_HEADER + before.map((name) => `${name}\n`).join(''));
}
function write(path, data) {
  const at = owned.find(({ folder }) => resolve(path).startsWith(folder + sep));
  const name = relative(at.folder, resolve(path)).split(sep).join('/');
  if (!at.written.has(name) && !at.before.includes(name)) appendFileSync(join(at.folder, MANIFEST), `${name}\n`);
  at.written.add(name);
  writeFileSync(path, data);
}
// What an earlier build wrote and this one did not, and the subfolders
// that leaves empty; then the manifest of this build.
function removeUnwritten() {
  for (const { folder, before, written } of owned) {
    for (const name of before.filter((n) => !written.has(n))) {
      const path = resolve(folder, name);
      if (!existsSync(path) || lstatSync(path).isDirectory()) continue;
      rmSync(path);
      for (let dir = dirname(path); dir !== folder && readdirSync(dir).length === 0; dir = dirname(dir)) rmdirSync(dir);
    }
    writeFileSync(join(folder, MANIFEST), MANIFEST_HEADER + [...written].sort().map((name) => `${name}\n`).join(''));
  }
}

function replaceOnce(text, from, to, name = 'index.html') {
  const at = text.indexOf(from);
  if (at < 0 || text.indexOf(from, at + 1) >= 0) throw new Error(`${name}: expected one ${from}`);
  return text.slice(0, at) + to + text.slice(at + from.length);
}

// The flattener: an entry module and all it imports as one classic script
// (a worker's, or one inlined in a page opened from a file, may load no
// modules). Each module runs in a function of its own, once, after those it
// imports, its exports kept by name in `modules`. It reads the forms these
// modules are written in and refuses any other: `import { a, b as c } from
// './x.js';` and `export` before a function, class, const or let.
const IMPORT = /^import\s*\{([^}]*)\}\s*from\s*'([^']+)';[ \t]*$/gm;
const EXPORT = /^export\s+((?:async\s+)?function\*?|class|const|let)\s+([\w$]+)/gm;

// The run's constants from the C++ headers that define them: each a
// `constexpr <type> NAME = <number>;` or `<number> / <number>`, its value
// the double C++ makes of it, its text as the page writes it ("8/3").
function constant(header, name) {
  const text = readFileSync(join(cppSource, header), 'utf8');
  const found = new RegExp(`^constexpr\\s+[\\w:]+\\s+${name}\\s*=\\s*([^;]*);`, 'm').exec(text);
  const number = /^(\d+(?:\.\d+)?)(?:\s*\/\s*(\d+(?:\.\d+)?))?$/.exec(found?.[1].trim() ?? '');
  if (!number) throw new Error(`make_page.mjs: ${header}: no ${name} of a form read here`);
  const [, a, b] = number;
  const plain = (n) => n.replace(/\.0+$/, '');
  return { value: b === undefined ? Number(a) : Number(a) / Number(b), text: b === undefined ? plain(a) : `${plain(a)}/${plain(b)}` };
}
const step = constant('step.h', 'h').value;
const tEnd = constant('run.h', 'T_END').value;
// The rows: one for each time below T_END that the run's loop starts a step
// from, added up as it adds them (the engine's test holds it to the table).
let rows = 0;
for (let t = 0; t < tEnd; t += step) ++rows;
const parameters = Object.fromEntries(['SIGMA', 'RHO', 'BETA'].map((name) => [name, constant('run.h', `PROGRAM_${name}`)]));
// Each constant as a script's literal, and as words write it; the last
// row's time is the time slider's end.
const RUN = { STEP: String(step), T_END: String(tEnd), ROWS: String(rows) };
const WORDS = { ...RUN, LAST_TIME: String(Number(((rows - 1) * step).toPrecision(12))) };
for (const [name, { value, text }] of Object.entries(parameters)) {
  RUN[name] = `Object.freeze({ value: ${value}, text: '${text}' })`;
  WORDS[name] = text;
}

// The records' colour names in words, each role's for @TWINFLUX_COLOUR_<id>@
// and capitalised for @TWINFLUX_Colour_<id>@.
const { LOOKS, VARIANTS, look } = await import(pathToFileURL(join(source, 'shared/roles.js')).href);
// Each variant's own step, the program's over its steps a row, in words
// for @TWINFLUX_STEP_<flag>@.
for (const { flag, steps } of VARIANTS) WORDS[`STEP_${flag}`] = String(step / steps);
for (const { id, page } of LOOKS.roles) {
  if (!page) continue;
  const { name } = look(id);
  WORDS[`COLOUR_${id}`] = name;
  WORDS[`Colour_${id}`] = name[0].toUpperCase() + name.slice(1);
}
// The stylesheet's share of the records: a custom property for each page
// look (--<id>, kebab-case), its dark value in the dark theme, and each
// variant's swatch.
function looksCss() {
  const kebab = (id) => id.replace(/([a-z])([A-Z0-9])/g, '$1-$2').toLowerCase();
  const ids = [...LOOKS.roles.filter((r) => r.page).map((r) => r.id), ...VARIANTS.map((v) => v.flag)];
  const light = ids.map((id) => `  --${kebab(id)}: ${look(id).light};\n`).join('');
  const dark = ids.filter((id) => look(id).dark).map((id) => `    --${kebab(id)}: ${look(id).dark};\n`).join('');
  const swatches = VARIANTS.map((v) => `.swatch.${v.flag} { border-top: 3px ${v.swatch} var(--${kebab(v.flag)}); }\n`).join('');
  return `:root {\n${light}}\n@media (prefers-color-scheme: dark) {\n  :root {\n${dark}  }\n}\n${swatches}`;
}
// Each variant's term and description in the page's list of them.
const variantsHtml = () => VARIANTS.map((v) => `      <dt><span class="swatch ${v.flag}" aria-hidden="true"></span>${v.label}</dt>\n` +
  `      <dd>${v.about}</dd>\n`).join('');

// A source's text with the build's facts written in where it asks for them:
// the table's digest and the version inside strings, each of the run's
// constants for its quoted name ('@TWINFLUX_STEP@') and in words for its
// bare name (@TWINFLUX_STEP@).
function fill(text) {
  const filled = text.replaceAll('@TWINFLUX_TABLE_SHA256@', tableSha256).replaceAll('@TWINFLUX_VERSION@', version)
    .replace(/'@TWINFLUX_(\w+)@'/g, (all, name) => RUN[name] ?? all)
    .replace(/@TWINFLUX_(\w+)@/g, (all, name) => WORDS[name] ?? all);
  const left = /@TWINFLUX_\w+@/.exec(filled);
  if (left) throw new Error(`make_page.mjs: ${left[0]} is no fact the build writes in`);
  return filled;
}
// Each module as filled in, also written out for the node tests.
write(join(modulesOut, 'package.json'), '{ "type": "module" }\n');
function readModule(id) {
  const text = fill(readFileSync(join(source, id), 'utf8'));
  mkdirSync(join(modulesOut, posix.dirname(id)), { recursive: true });
  write(join(modulesOut, id), text);
  return text;
}

// One module as a function that fills its entry in `modules`.
function wrapModule(id, text, imports) {
  const names = [];
  let body = text.replace(EXPORT, (_, kind, name) => {
    names.push(name);
    return `${kind} ${name}`;
  });
  body = body.replace(IMPORT, (_, list, from) => {
    const bindings = list.split(',').map((s) => s.trim()).filter(Boolean)
      .map((s) => s.replace(/^([\w$]+)\s+as\s+([\w$]+)$/, '$1: $2'));
    return `const { ${bindings.join(', ')} } = modules[${JSON.stringify(imports.get(from))}];`;
  });
  for (const [form, what] of [[/^\s*(import|export)\b/m, 'an import or export'], [/\bimport\s*\(|import\.meta/, 'import() or import.meta']]) {
    if (form.test(body)) throw new Error(`${id}: ${what} of a form the flattener does not read`);
  }
  return `modules[${JSON.stringify(id)}] = (() => {\n${body.trimEnd()}\n\nreturn { ${names.join(', ')} };\n})();\n`;
}

// The script for entry: the modules it needs in an order where each comes
// after those it imports, less those in `done` (run by an earlier script of
// the same page, whose `modules` this one shares as registry).
function flatten(entry, { registry = null, done = new Set() } = {}) {
  const order = [];
  const placed = new Set(done);
  const visiting = new Set();
  const visit = (id) => {
    if (placed.has(id)) return;
    if (visiting.has(id)) throw new Error(`${id}: imported in a cycle`);
    visiting.add(id);
    const text = readModule(id);
    const imports = new Map();
    for (const [, , from] of text.matchAll(IMPORT)) {
      if (!from.startsWith('.')) throw new Error(`${id}: ${from} is not a file of the page`);
      imports.set(from, posix.normalize(posix.join(posix.dirname(id), from)));
    }
    for (const dependency of imports.values()) visit(dependency);
    visiting.delete(id);
    placed.add(id);
    order.push({ id, text, imports });
  };
  visit(entry);
  const modules = registry ? `const modules = ${registry} ??= {};` : 'const modules = {};';
  return {
    modules: placed,
    text: `'use strict';\n(() => {\n${modules}\n\n${order.map((m) => wrapModule(m.id, m.text, m.imports)).join('\n')}})();\n`,
  };
}

// The page's own scripts share their modules: boot.js runs first, inline,
// and app.js uses what it started.
const PAGE_REGISTRY = 'self.twinfluxModules';
const boot = flatten('page/boot.js', { registry: PAGE_REGISTRY });
const scripts = {
  'boot.js': boot.text,
  'app.js': flatten('page/main.js', { registry: PAGE_REGISTRY, done: boot.modules }).text,
  'worker.js': flatten('engine/engine_worker.js').text,
  'explore_worker.js': flatten('explore/explore_worker.js').text,
};
const generated = { 'style.css': { '@TWINFLUX_LOOKS@\n': looksCss() }, 'index.html': { '@TWINFLUX_VARIANTS@\n': variantsHtml() } };
const read = (name) => scripts[name] ?? fill(Object.entries(generated[name] ?? {})
  .reduce((text, [from, to]) => replaceOnce(text, from, to, name), readFileSync(join(source, name), 'utf8')));
const files = ['index.html', 'style.css', 'boot.js', 'app.js', 'worker.js', 'explore_worker.js'];
for (const name of files.slice(1)) {
  if (/<\/(style|script)/i.test(read(name))) throw new Error(`${name} would end its inline element early`);
}
// boot.js goes inline in both forms: fetched, it would start the run a round
// trip later.
const bootElement = `<script>\n${read('boot.js')}</script>`;
mkdirSync(out, { recursive: true });
for (const name of files.filter((n) => n !== 'index.html' && n !== 'boot.js')) write(join(out, name), read(name));
// The licence in the page's source, so that a copy of either form carries it.
const withLicence = (html) => replaceOnce(html, '<!doctype html>\n', `<!doctype html>\n<!--\ntwinflux ${version}\n\n${licenceText}-->\n`);
write(join(out, 'index.html'), withLicence(replaceOnce(read('index.html'), '<script src="boot.js"></script>', bootElement)));
const wasm = withoutCustomSections(readFileSync(program));
write(join(out, 'twinflux.wasm'), wasm);
const explore = withoutCustomSections(readFileSync(explorer));
write(join(out, 'twinflux_explore.wasm'), explore);
// Inlined, the modules go gzipped: the worker unpacks them with DecompressionStream.
const inline = (bytes) => gzipSync(bytes, { level: 9 }).toString('base64');

let page = withLicence(read('index.html'));
page = replaceOnce(page, '<link rel="stylesheet" href="style.css">', `<style>\n${read('style.css')}</style>`);
// The worker and the module come first, so that boot.js starts the run
// while the rest of the page is parsed.
page = replaceOnce(page, '<script src="boot.js"></script>',
  `<script id="twinflux-worker" type="text/plain">\n${read('worker.js')}</script>\n` +
  `<script id="twinflux-wasm" type="application/octet-stream">${inline(wasm)}</script>\n` +
  bootElement);
// The explorer is needed only once the table is there.
page = replaceOnce(page, '<script src="app.js"></script>',
  `<script id="twinflux-explore-worker" type="text/plain">\n${read('explore_worker.js')}</script>\n` +
  `<script id="twinflux-explore-wasm" type="application/octet-stream">${inline(explore)}</script>\n` +
  `<script>\n${read('app.js')}</script>`);
write(join(out, 'twinflux.html'), page);
removeUnwritten();
