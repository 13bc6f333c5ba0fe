// The page's weight and speed in headless Chromium: after navigation, when
// the views first move and when the table is whole, beside a floor page (a
// worker that instantiates a trivial module and posts back); frames per
// second while playing (and under a 4x CPU slowdown), the sizes served, and
// the explorer's law and cloud.
//   node bench/page_bench.mjs [--record[=FILE]] <build folder>/page [rounds] [other page folder…]
// --record writes the figures, with chromium's version, the machine and the
// load, to docs/page-cost.txt (the figures docs/page.md states, which
// tests/page/page_cost_test.mjs holds it to) or to FILE.
// Other page folders (a build of the tree before a change) are loaded in the
// same rounds, each after the first, for load times measured side by side.
// Needs `npm ci` in the repository and Debian's chromium (CHROMIUM overrides).
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { availableParallelism, cpus, loadavg, release, tmpdir, uptime } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { argv as args, env } from 'node:process';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';
import { serve } from '../tests/page/serve.mjs';

let argv = args;
let record = null;
if (argv[2] === '--record') record = join(dirname(fileURLToPath(import.meta.url)), '..', 'docs', 'page-cost.txt');
else if (argv[2]?.startsWith('--record=')) record = resolve(argv[2].slice('--record='.length));
if (record !== null) argv = [argv[0], argv[1], ...argv.slice(3)];
// The record's figures, "key: value" in the order measured.
const figures = [];
const figure = (key, value) => figures.push(`${key}: ${value}`);
const spread = (key, xs) => {
  figure(`${key} median ms`, median(xs).toFixed(0));
  figure(`${key} min ms`, Math.min(...xs).toFixed(0));
  figure(`${key} max ms`, Math.max(...xs).toFixed(0));
};
const load = () => `${loadavg().map((l) => l.toFixed(2)).join(', ')} (1, 5, 15 min; up ${(uptime() / 3600).toFixed(1)} h)`;
const loadBefore = load();
const folder = resolve(argv[2] || 'build-wasm32-wasi/page');
const runs = Number(argv[3] || 9);
figure('rounds', runs);
const others = argv.slice(4).map((f) => resolve(f));
// First motion within this many times the floor is the page's aim.
const AIM = 1.2;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const summary = (xs) => `median ${median(xs).toFixed(0)} ms (min ${Math.min(...xs).toFixed(0)}, max ${Math.max(...xs).toFixed(0)}, ${xs.length} loads)`;

// Sizes: each served file gzipped at the highest level, as a static host would send it.
let served = 0;
for (const name of readdirSync(folder)) {
  if (name === 'twinflux.html') continue;
  const bytes = readFileSync(join(folder, name));
  const zipped = gzipSync(bytes, { level: 9 }).length;
  served += zipped;
  console.log(`${name}: ${bytes.length} bytes, ${zipped} gzipped`);
}
const onefile = statSync(join(folder, 'twinflux.html')).size;
figure('folder gzipped bytes', served);
figure('one-file bytes', onefile);
console.log(`the folder, index.html with its files: ${served} bytes gzipped (${(served / 1024).toFixed(1)} KiB; at most 150 KB)`);
console.log(`the one-file page, twinflux.html: ${onefile} bytes (${(onefile / 1024).toFixed(1)} KiB; at most 400 KB), ` +
            `${gzipSync(readFileSync(join(folder, 'twinflux.html')), { level: 9 }).length} gzipped`);

// Frames per second over three seconds, as requestAnimationFrame sees them in page.
function framesPerSecond(page) {
  return page.evaluate(() => new Promise((done) => {
    let frames = 0;
    let first = null;
    const tick = (now) => {
      if (first === null) first = now;
      if (now - first >= 3000) {
        done(frames / ((now - first) / 1000));
        return;
      }
      ++frames;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }));
}

const server = await serve(folder);
const otherServers = await Promise.all(others.map((f) => serve(f)));
// The floor page: its inline script starts a worker, fetches and compiles an
// empty module and hands it over; the worker instantiates it and posts back.
const floorFolder = mkdtempSync(join(tmpdir(), 'twinflux-floor-'));
writeFileSync(join(floorFolder, 'index.html'), `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>floor</title><script>
const worker = new Worker('worker.js');
worker.onmessage = () => { window.floorAt = performance.now(); };
fetch('empty.wasm').then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)).then((module) => worker.postMessage({ module }));
</script></head><body><p>floor</p></body></html>
`);
writeFileSync(join(floorFolder, 'worker.js'),
              'self.onmessage = (e) => { new WebAssembly.Instance(e.data.module, {}); self.postMessage(\'up\'); };\n');
writeFileSync(join(floorFolder, 'empty.wasm'), Buffer.from([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00]));
const floor = await serve(floorFolder);
const browser = await puppeteer.launch({
  executablePath: env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-background-timer-throttling'],
});
const chromium = await browser.version();
try {
  // Load times, from navigation start, in rounds that alternate the floor
  // and the two forms of the page. The floor: the time a worker that
  // instantiates an empty module takes to post back, what the browser itself
  // costs before any of the page's work. First drawn: the first frame that
  // draws the blue dot (first rows: the page's mark where the worker's first
  // rows reach it); first motion: the first frame that draws it
  // somewhere else (playing from t = 0, the dot moves on the frame after the
  // first). Table whole: the page's performance mark at the table's bytes;
  // digest shown; ready: the status line says the table is ready.
  const forms = [
    ['one file from file://', pathToFileURL(join(folder, 'twinflux.html')).href],
    ['folder over http', `http://127.0.0.1:${server.port}/`],
  ];
  others.forEach((other, k) => forms.push(
    [`${other}, one file`, pathToFileURL(join(other, 'twinflux.html')).href],
    [`${other} over http`, `http://127.0.0.1:${otherServers[k].port}/`]));
  const times = new Map(forms.map(([name]) => [name, { rows: [], drawn: [], moved: [], whole: [], shown: [], ready: [] }]));
  const floors = [];
  const ratios = new Map(forms.map(([name]) => [name, []]));
  for (let i = 0; i < runs; ++i) {
    const floorPage = await browser.newPage();
    await floorPage.goto(`http://127.0.0.1:${floor.port}/`);
    await floorPage.waitForFunction(() => window.floorAt !== undefined, { timeout: 20000 });
    const floorMs = await floorPage.evaluate(() => window.floorAt);
    floors.push(floorMs);
    await floorPage.close();
    for (const [name, url] of forms) {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(() => {
        new MutationObserver((records, observer) => {
          const now = performance.now();
          const view = document.getElementById('view');
          const dot = view && view.dataset.dot0;
          if (dot && window.drawnAt === undefined) { window.drawnAt = now; window.firstDot = dot; }
          if (dot && window.movedAt === undefined && dot !== window.firstDot) window.movedAt = now;
          const digest = document.getElementById('sha256');
          if (digest && digest.textContent.length === 64 && window.digestShownAt === undefined) window.digestShownAt = now;
          const status = document.getElementById('status');
          if (status && status.textContent.startsWith('The table is ready') && window.readyAt === undefined) window.readyAt = now;
          if (window.movedAt !== undefined && window.readyAt !== undefined && window.digestShownAt !== undefined) observer.disconnect();
        }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['data-dot0'] });
      });
      await page.goto(url);
      await page.waitForFunction(() => window.movedAt !== undefined && window.readyAt !== undefined &&
                                       window.digestShownAt !== undefined, { timeout: 20000 });
      const t = await page.evaluate(() => ({
        whole: performance.getEntriesByName('twinflux-table-ready')[0].startTime,
        rows: performance.getEntriesByName('twinflux-first-rows')[0]?.startTime ?? null,  // a page that hands over no rows has none
        drawn: window.drawnAt, moved: window.movedAt, shown: window.digestShownAt, ready: window.readyAt,
      }));
      for (const key of Object.keys(t)) times.get(name)[key].push(t[key]);
      ratios.get(name).push(t.moved / floorMs);
      await page.close();
    }
  }
  console.log(`floor (a worker instantiating an empty module, over http): ${summary(floors)}`);
  spread('floor', floors);
  for (const [name] of forms) {
    const t = times.get(name);
    const form = { 'one file from file://': 'file', 'folder over http': 'http' }[name];
    if (form) {
      if (!t.rows.includes(null)) spread(`${form} first rows`, t.rows);
      for (const [key, words] of [['drawn', 'first drawn'], ['moved', 'first motion'], ['whole', 'table whole'],
                                  ['shown', 'digest shown'], ['ready', 'ready']]) spread(`${form} ${words}`, t[key]);
      figure(`${form} first motion / floor`, (median(t.moved) / median(floors)).toFixed(2));
      figure(`${form} first motion / floor, median of the rounds`, median(ratios.get(name)).toFixed(2));
      figure(`${form} table whole / floor`, (median(t.whole) / median(floors)).toFixed(2));
      if (!t.rows.includes(null)) figure(`${form} first rows / floor`, (median(t.rows) / median(floors)).toFixed(2));
    }
    console.log(`${name}: ${t.rows.includes(null) ? '' : `first rows in the page ${summary(t.rows)}; `}first drawn ${summary(t.drawn)}; first motion ${summary(t.moved)}; table whole ${summary(t.whole)}; ` +
                `digest shown ${summary(t.shown)}; ready ${summary(t.ready)}`);
    console.log(`${name}: first motion / floor ${(median(t.moved) / median(floors)).toFixed(2)} (medians; ` +
                `median of the rounds' ratios ${median(ratios.get(name)).toFixed(2)}; aim ${AIM}), ` +
                `table whole / floor ${(median(t.whole) / median(floors)).toFixed(2)}`);
  }

  // Frames per second while playing, as requestAnimationFrame sees them.
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(`http://127.0.0.1:${server.port}/`);
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('The table is ready'));
  const cdp = await page.createCDPSession();
  const fps = () => framesPerSecond(page);
  for (const rate of [1, 4]) {
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    await page.evaluate(() => document.getElementById('play').textContent === 'Play' && document.getElementById('play').click());
    const rateFps = await fps();
    const playing = await page.evaluate(() => document.getElementById('play').textContent === 'Pause');
    console.log(`playing${rate > 1 ? `, CPU slowed ${rate}x` : ''}: ${rateFps.toFixed(1)} frames per second` +
                (playing ? '' : ' (stopped playing before the end of the measurement)'));
    figure(`playing${rate > 1 ? ` ${rate}x slowed` : ''} fps`, playing ? rateFps.toFixed(1) : 'stopped');
  }
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  await page.close();

  // The explorer: the law's fifteen runs and the cloud of 257 starts, as the
  // page reports them, then frames per second with the cloud shown.
  const explorer = await browser.newPage();
  await explorer.setViewport({ width: 1280, height: 800 });
  await explorer.goto(`http://127.0.0.1:${server.port}/?cloud=1&pause`);
  await explorer.waitForFunction(() => document.getElementById('law-progress').textContent.startsWith('All 15') &&
                                       document.getElementById('cloud-progress').dataset.done === 'true',
                                 { timeout: 120000 });
  const [lawWords, cloudWords] = await explorer.evaluate(() => [document.getElementById('law-progress').textContent,
                                                                  document.getElementById('cloud-progress').textContent]);
  console.log(`law: ${lawWords} cloud: ${cloudWords}`);
  for (const [key, words] of [['law', lawWords], ['cloud', cloudWords]]) {
    const ms = words.match(/in ([0-9.]+) ms/);
    if (ms) figure(`${key} ms (the page's words)`, ms[1]);
  }
  const cloudCdp = await explorer.createCDPSession();
  const cloudFps = () => framesPerSecond(explorer);
  await explorer.evaluate(() => document.getElementById('play').click());
  for (const rate of [1, 4]) {
    await cloudCdp.send('Emulation.setCPUThrottlingRate', { rate });
    const rateFps = await cloudFps();
    console.log(`playing with the cloud${rate > 1 ? `, CPU slowed ${rate}x` : ''}: ${rateFps.toFixed(1)} frames per second`);
    figure(`cloud playing${rate > 1 ? ` ${rate}x slowed` : ''} fps`, rateFps.toFixed(1));
  }
  await cloudCdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
} finally {
  await browser.close();
  await server.close();
  for (const other of otherServers) await other.close();
  await floor.close();
  rmSync(floorFolder, { recursive: true, force: true });
}

if (record !== null) {
  const system = (() => {
    try {
      const os = readFileSync('/etc/os-release', 'utf8').match(/^PRETTY_NAME="?([^"\n]*)/m);
      return `${os ? os[1] : 'unknown'}, Linux ${release()}`;
    } catch { return `Linux ${release()}`; }
  })();
  writeFileSync(record, [
    `# node bench/page_bench.mjs --record ${argv.slice(2).join(' ')}: what the page costs, measured in headless chromium on this machine`,
    `chromium: ${chromium}`,
    `node: ${process.version}`,
    `cpu: ${cpus()[0]?.model.trim() ?? 'unknown'}`,
    `cores: ${cpus().length}`,
    `cores it could run on: ${availableParallelism()}`,
    `system: ${system}`,
    `load before: ${loadBefore}`,
    `load after: ${load()}`,
    `rounds: ${runs}, each loading the floor page, the one-file page from file:// and the folder over http, in new tabs of one browser`,
    'how: times in ms after navigation start (median, min and max of the rounds): the floor, a worker instantiating an empty module',
    'posting back; first rows, the page\'s mark where the worker\'s first rows reach it; first drawn, the first frame with the blue dot;',
    'first motion, the first frame with the dot elsewhere; table whole, the page\'s mark at the whole table; digest shown; ready, the status',
    'saying so. Ratios: the medians\' (and the median of the rounds\' ratios). fps: requestAnimationFrame\'s frames over 3 s while playing,',
    'over http at 1280 x 800, also under a 4x CPU slowdown, also with the cloud shown. Sizes: each served file gzipped at level 9.',
    'figures:',
    ...figures,
    '',
  ].join('\n'));
  console.log(`recorded in ${record}`);
}
