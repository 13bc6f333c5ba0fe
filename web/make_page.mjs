// Writes the page into a folder: index.html with its files and the module,
// and twinflux.html, the same page as one file with everything inlined (a
// page opened from a file may fetch nothing).
//   node make_page.mjs <web sources> <twinflux module> <explorer module> <output folder> <table's SHA-256>
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { argv } from 'node:process';
import { gzipSync } from 'node:zlib';

const [source, program, explorer, out, tableSha256] = argv.slice(2);
if (!/^[0-9a-f]{64}$/.test(tableSha256 ?? '')) throw new Error('make_page.mjs: no SHA-256 of the table given');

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

function replaceOnce(text, from, to, name = 'index.html') {
  const at = text.indexOf(from);
  if (at < 0 || text.indexOf(from, at + 1) >= 0) throw new Error(`${name}: expected one ${from}`);
  return text.slice(0, at) + to + text.slice(at + from.length);
}

// app.js gets the table's digest from the build, the one place it is written.
const read = (name) => {
  const text = readFileSync(join(source, name), 'utf8');
  return name === 'app.js' ? replaceOnce(text, '@TWINFLUX_TABLE_SHA256@', tableSha256, name) : text;
};
const files = ['index.html', 'style.css', 'boot.js', 'app.js', 'worker.js', 'explore_worker.js'];
for (const name of files.slice(1)) {
  if (/<\/(style|script)/i.test(read(name))) throw new Error(`${name} would end its inline element early`);
}
// boot.js goes inline in both forms: fetched, it would start the run a round
// trip later.
const boot = `<script>\n${read('boot.js')}</script>`;
mkdirSync(out, { recursive: true });
for (const name of files.filter((n) => n !== 'index.html' && n !== 'boot.js')) writeFileSync(join(out, name), read(name));
writeFileSync(join(out, 'index.html'), replaceOnce(read('index.html'), '<script src="boot.js"></script>', boot));
const wasm = withoutCustomSections(readFileSync(program));
writeFileSync(join(out, 'twinflux.wasm'), wasm);
const explore = withoutCustomSections(readFileSync(explorer));
writeFileSync(join(out, 'twinflux_explore.wasm'), explore);
// Inlined, the modules go gzipped: the worker unpacks them with DecompressionStream.
const inline = (bytes) => gzipSync(bytes, { level: 9 }).toString('base64');

let page = read('index.html');
page = replaceOnce(page, '<link rel="stylesheet" href="style.css">', `<style>\n${read('style.css')}</style>`);
// The worker and the module come first, so that boot.js starts the run
// while the rest of the page is parsed.
page = replaceOnce(page, '<script src="boot.js"></script>',
  `<script id="twinflux-worker" type="text/plain">\n${read('worker.js')}</script>\n` +
  `<script id="twinflux-wasm" type="application/octet-stream">${inline(wasm)}</script>\n` +
  boot);
// The explorer is needed only once the table is there.
page = replaceOnce(page, '<script src="app.js"></script>',
  `<script id="twinflux-explore-worker" type="text/plain">\n${read('explore_worker.js')}</script>\n` +
  `<script id="twinflux-explore-wasm" type="application/octet-stream">${inline(explore)}</script>\n` +
  `<script>\n${read('app.js')}</script>`);
writeFileSync(join(out, 'twinflux.html'), page);
