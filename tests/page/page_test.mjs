// The page in the real browser: Debian's chromium, headless, driven through
// puppeteer-core. One case per run:
//   node page_test.mjs <case> <page folder> <program.wasm> <wasi-run.mjs> <table's SHA-256>
// The table the page computes is checked against the one the program writes
// when run here. Exits 77 (skipped) when no browser or no node modules are
// there, unless TWINFLUX_REQUIRE_BROWSER=1.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { argv, env, exit } from 'node:process';
import { pathToFileURL } from 'node:url';
import { serve } from './serve.mjs';

const SKIP = 77;
const [name, pageArg, programArg, runnerArg, TABLE_SHA256] = argv.slice(2);
const [program, runner] = [resolve(programArg), resolve(runnerArg)];
const folder = resolve(pageArg);
const chromium = env.CHROMIUM || '/usr/bin/chromium';

function skip(why) {
  if (env.TWINFLUX_REQUIRE_BROWSER === '1') {
    console.error(`cannot run the browser test: ${why}`);
    exit(1);
  }
  console.log(`skipped: ${why}`);
  exit(SKIP);
}

let puppeteer;
try {
  puppeteer = createRequire(import.meta.url)('puppeteer-core');
} catch {
  skip('puppeteer-core is not installed (npm ci in the repository)');
}
if (!existsSync(chromium)) skip(`no browser at ${chromium} (apt-get install chromium)`);

// The table as the program writes it, from a run here.
function programTable() {
  const dir = mkdtempSync(join(tmpdir(), 'twinflux-page-'));
  try {
    try {
      execFileSync(process.execPath, ['--no-warnings', runner, program], { cwd: dir, stdio: 'pipe' });
    } catch (e) {
      if (e.status !== 255) throw e;  // 255: no command processor to draw with
    }
    return readFileSync(join(dir, 'Twinflux.dat'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const onefile = (query = '') => pathToFileURL(join(folder, 'twinflux.html')).href + query;

async function withBrowser(args, body) {
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true,
                                           args: ['--no-sandbox', ...args] });
  const server = await serve(folder);
  try {
    return await body(browser, server.port);
  } finally {
    await browser.close();
    await server.close();
  }
}

async function open(browser, url, { width = 1280, height = 800, before } = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.setViewport({ width, height });
  if (before) await before(page);
  await page.goto(url);
  // Ready: the views drawn, or the failure said.
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('The table is ready') ||
                                   !document.getElementById('failure').hidden, { timeout: 20000 });
  page.errors = errors;
  return page;
}

const text = (page, id) => page.$eval(`#${id}`, (e) => e.textContent);

async function downloadBytes(page) {
  const base64 = await page.evaluate(async () => {
    const link = document.getElementById('download');
    if (link.getAttribute('download') !== 'Twinflux.dat') return 'wrong name: ' + link.getAttribute('download');
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return Buffer.from(base64, 'base64');
}

async function assertExactTable(page) {
  assert.equal(await page.$eval('#failure', (e) => e.hidden), true, await text(page, 'failure'));
  assert.equal(await text(page, 'sha256'), TABLE_SHA256);
  const bytes = await downloadBytes(page);
  const table = programTable();
  assert.equal(bytes.length, table.length);
  assert.ok(bytes.equals(table), "the download's bytes differ from the program's table");
  assert.equal(createHash('sha256').update(bytes).digest('hex'), TABLE_SHA256);
  assert.deepEqual(page.errors, []);
}

// A module that traps at once, served in place of the program's.
const TRAPPING_MODULE = Buffer.from([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,
  0x01, 0x04, 0x01, 0x60, 0x00, 0x00,                    // type: () -> ()
  0x03, 0x02, 0x01, 0x00,                                // one function
  0x05, 0x03, 0x01, 0x00, 0x01,                          // one page of memory
  0x07, 0x13, 0x02, 0x06, ...Buffer.from('memory'), 0x02, 0x00, 0x06, ...Buffer.from('_start'), 0x00, 0x00,
  0x0a, 0x05, 0x01, 0x03, 0x00, 0x00, 0x0b,              // _start: unreachable
]);

const cases = {
  // Three ways to open the page; each computes the program's exact table.
  'open-file': () => withBrowser([], async (browser) => {
    await assertExactTable(await open(browser, onefile('?pause')));
  }),
  'open-http-127.0.0.1': () => withBrowser([], async (browser, port) => {
    await assertExactTable(await open(browser, `http://127.0.0.1:${port}/?pause`));
  }),
  'open-http-not-secure': () => withBrowser(['--host-resolver-rules=MAP twinflux.test 127.0.0.1'],
    async (browser, port) => {
      const page = await open(browser, `http://twinflux.test:${port}/?pause`);
      assert.deepEqual(await page.evaluate(() => [window.isSecureContext, typeof crypto.subtle]), [false, 'undefined']);
      await assertExactTable(page);
    }),

  // The times where the separation first reaches 0.001 and 1, found from the table.
  marks: () => withBrowser([], async (browser) => {
    const page = await open(browser, onefile('?pause'));
    assert.equal(await text(page, 'mark-milli'), '18.425');
    assert.equal(await text(page, 'mark-unit'), '23.925');
    assert.match(await text(page, 'status'), /0\.001 at t = 18\.425 and by 1 at t = 23\.925/);
  }),

  // ?t=25&pause: paused at the row of t = 25, its bytes as in the table, the dots apart.
  't25-pause': () => withBrowser([], async (browser) => {
    const page = await open(browser, onefile('?t=25&pause'));
    const table = programTable().toString('latin1');
    const line = table.split('\n').find((l) => l.startsWith('25.000000 '));
    assert.equal(await text(page, 'row-text') + '\r', line);
    assert.equal(await text(page, 'play'), 'Play');
    assert.equal(await page.$eval('#time', (e) => e.value), '5000');
    assert.equal(await text(page, 'now'), '25.0');
    const fields = line.trim().split(' ').map(Number);
    const apart = Math.max(...[1, 2, 3].map((i) => Math.abs(fields[i + 3] - fields[i])));
    assert.equal(await text(page, 'apart'), apart.toPrecision(3));
    await new Promise((r) => setTimeout(r, 200));
    // Blue at the dot, red on the ring, and the two drawn apart.
    const seen = await page.evaluate(() => {
      const canvas = document.getElementById('view');
      const scale = canvas.width / canvas.clientWidth;
      const at = (name) => canvas.dataset[name].split(',').map(Number);
      const pixel = ([x, y]) => Array.from(canvas.getContext('2d').getImageData(Math.round(x * scale), Math.round(y * scale), 1, 1).data);
      const dot = at('dot0');
      const ring = at('ring1');
      return { dot, ring, dotPixel: pixel(dot), ringPixel: pixel([ring[0], ring[1] - 9]) };
    });
    // Off the ring's centre by more than the dot's radius, where at t = 18 they coincide.
    assert.ok(Math.hypot(seen.dot[0] - seen.ring[0], seen.dot[1] - seen.ring[1]) > 5, JSON.stringify(seen));
    const early = await open(browser, onefile('?t=18&pause'));
    const [dot, ring] = await early.$eval('#view', (e) => [e.dataset.dot0, e.dataset.ring1]);
    assert.equal(dot, ring);
    const [r, g, b] = seen.dotPixel;
    assert.ok(b > 150 && r < 80, `dot pixel ${seen.dotPixel}`);
    const [r1, g1, b1] = seen.ringPixel;
    assert.ok(r1 > 170 && b1 < 90 && g1 < 110, `ring pixel ${seen.ringPixel}`);
  }),

  // axe-core finds nothing wrong, on the wide and the narrow layout.
  axe: () => withBrowser([], async (browser) => {
    const axe = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
    for (const width of [1280, 360]) {
      const page = await open(browser, onefile('?pause'), { width, height: 800 });
      await page.addScriptTag({ path: axe });
      const result = await page.evaluate(() => window.axe.run(document));
      assert.deepEqual(result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`), [],
                       `at ${width} px`);
    }
  }),

  // Tab reaches the controls in reading order; the picture turns by the arrow keys.
  keyboard: () => withBrowser([], async (browser) => {
    const page = await open(browser, onefile('?pause'));
    const order = [];
    for (let i = 0; i < 6; ++i) {
      await page.keyboard.press('Tab');
      order.push(await page.evaluate(() => document.activeElement.id));
    }
    assert.deepEqual(order, ['view', 'reset-view', 'play', 'time', 'speed', 'download']);
    await page.focus('#view');
    const before = await page.$eval('#view', (e) => e.dataset.dot0);
    await page.keyboard.press('ArrowRight');
    await new Promise((r) => setTimeout(r, 100));
    assert.notEqual(await page.$eval('#view', (e) => e.dataset.dot0), before);
    await page.focus('#time');
    await page.keyboard.press('End');
    assert.equal(await text(page, 'row-text').then((t) => t.split(' ')[0]), '69.995000');
    await page.focus('#play');
    await page.keyboard.press('Space');
    assert.equal(await text(page, 'play'), 'Pause');
  }),

  // Reduced motion starts paused; otherwise the page plays.
  'reduced-motion': () => withBrowser([], async (browser) => {
    for (const [preference, button] of [['reduce', 'Play'], ['no-preference', 'Pause']]) {
      const page = await open(browser, onefile(), {
        before: (p) => p.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: preference }]),
      });
      assert.equal(await text(page, 'play'), button, preference);
    }
  }),

  // A phone: 360 px wide, the views stacked, nothing wider than the screen.
  phone: () => withBrowser([], async (browser) => {
    const page = await open(browser, onefile('?pause'), { width: 360, height: 740 });
    const layout = await page.evaluate(() => ({
      width: document.documentElement.scrollWidth,
      view: document.getElementById('view').getBoundingClientRect().toJSON(),
      chart: document.getElementById('separation').getBoundingClientRect().toJSON(),
    }));
    assert.ok(layout.width <= 360, `the page is ${layout.width} px wide`);
    assert.ok(layout.chart.top >= layout.view.bottom, 'the charts are not below the view');
    assert.ok(layout.view.width >= 300, `the view is ${layout.view.width} px wide`);
  }),

  // The engine traps: the page says so in words.
  'engine-trap': () => withBrowser([], async (browser, port) => {
    const page = await open(browser, `http://127.0.0.1:${port}/?pause`, {
      before: async (p) => {
        await p.setRequestInterception(true);
        p.on('request', (request) => (request.url().endsWith('/twinflux.wasm')
          ? request.respond({ status: 200, contentType: 'application/wasm', body: TRAPPING_MODULE })
          : request.continue()));
      },
    });
    assert.equal(await page.$eval('#failure', (e) => e.hidden), false);
    assert.match(await text(page, 'failure'), /^The engine stopped with an error, so there is no table to show: RuntimeError: unreachable/);
    assert.equal(await text(page, 'status'), 'The table could not be computed here.');
    assert.equal(await text(page, 'sha256'), '');
  }),

  // No WebAssembly at all: words, not a blank page.
  'no-webassembly': () => withBrowser([], async (browser) => {
    const page = await open(browser, onefile(), {
      before: (p) => p.evaluateOnNewDocument(() => { delete window.WebAssembly; }),
    });
    assert.match(await text(page, 'failure'), /^This browser has no WebAssembly/);
  }),
};

if (!cases[name]) {
  console.error(`no case ${name}; the cases: ${Object.keys(cases).join(', ')}`);
  exit(2);
}
await cases[name]();
console.log(`${name}: passed`);
