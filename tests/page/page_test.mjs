// The page in the real browser: Debian's chromium or firefox-esr, headless,
// driven through puppeteer-core. One case per run:
//   node page_test.mjs [--browser=firefox] <case> <page folder> <program.wasm> <wasi-run.mjs> <table's SHA-256> [twinflux_parting_times]
// The table the page computes is checked against the one the program writes
// when run here. Exits 77 (skipped) when no browser or no node modules are
// there, unless TWINFLUX_REQUIRE_BROWSER=1.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { env, exit } from 'node:process';
import { pathToFileURL } from 'node:url';
import { answers, browserName, executable, firefoxCannot, FIREFOX, launchBrowser, packageName, plainArgs } from './browsers.mjs';
import { serve } from './serve.mjs';
import { threeDigits } from '../../web/page/numbers.js';
import { COLOUR, COLOUR_NAME, VARIANTS } from '../../web/shared/roles.js';
import { isRole, rgbOf } from './looks.mjs';
import { programTable as tableOfProgram } from './program_table.mjs';

const SKIP = 77;
// How long any wait for the browser may take: generous, for a loaded machine.
const WAIT = 60000;
const [name, pageArg, programArg, runnerArg, TABLE_SHA256, toolArg] = plainArgs.slice(2);
// The cases that are about the page opened from file://.
const fromFile = name === 'open-file';
const [program, runner] = [resolve(programArg), resolve(runnerArg)];
// The explorer computed natively, with the same arithmetic (tests/page/parting_times.cpp).
const native = (...args) => execFileSync(resolve(toolArg), args, { encoding: 'utf8' }).trim();
const folder = resolve(pageArg);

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
if (!existsSync(executable)) skip(`no ${browserName} at ${executable} (apt-get install ${packageName})`);

const programTable = () => tableOfProgram(runner, program);

// The double and the single variant from (0, 1, 1) as the page's words
// define them, in JavaScript's own IEEE double arithmetic, each operation
// rounded by round (none for double, Math.fround for single): 14000 rows of
// x, y, z as little-endian doubles.
function ieeeRows(round, [sigma, rho, beta]) {
  const r = round;
  const [s, p, b, h, sixth] = [sigma, rho, beta, 0.005, 1 / 6].map(r);
  const k = ([x, y, z]) => [r(r(r(-x + y) * s) * h), r(r(r(r(p * x) - y) - r(x * z)) * h),
                            r(r(r(-b * z) + r(x * y)) * h)];
  const rows = new Float64Array(3 * 14000);
  let at = [0, 1, 1].map(r);
  for (let n = 0; n < 14000; ++n) {
    const k1 = k(at);
    const k2 = k(at.map((v, i) => r(r(k1[i] * 0.5) + v)));
    const k3 = k(at.map((v, i) => r(r(k2[i] * 0.5) + v)));
    const k4 = k(at.map((v, i) => r(v + k3[i])));
    at = at.map((v, i) => r(r(r(r(r(r(2 * k2[i]) + k1[i]) + r(2 * k3[i])) + k4[i]) * sixth) + v));
    rows.set(at, 3 * n);
  }
  return Buffer.from(rows.buffer);
}

// The one-file page. Firefox's remote agent stops answering now and then on
// a page that starts its workers from blobs, as the one-file page does (every
// wedge seen, from file:// and over http, was there; none on the folder's
// page, whose workers are files), so in Firefox these cases open the
// folder's page, the same code, over http from the case's own server;
// `open-file` and `open-published-file` still open the one file from disk
// in both browsers.
let onefileServer = null;
const onefile = (query = '') => (onefileServer ? `http://127.0.0.1:${onefileServer.port}/`
                                                : pathToFileURL(join(folder, 'twinflux.html')).href) + query;

// Runs body(browser, port) with the page's folder served on port when body
// takes it (a case that opens the one-file page holds no port). `options`:
// { loopback: a host name that resolves to 127.0.0.1 }.
async function withBrowser(options, body) {
  for (let attempt = 1; ; ++attempt) {
    const browser = await launchBrowser(puppeteer, { ...(Array.isArray(options) ? { args: options } : options), timeout: WAIT });
    const server = body.length > 1 ? await serve(folder) : null;
    onefileServer = FIREFOX && !fromFile ? await serve(folder) : null;
    try {
      return await body(browser, server && server.port);
    } catch (e) {
      // Firefox's remote agent wedged (see answers): once more in a fresh one.
      if (FIREFOX && attempt === 1 && !await answers(browser)) {
        console.log(`Firefox stopped answering WebDriver BiDi (${e.message.split('\n')[0].slice(0, 300)}); the case runs again in a fresh Firefox`);
        continue;
      }
      throw e;
    } finally {
      await browser.end();
      if (server) await server.close();
      if (onefileServer) await onefileServer.close();
    }
  }
}

// `media`: the media features the page is to see, as { 'prefers-color-scheme': 'dark' }.
async function open(browser, url, { width = 1280, height = 800, before, media } = {}) {
  const page = await (media ? await browser.forMedia(media) : browser).newPage();
  if (media && !FIREFOX) await page.emulateMediaFeatures(Object.entries(media).map(([name, value]) => ({ name, value })));
  page.setDefaultTimeout(WAIT);
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.setViewport({ width, height });
  if (before) await before(page);
  await page.goto(url);
  // Ready: the views drawn, or the failure said.
  try {
    await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('The table is ready') ||
                                     !document.getElementById('failure').hidden, { timeout: WAIT });
  } catch (e) {
    const said = await Promise.race([page.evaluate(() => document.getElementById('status')?.textContent).catch((f) => f.message),
                                     new Promise((done) => setTimeout(done, 5000, 'no answer'))]);
    throw new Error(`${url.slice(0, 200)} never became ready (its status: ${JSON.stringify(said)}; errors ${JSON.stringify(errors)}): ${e.message}`);
  }
  page.errors = errors;
  return page;
}

const text = (page, id) => page.$eval(`#${id}`, (e) => e.textContent);

// Where the blue dot was drawn, once a frame has drawn it somewhere other than at `unlike`.
const dotMovedFrom = (page, unlike) => page.waitForFunction(
  (was) => { const d = document.getElementById('view').dataset.dot0; return d && d !== was && d; },
  { timeout: WAIT }, unlike).then((handle) => handle.jsonValue());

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
  // The verdict beside it, and the link no longer marked disabled.
  assert.deepEqual(await page.$eval('#verdict', (e) => [e.textContent, e.className]),
                   ['✓ the same bytes as twinflux writes on every machine', '']);
  assert.equal(await page.$eval('#download', (e) => e.getAttribute('aria-disabled')), null);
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

// The page's folder served with the engine's worker script begun by prefix:
// a test's hold on the engine, which the page itself never has.
async function withEnginePrefix(prefix, body) {
  const copy = mkdtempSync(join(tmpdir(), 'twinflux-page-'));
  cpSync(folder, copy, { recursive: true });
  writeFileSync(join(copy, 'worker.js'), prefix + readFileSync(join(folder, 'worker.js'), 'utf8'));
  const server = await serve(copy);
  try {
    return await body(server.port);
  } finally {
    await server.close();
    rmSync(copy, { recursive: true, force: true });
  }
}

// The worker's first rows go to the page; what it posts after them waits
// until the page says 'release' on the channel (release(page)).
const HOLD_AFTER_FIRST_ROWS = `(() => {
  const post = self.postMessage.bind(self);
  const held = [];
  let first = true;
  let released = false;
  self.testChannel = new BroadcastChannel('twinflux-test');
  self.testChannel.onmessage = () => { released = true; for (const [m, t] of held.splice(0)) post(m, t); };
  self.postMessage = (message, transfer) => {
    if (released || (first && message.kind === 'rows')) post(message, transfer); else held.push([message, transfer]);
    if (message.kind === 'rows') first = false;
  };
})();
`;
const release = (page) => page.evaluate(() => { window.testChannel = new BroadcastChannel('twinflux-test'); window.testChannel.postMessage('release'); });

// The program's writes to its table fail from the 41st block on, as on a
// full disk: it says so and exits 1, after some rows have reached the page.
const DISK_FULL_AFTER_40_BLOCKS = `(() => {
  const Instance = WebAssembly.Instance;
  WebAssembly.Instance = function (module, imports) {
    const calls = imports.wasi_snapshot_preview1;
    const write = calls.fd_write;
    let tableWrites = 0;
    calls.fd_write = (fd, ...rest) => (fd > 3 && ++tableWrites > 40 ? 51 : write(fd, ...rest));  // 51: ENOSPC
    return new Instance(module, imports);
  };
})();
`;

// Where no row came, no words on screen describe a table, a run or its views.
const TABLE_WORDS = [/the views show/, /program's own pair/, /estimat/, /SHA-256/, /The row at this time/, /first reaches/,
                     /part by/, /Lyapunov/, /What to watch/, /Download Twinflux\.dat/, /computes the whole table/];
async function assertNoTableWords(page, what) {
  const shown = await page.evaluate(() => document.body.innerText);
  assert.deepEqual(TABLE_WORDS.filter((words) => words.test(shown)).map(String), [], `${what}: ${shown}`);
  assert.match(shown, /The table could not be computed here\./, what);
}

const slider = (page) => page.$eval('#time', (e) => ({ value: Number(e.value), max: Number(e.max), disabled: e.disabled }));

const cases = {
  // Three ways to open the page; each computes the program's exact table.
  // From file:// it asks for nothing beyond itself and what it makes (blob:,
  // data:), and says its version and licence: on screen and in its source.
  'open-file': () => withBrowser([], async (browser) => {
    const asked = [];
    const page = await open(browser, onefile('?pause'), { before: (p) => p.on('request', (r) => asked.push(r.url())) });
    await assertExactTable(page);
    assert.deepEqual(asked.filter((url) => !/^(file|blob|data):/.test(url)), []);
    assert.ok(asked.length > 0, 'no request seen at all: the watch saw nothing');
    assert.equal(await text(page, 'version'), `twinflux ${env.TWINFLUX_VERSION}, under the MIT License.`);
    const source = readFileSync(join(folder, 'twinflux.html'), 'latin1');
    assert.ok(source.startsWith(`<!doctype html>\n<!--\ntwinflux ${env.TWINFLUX_VERSION}\n\nMIT License\n`), source.slice(0, 80));
  }),
  'open-http-127.0.0.1': () => withBrowser([], async (browser, port) => {
    await assertExactTable(await open(browser, `http://127.0.0.1:${port}/?pause`));
  }),
  'open-http-not-secure': () => withBrowser({ loopback: 'twinflux.test' },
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
    assert.equal(await page.$eval('#time', (e) => e.value), '25');
    assert.equal(await text(page, 'now'), '25.0');
    const fields = line.trim().split(' ').map(Number);
    const apart = Math.max(...[1, 2, 3].map((i) => Math.abs(fields[i + 3] - fields[i])));
    assert.equal(await text(page, 'apart'), apart.toPrecision(3));
    // The separation's marker at t = 25, on its chart.
    const marker = await page.$eval('.marker', (e) => {
      const m = e.getBoundingClientRect();
      const chart = document.getElementById('separation').getBoundingClientRect();
      return { x: (m.left + m.right) / 2 - chart.left, width: m.width, chart: chart.width };
    });
    assert.ok(marker.width > 0 && marker.x > marker.chart * 0.3 && marker.x < marker.chart * 0.45, JSON.stringify(marker));
    await dotMovedFrom(page, undefined);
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
    const dot = await dotMovedFrom(early, undefined);
    assert.equal(dot, await early.$eval('#view', (e) => e.dataset.ring1));
    assert.ok(isRole(seen.dotPixel, 'trajectory0', 8), `dot pixel ${seen.dotPixel}`);
    assert.ok(isRole(seen.ringPixel, 'trajectory1', 40), `ring pixel ${seen.ringPixel}`);
  }),

  // axe-core finds nothing wrong, on the wide and the narrow layout.
  axe: () => withBrowser([], async (browser) => {
    const axe = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
    for (const [width, query, scheme, present] of [[1280, '?pause'], [360, '?pause'], [1280, '?pause&dy=1e-9&cloud=1&t=30'],
                                          [1280, '?pause&rho=35&cloud=1', 'dark'], [360, '?pause&dy=abc', 'dark'],
                                          [1280, '?pause&t=24.5', 'light', true], [768, '?pause&t=24.5', 'dark', true]]) {
      const page = await open(browser, onefile(query), {
        width, height: 800,
        media: { 'prefers-color-scheme': scheme ?? 'light' },
      });
      await explored(page, { cloud: query.includes('cloud'), precision: true });
      if (present) await page.click('#present');
      await page.evaluate(readFileSync(axe, 'utf8'));
      const result = await page.evaluate(() => window.axe.run(document));
      assert.deepEqual(result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`), [],
                       `at ${width} px, ${query}, ${scheme ?? 'light'}${present ? ', presenting' : ''}`);
    }
  }),

  // Tab reaches the controls in reading order; the picture turns by the arrow keys.
  keyboard: () => withBrowser([], async (browser) => {
    const page = await open(browser, onefile('?pause'));
    const order = [];
    const expected = ['view', 'reset-view', 'present', 'play', 'to-parting', 'time', 'speed', 'dy-decade', 'dy', 'sigma', 'rho', 'beta',
                      'dy-apply', 'cloud-toggle',
                      'share', 'system-fold', 'jump-milli', 'jump-unit', 'download',
                      'save-csv', 'save-view-png', 'save-charts-png', 'save-law-png'];
    for (let i = 0; i < expected.length; ++i) {
      await page.keyboard.press('Tab');
      order.push(await page.evaluate(() => document.activeElement.id));
    }
    assert.deepEqual(order, expected);
    await page.focus('#view');
    const before = await dotMovedFrom(page, undefined);
    await page.keyboard.press('ArrowRight');
    await dotMovedFrom(page, before);
    // A drag turns it too, with the mouse and with a finger.
    const box = await page.$eval('#view', (e) => e.getBoundingClientRect().toJSON());
    const turned = await page.$eval('#view', (e) => e.dataset.dot0);
    await page.mouse.move(box.x + 200, box.y + 200);
    await page.mouse.down();
    await page.mouse.move(box.x + 260, box.y + 230, { steps: 5 });
    await page.mouse.up();
    const dragged = await dotMovedFrom(page, turned);
    await page.touchscreen.touchStart(box.x + 200, box.y + 200);
    await page.touchscreen.touchMove(box.x + 150, box.y + 180);
    await page.touchscreen.touchEnd();
    await dotMovedFrom(page, dragged);
    await page.focus('#time');
    await page.keyboard.press('End');
    assert.equal(await text(page, 'row-text').then((t) => t.split(' ')[0]), '69.995000');
    await page.focus('#play');
    await page.keyboard.press(' ');
    assert.equal(await text(page, 'play'), 'Pause');
  }),

  // A click on either chart jumps to the time under it.
  'click-to-jump': () => withBrowser([], async (browser) => {
    for (const [dpr, id, t] of [[1, 'separation', 30], [1, 'strip', 50], [2, 'separation', 12], [2, 'strip', 60]]) {
      const page = await open(browser, onefile('?pause'), { before: (p) => p.setViewport({ width: 1280, height: 800, deviceScaleFactor: dpr }) });
      assert.equal(await page.evaluate(() => devicePixelRatio), dpr);
      await page.$eval(`#${id}`, (e) => e.scrollIntoView({ block: 'center' }));
      const x = await page.$eval(`#${id}`, (e, time) => {
        const box = e.getBoundingClientRect();
        // The charts' plot area: 48 px from the left, 12 from the right, 0 to 70 in time.
        return box.left + 48 + (box.width - 60) * time / 70;
      }, t);
      const box = await page.$eval(`#${id}`, (e) => e.getBoundingClientRect().toJSON());
      await page.mouse.click(x, box.y + box.height / 2);
      const now = Number(await text(page, 'now'));
      assert.ok(Math.abs(now - t) < 0.2, `${id} at ${dpr}x: clicked at t = ${t}, now ${now}`);
      await page.close();
    }
  }),

  // The page says what it computes, and "just before they part" plays from 3 units
  // of time before the run on screen reaches 1 apart (at a quarter unit a second,
  // so that it is still before the parting when read).
  'say-what-it-is': () => withBrowser([], async (browser) => {
    const page = await open(browser, onefile('?pause'));
    const system = await page.$eval('.system', (e) => e.textContent.replace(/\s+/g, ' '));
    for (const words of ['dx/dt = σ (y − x)', 'dy/dt = x (ρ − z) − y', 'dz/dt = x y − β z', 'σ = 10, ρ = 28, β = 8/3',
                         'fourth-order Runge-Kutta', 'step 0.005', 't = 0 to 70', '80-bit extended', 'What to watch']) {
      assert.ok(system.includes(words), `"${words}" in: ${system}`);
    }
    // The variants' section says which variant changes the arithmetic and which the step, before all else.
    const [heading, first] = await page.$eval('.precision', (e) => [e.querySelector('h2').textContent,
                                                                     e.querySelector('p').textContent.replace(/\s+/g, ' ').split(/(?<=\.) /)[0]]);
    assert.equal(heading, 'Precision and step are butterflies too');
    for (const words of ['two change the arithmetic, each operation rounded in IEEE double or in IEEE single',
                         'one changes the step, half the program\'s', 'truncation error, not by rounding']) {
      assert.ok(first.includes(words), `"${words}" in: ${first}`);
    }
    for (const [query, unit] of [['?pause', 23.925], ['?pause&dy=1e-9', Number(native('1e-9').split(', 1 at ')[1])]]) {
      const at = query === '?pause' ? page : await open(browser, onefile(query));
      await explored(at);
      await at.select('#speed', '0.25');
      await at.click('#to-parting');
      assert.equal(await text(at, 'play'), 'Pause', query);
      const t = Number(await at.$eval('#time', (e) => e.value));
      assert.ok(t >= unit - 3 - 1e-9 && t < unit, `${query}: at t = ${t}, 1 apart at ${unit}`);
    }
  }),

  // Time for everyone: the slider's accessible value is the time, its keys
  // move by steps the readout shows, the marks jump from the keyboard, and the
  // charts' descriptions name the run they show.
  'time-for-everyone': () => withBrowser([], async (browser) => {
    const page = await open(browser, onefile('?t=24.5&pause'));
    const valueText = async () => {
      const node = await page.accessibility.snapshot({ root: await page.$('#time') });
      return [node.value, node.valuetext];
    };
    const noTree = "puppeteer reads the accessibility tree through CDP, which Firefox has not (aria-valuetext is read instead)";
    if (!firefoxCannot(noTree)) assert.deepEqual(await valueText(), [24.5, '24.5']);
    assert.equal(await page.$eval('#time', (e) => e.getAttribute('aria-valuetext')), '24.500');
    await page.focus('#time');
    for (const [key, row, now] of [['ArrowRight', 4920, '24.6'], ['ArrowUp', 4940, '24.7'], ['ArrowLeft', 4920, '24.6'],
                                   ['ArrowDown', 4900, '24.5'], ['PageUp', 5100, '25.5'], ['PageDown', 4900, '24.5'],
                                   ['End', 13999, '70.0'], ['ArrowRight', 13999, '70.0'], ['Home', 0, '0'],
                                   ['ArrowLeft', 0, '0']]) {
      await page.keyboard.press(key);
      assert.deepEqual([Math.round(await page.$eval('#time', (e) => e.value) / 0.005), await text(page, 'now'),
                        await page.$eval('#time', (e) => e.getAttribute('aria-valuetext'))], [row, now, (row * 0.005).toFixed(3)], key);
    }
    if (!FIREFOX) assert.deepEqual(await valueText(), [0, '0']);
    for (const [id, row] of [['jump-unit', 4785], ['jump-milli', 3685]]) {
      await page.focus(`#${id}`);
      await page.keyboard.press('Enter');
      assert.equal(Math.round(await page.$eval('#time', (e) => e.value) / 0.005), row, id);
    }
    const labels = (p) => p.$$eval('#separation, #strip', (es) => es.map((e) => e.getAttribute('aria-label')));
    const [separation, strip] = await labels(page);
    assert.match(separation, /of the program's table .*0\.001 at t = 18\.425 and 1 at t = 23\.925/);
    assert.match(strip, /of the program's table .*until they part by 0\.001 at t = 18\.425/);
    const far = await open(browser, onefile('?pause&dy=1e-12'));
    await explored(far);
    const [milli, unit] = native('1e-12').match(/^0\.001 at (.*), 1 at (.*)$/).slice(1);
    const [farSeparation, farStrip] = await labels(far);
    assert.ok(farSeparation.includes(`for Δy = 1e-12 against time on a logarithmic scale: it first reaches 0.001 at t = ${milli} and 1 at t = ${unit}`), farSeparation);
    assert.ok(farStrip.includes(`for Δy = 1e-12 against time: one line until they part by 0.001 at t = ${milli}`), farStrip);
  }),

  // Reduced motion starts paused; otherwise the page plays.
  'reduced-motion': () => withBrowser([], async (browser) => {
    for (const [preference, button] of [['reduce', 'Play'], ['no-preference', 'Pause']]) {
      const page = await open(browser, onefile(), {
        media: { 'prefers-reduced-motion': preference },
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
    // The words above do not push the picture off the first screen: most of it is there.
    assert.ok(layout.view.top + layout.view.height / 2 <= 740, `the view starts at ${layout.view.top}`);
    // Each label on its control's line, narrow and wide.
    for (const width of [360, 1280]) {
      await page.setViewport({ width, height: 740 });
      const lines = await page.$$eval('.controls label', (labels) => labels.map((label) => {
        const l = label.getBoundingClientRect();
        const c = document.getElementById(label.htmlFor).getBoundingClientRect();
        const middle = (l.top + l.bottom) / 2;
        return [label.htmlFor, middle >= c.top && middle <= c.bottom];
      }));
      assert.deepEqual(lines.filter(([, same]) => !same), [], `at ${width} px`);
    }
  }),

  // The first screen plays: the title, the picture, Play and the time slider
  // within it, on laptops, a large screen and a phone, unscrolled.
  'first-screen': () => withBrowser([], async (browser) => {
    for (const [width, height] of [[1280, 800], [1366, 768], [1920, 1080], [360, 740]]) {
      const page = await open(browser, onefile('?pause'), { width, height });
      await explored(page);
      const seen = await page.evaluate(() => {
        const outside = ['view-title', 'view', 'play', 'time'].concat(document.querySelector('h1')).filter((e) => {
          const r = (typeof e === 'string' ? document.getElementById(e) : e).getBoundingClientRect();
          return !(r.height > 0 && r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 && r.right <= innerWidth);
        }).map((e) => (typeof e === 'string' ? e : e.tagName));
        return { outside, scrollY, width: document.documentElement.scrollWidth,
                 view: document.getElementById('view').getBoundingClientRect().width };
      });
      assert.deepEqual([seen.outside, seen.scrollY], [[], 0], `at ${width} × ${height}: ${JSON.stringify(seen)}`);
      assert.ok(seen.width <= width && seen.view >= Math.min(300, width * 0.4), `at ${width} × ${height}: ${JSON.stringify(seen)}`);
      await page.close();
    }
  }),

  // Printed as a handout: the legend's marks print without the background
  // graphics a printer leaves out, and what the pointer does is not said.
  print: () => withBrowser([], async (browser) => {
    const page = await open(browser, onefile('?pause'));
    try {
      await page.emulateMediaType('print');
    } catch (e) {
      if (firefoxCannot(`the print media type cannot be emulated here (${e.message.split('\n')[0]})`)) return;
      throw e;
    }
    const seen = await page.evaluate(() => ({
      marks: [...document.querySelectorAll('.legend .dot, .legend .ring')].map((e) => {
        const style = getComputedStyle(e);
        return { mark: e.className, border: parseFloat(style.borderTopWidth), colour: style.borderTopColor };
      }),
      instructions: [...document.querySelectorAll('figcaption')].filter((e) => /click/i.test(e.innerText)).length,
    }));
    assert.equal(seen.marks.length, 2, JSON.stringify(seen));
    for (const { mark, border, colour } of seen.marks) {
      assert.ok(border >= 2 && !/rgba\(.*, 0\)|transparent/.test(colour), `the ${mark} would not print: ${JSON.stringify(seen)}`);
    }
    assert.equal(seen.instructions, 0, 'a caption tells the paper to click');
  }),

  // A phone held sideways: the picture within the screen, play and time on
  // screen with it, and a vertical swipe on it scrolls the page.
  'phone-sideways': () => withBrowser([], async (browser) => {
    const page = await open(browser, onefile('?pause'), {
      width: 740, height: 360, before: (p) => p.setViewport({ width: 740, height: 360, hasTouch: true, isMobile: true }),
    });
    await page.$eval('#view-title', (e) => e.scrollIntoView());
    const seen = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      const within = (r) => r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 && r.right <= innerWidth;
      return { view: box('view').toJSON(), within: ['view', 'play', 'time', 'now'].filter((id) => !within(box(id))),
               width: document.documentElement.scrollWidth, scrollY };
    });
    assert.deepEqual(seen.within, [], JSON.stringify(seen));
    assert.ok(seen.width <= 740 && seen.view.width >= 300, JSON.stringify(seen));
    const swipe = async (dx, dy) => {
      const [x, y] = [seen.view.x + seen.view.width / 2, seen.view.y + seen.view.height / 2];
      await page.touchscreen.touchStart(x, y);
      for (let k = 1; k <= 10; ++k) await page.touchscreen.touchMove(x + dx * k / 10, y + dy * k / 10);
      await page.touchscreen.touchEnd();
    };
    // Sideways it turns the picture, in place; upwards it scrolls the page.
    const before = await dotMovedFrom(page, undefined);
    await swipe(-80, 0);
    await dotMovedFrom(page, before);
    assert.equal(await page.evaluate(() => scrollY), seen.scrollY);
    if (firefoxCannot("WebDriver's touch reaches Firefox's page as events but never pans it, so a swipe cannot scroll")) return;
    await swipe(0, -150);
    await page.waitForFunction((was) => scrollY > was + 50, { timeout: WAIT }, seen.scrollY);
  }),

  // The engine traps, or its module is missing or broken: the page says so in words.
  'engine-trap': () => withBrowser([], async (browser, port) => {
    const faults = [
      [{ status: 200, contentType: 'application/wasm', body: TRAPPING_MODULE }, /^RuntimeError: unreachable/],
      [{ status: 404, contentType: 'text/plain', body: 'not found' }, /^Error: twinflux.wasm: 404/],
      [{ status: 200, contentType: 'application/wasm', body: Buffer.from('not a module') }, /^CompileError: /],
    ];
    for (const [response, words] of faults) {
      const page = await open(browser, `http://127.0.0.1:${port}/?pause`, {
        before: async (p) => {
          await p.setRequestInterception(true);
          p.on('request', (request) => (request.url().endsWith('/twinflux.wasm') ? request.respond(response)
                                                                                  : request.continue()));
        },
      });
      assert.equal(await page.$eval('#failure', (e) => e.hidden), false);
      const said = await text(page, 'failure');
      const prefix = 'The engine stopped with an error, so there is no table to show: ';
      assert.ok(said.startsWith(prefix), said);
      assert.match(said.slice(prefix.length), words);
      assert.equal(await text(page, 'status'), 'The table could not be computed here.');
      assert.equal(await text(page, 'sha256'), '');
      await assertNoTableWords(page, said);
      await page.close();
    }
  }),

  // The views move from the first rows, before the table is whole; the
  // marks, the explorer, the digest and the download wait for all of it.
  'rows-as-they-come': () => withBrowser([], (browser) => withEnginePrefix(HOLD_AFTER_FIRST_ROWS, async (port) => {
    const errors = [];
    const page = await browser.newPage();
    page.setDefaultTimeout(WAIT);
    page.on('pageerror', (e) => errors.push(e.message));
    page.errors = errors;
    await page.goto(`http://127.0.0.1:${port}/`);
    // The dot first seen with the time it was drawn at: past 0, it has moved
    // already (a starved machine's polling can miss the frames between).
    const first = await page.waitForFunction(() => {
      const dot = document.getElementById('view').dataset.dot0;
      return dot && { dot, t: Number(document.getElementById('time').value) };
    }).then((handle) => handle.jsonValue());
    if (first.t === 0) await dotMovedFrom(page, first.dot);
    // Only the first rows are here: the slider's range is theirs, and the
    // player, at their end, waits for more.
    await page.waitForFunction(() => { const s = document.getElementById('time'); return Number(s.value) === Number(s.max); });
    const early = await slider(page);
    assert.ok(early.max > 0 && early.max < 2 && !early.disabled, JSON.stringify(early));
    assert.equal(await text(page, 'play'), 'Pause');
    assert.equal(await text(page, 'status'), 'Computing the table: its rows are shown as they come…');
    assert.deepEqual([await text(page, 'mark-milli'), await text(page, 'mark-unit'), await text(page, 'sha256'),
                      await page.$eval('#download', (e) => e.getAttribute('aria-disabled'))], ['…', '…', '', 'true']);
    assert.deepEqual(await page.$$eval('#jump-milli, #jump-unit, #to-parting, #dy, #dy-apply, #cloud-toggle, #save-csv',
                                       (es) => es.map((e) => e.disabled)), [true, true, true, true, true, true, true]);
    assert.equal(await text(page, 'parting-times'), '…');
    // No words of a whole run yet: none are known.
    assert.equal(await text(page, 'watch-words'), "is written once the run's rows are whole.");
    assert.equal(await text(page, 'exponent-words'), 'The largest Lyapunov exponent for these parameters: estimating…');
    await release(page);
    await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('The table is ready'));
    await assertExactTable(page);
    assert.deepEqual([await text(page, 'mark-milli'), await text(page, 'mark-unit')], ['18.425', '23.925']);
    assert.equal((await slider(page)).max, 69.995);
    // Played on past the first rows, once the rest came.
    await page.waitForFunction((was) => Number(document.getElementById('time').value) > was + 0.1, {}, early.max);
    assert.equal(await page.$eval('#jump-milli', (e) => e.disabled), false);

    // A link's time past the first rows waits for its row, and says so.
    const later = await browser.newPage();
    later.setDefaultTimeout(WAIT);
    later.on('pageerror', (e) => errors.push(e.message));
    await later.goto(`http://127.0.0.1:${port}/?t=25&pause`);
    await dotMovedFrom(later, undefined);
    // Paused, with no more rows coming, the path behind the dot and the
    // separation's curve still follow the dot's first frame.
    await later.waitForFunction(() => ['attractor', 'separation'].every((id) => {
      const c = document.getElementById(id);
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let inked = 0;
      for (let i = 3; i < d.length; i += 4) if (d[i] > 0) ++inked;
      return inked > 500;
    }));
    const waiting = await slider(later);
    assert.ok(waiting.value === waiting.max && waiting.max < 2, JSON.stringify(waiting));
    assert.equal(await text(later, 'link-note'), 't = 25.000 is shown once the table has come so far.');
    await release(later);
    await later.waitForFunction(() => document.getElementById('status').textContent.startsWith('The table is ready'));
    assert.equal(await later.$eval('#time', (e) => e.value), '25');
    assert.equal(await text(later, 'now'), '25.0');
    assert.equal(await text(later, 'link-note'), '');
    assert.equal(await text(later, 'play'), 'Play');
    assert.match(await text(later, 'row-text'), /^25\.000000 /);
    assert.deepEqual(errors, []);
  })),

  // The program fails after some rows have been shown: the page says so,
  // stops, and shows neither marks nor digest nor download.
  'engine-fails-midway': () => withBrowser([], (browser) => withEnginePrefix(DISK_FULL_AFTER_40_BLOCKS, async (port) => {
    const page = await open(browser, `http://127.0.0.1:${port}/`);
    const said = await text(page, 'failure');
    const match = /^The engine stopped with an error after ([\d,]+) of the table's 14,000 rows \(to t = ([\d.]+)\), so the table is not whole: the views show those rows, and there is no digest and no download\. the program ended with status 1: twinflux: Twinflux\.dat: No space left on device$/.exec(said);
    assert.ok(match, said);
    const rows = Number(match[1].replace(/,/g, ''));
    assert.ok(rows > 0 && rows < 40 * 8192 / 70, said);
    assert.equal(Number(match[2]), Number(((rows - 1) * 0.005).toFixed(3)));
    assert.equal(await text(page, 'status'), 'The table could not be computed here.');
    assert.deepEqual([await text(page, 'mark-milli'), await text(page, 'mark-unit'), await text(page, 'sha256'),
                      await page.$eval('#download', (e) => e.getAttribute('aria-disabled'))], ['not known', 'not known', '', 'true']);
    // Stopped where the rows end, and not to be moved.
    await page.waitForFunction(() => document.getElementById('play').textContent === 'Play');
    const s = await slider(page);
    assert.ok(s.disabled && Math.abs(s.max - (rows - 1) * 0.005) < 1e-9, JSON.stringify(s));
    assert.deepEqual(await page.$$eval('#play, #jump-milli, #dy', (es) => es.map((e) => e.disabled)), [true, true, true]);
    assert.match(await page.$eval('#separation', (e) => e.getAttribute('aria-label')), /where the engine stopped/);
    // Words of no run but the part shown: none of a whole run, and no exponent.
    assert.equal(await text(page, 'watch-words'), 'cannot be written: the engine stopped before the run was whole.');
    assert.match(await text(page, 'exponent-words'), /cannot be estimated here: the explorer, which estimates it, starts only once the table is whole\.$/);
    assert.deepEqual(page.errors, []);
  })),

  // A module that never arrives: the page still shows its words and its views,
  // not a page held blank until a table comes.
  'engine-stalls': () => withBrowser([], async (browser, port) => {
    const page = await browser.newPage();
    await page.setRequestInterception(true);
    page.on('request', (request) => (request.url().endsWith('/twinflux.wasm') ? null : request.continue()));
    await page.goto(`http://127.0.0.1:${port}/?pause`);
    await page.waitForFunction(() => document.getElementById('view').getBoundingClientRect().height > 0 &&
                                     document.querySelector('footer').getBoundingClientRect().height > 0,
                               { timeout: WAIT });
    assert.equal(await text(page, 'status'), 'Computing the table…');
    assert.equal(await page.$eval('#download', (e) => e.getAttribute('aria-disabled')), 'true');
    // Shown, but not to be moved before there is a table.
    assert.deepEqual(await page.$$eval('#play, #time, #speed, #dy-decade, #dy, #dy-apply, #cloud-toggle',
                                       (es) => es.map((e) => e.disabled)),
                     [true, true, true, true, true, true, true]);
    // No chart marker before there is a chart (it would sit in its corner).
    assert.equal(await page.$eval('.marker', (e) => e.getBoundingClientRect().width), 0);
  }),

  // The folder's page opened from disk: words that point to the one-file page.
  'folder-from-file': () => withBrowser([], async (browser) => {
    const page = await open(browser, pathToFileURL(join(folder, 'index.html')).href);
    assert.match(await text(page, 'failure'), /^This page was opened from a file.*Open twinflux\.html/);
    assert.equal(await text(page, 'status'), 'The table could not be computed here.');
    await assertNoTableWords(page, 'folder-from-file');
  }),

  // No WebAssembly at all: words, not a blank page.
  'no-webassembly': () => withBrowser([], async (browser) => {
    for (const [missing, words] of [['WebAssembly', 'This browser has no WebAssembly, which the page needs to compute the table. ' +
                                                    'Any current Firefox, Chrome, Edge or Safari has both.'],
                                    ['Worker', 'This browser has no WebAssembly or no Web Workers, which the page needs to compute the table. ' +
                                               'Any current Firefox, Chrome, Edge or Safari has both.']]) {
      const page = await open(browser, onefile(), {
        before: (p) => p.evaluateOnNewDocument((name) => { delete window[name]; }, missing),
      });
      assert.equal(await text(page, 'failure'), words, missing);
      assert.deepEqual(await page.$$eval('#play, #time, #dy, #cloud-toggle', (es) => es.map((e) => e.disabled)),
                       [true, true, true, true], missing);
      await assertNoTableWords(page, missing);
      await page.close();
    }
  }),
};

// A run's rows as [time field, x0, y0, z0, x1, y1, z1]: the table's, as printed.
const tableRows = (bytes) => bytes.toString('latin1').split('\r\n').filter(Boolean).map((line) => line.trim().split(' ').map(Number));

// The explorer's pair for these parameters from the native twin, as stored doubles.
function pairRows(params) {
  const dir = mkdtempSync(join(tmpdir(), 'twinflux-pair-'));
  try {
    native('--params', ...params, '--doubles', '1e-6', join(dir, 'pair'));
    const b = readFileSync(join(dir, 'pair'));
    const v = new Float64Array(b.buffer.slice(b.byteOffset, b.byteOffset + b.length));
    return Array.from({ length: v.length / 7 }, (_, r) => Array.from(v.subarray(7 * r, 7 * r + 7)));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The moments as the page defines them, from the rows: the separation first
// 0.001 and 1; the dot out of its ring (drawn more than 9 px apart in the
// default view, gnuplot's view 68, 38 of the box x ±20, y ±30, z 0 to 50 in
// 92 % of 640 × 520); the two on opposite wings (|x| beyond half of
// √(β(ρ − 1)), opposite signs).
function storyOf(rows, rho, beta) {
  const [a, b] = [38 * Math.PI / 180, 68 * Math.PI / 180];
  const flat = ([x, y, z]) => {
    const [nx, ny, nz] = [x / 20, y / 30, (z - 25) / 25 * 1.1];
    return [nx * Math.cos(a) + ny * Math.sin(a), (-nx * Math.sin(a) + ny * Math.cos(a)) * Math.cos(b) + nz * Math.sin(b)];
  };
  const corners = [];
  for (const x of [-20, 20]) for (const y of [-30, 30]) for (const z of [0, 50]) corners.push(flat([x, y, z]));
  const span = (i) => Math.max(...corners.map((c) => c[i])) - Math.min(...corners.map((c) => c[i]));
  const [sx, sy] = [0.92 * 640 / span(0), 0.92 * 520 / span(1)];
  const half = Math.sqrt(beta * (rho - 1)) / 2;
  const m = { milli: NaN, unit: NaN, ring: NaN, wings: NaN, half, most: -1, mostAt: NaN };
  for (const [t, ...xyz] of rows) {
    const d = Math.max(...[0, 1, 2].map((i) => Math.abs(xyz[i + 3] - xyz[i])));
    if (d > m.most) [m.most, m.mostAt] = [d, t];
    if (Number.isNaN(m.milli) && d >= 0.001) m.milli = t;
    if (Number.isNaN(m.unit) && d >= 1) m.unit = t;
    const [p, q] = [flat(xyz.slice(0, 3)), flat(xyz.slice(3))];
    if (Number.isNaN(m.ring) && Math.hypot(sx * (q[0] - p[0]), sy * (q[1] - p[1])) > 9) m.ring = t;
    if (Number.isNaN(m.wings) && Math.min(Math.abs(xyz[0]), Math.abs(xyz[3])) > half && xyz[0] * xyz[3] < 0) m.wings = t;
  }
  return m;
}

// The largest real part of the eigenvalues of the Lorenz system's Jacobian at
// its fixed points (±√(β(ρ − 1)), ±√(β(ρ − 1)), ρ − 1): the roots of
// λ³ + (σ + β + 1) λ² + β (σ + ρ) λ + 2 σ β (ρ − 1).
function restingRate(sigma, rho, beta) {
  const [c2, c1, c0] = [sigma + beta + 1, beta * (sigma + rho), 2 * sigma * beta * (rho - 1)];
  const f = (x) => ((x + c2) * x + c1) * x + c0;
  let [lo, hi] = [-c2 - 100, 0];  // f(lo) < 0 < f(0): the real root between
  for (let k = 0; k < 200; ++k) { const mid = (lo + hi) / 2; if (f(mid) < 0) lo = mid; else hi = mid; }
  return Math.max(lo, (-c2 - lo) / 2);
}

// Waits for the explorer's results: the parting times, the law, the
// exponent's estimate, the cloud and the precision variants.
async function explored(page, { cloud = false, precision = false } = {}) {
  await page.waitForFunction((withCloud, withPrecision) => {
    const times = document.getElementById('parting-times').textContent;
    const law = document.getElementById('law-progress').textContent;
    const done = document.getElementById('cloud-progress').dataset.done === 'true';
    const variants = document.getElementById('precision-progress').textContent.startsWith('The three variants computed');
    const exponent = document.getElementById('exponent-words').dataset.kind;
    return times !== '…' && law.startsWith('All 15') && (!withCloud || done) && (!withPrecision || variants) &&
      exponent !== undefined && exponent !== 'computing';
  }, { timeout: WAIT }, cloud, precision);
}

Object.assign(cases, {
  // Δy = 10^-6: the program's pair, its table, and the same times from the explorer's doubles.
  'explore-program-pair': () => withBrowser([], async (browser) => {
    for (const dy of ['1e-6', '0.000001']) {
      const page = await open(browser, onefile(`?pause&dy=${dy}`));
      await explored(page);
      assert.equal(await text(page, 'sha256'), TABLE_SHA256);
      assert.equal(await text(page, 'mark-milli'), '18.425');
      assert.equal(await text(page, 'mark-unit'), '23.925');
      assert.equal(await text(page, 'parting-times'), '0.001 at 18.425, 1 at 23.925');
      assert.equal(await text(page, 'parting-times'), native(dy));
    }
  }),

  // Other Δy: the page's times are the native build's.
  'explore-parting-times': () => withBrowser([], async (browser, port) => {
    for (const dy of ['1e-1', '1e-3', '2.5e-8', '0.000000000777', '1e-13']) {
      const page = await open(browser, `http://127.0.0.1:${port}/?pause&dy=${dy}`);
      await explored(page);
      assert.equal(await text(page, 'parting-times'), native(dy), dy);
      assert.equal(await text(page, 'mark-unit'), native(dy).split(', 1 at ')[1], dy);
      await page.close();
    }
  }),

  // σ, ρ and β: the parting times, the law and the cloud are the native
  // build's for the same doubles; the link carries them; the program's values
  // however written give the program's pair with its table.
  'explore-parameters': () => withBrowser([], async (browser, port) => {
    // [the link's parameters, the native's --params, the link the page writes]
    const sets = [
      ['rho=35', ['10', '35', '8/3'], 'rho=35'],
      ['sigma=16&rho=45.92&beta=4', ['16', '45.92', '4'], 'sigma=16&rho=45.92&beta=4'],
      ['beta=2.5&rho=99.96', ['10', '99.96', '2.5'], 'rho=99.96&beta=2.5'],
      ['sigma=100&rho=200&beta=20', ['100', '200', '20'], 'sigma=100&rho=200&beta=20'],
    ];
    for (const [query, params, link] of sets) {
      const page = await open(browser, `http://127.0.0.1:${port}/?pause&dy=1e-9&${query}`);
      await explored(page);
      assert.equal(await text(page, 'parting-times'), native('--params', ...params, '1e-9'), query);
      assert.equal(await text(page, 'mark-unit'), native('--params', ...params, '1e-9').split(', 1 at ')[1], query);
      const share = new URL(await page.$eval('#share', (e) => e.href));
      assert.equal(share.search, `?dy=1e-9&${link}&t=0.000&pause`, query);
      assert.match(await text(page, 'dy-note'), /Not the program's parameters: the table below is still the program's\./, query);
      assert.equal(await page.$eval('#table-which', (e) => e.hidden), false, query);
      assert.equal(await text(page, 'sha256'), TABLE_SHA256, query);
      await page.close();
    }
    // The law and the cloud follow the parameters.
    const page = await open(browser, onefile('?pause&dy=1e-9&rho=35&t=30&cloud=1'));
    await explored(page, { cloud: true });
    const rows = await page.$$eval('#law tbody tr', (trs) => trs.map((tr) => Array.from(tr.cells, (c) => c.textContent)));
    rows.forEach((cells, i) => {
      assert.equal(`0.001 at ${cells[1]}, 1 at ${cells[2]}`, native('--params', '10', '35', '8/3', `1e-${i + 1}`), cells[0]);
    });
    assert.match(await text(page, 'law-params'), /^σ = 10, ρ = 35, β = 8\/3$/);
    const members = await page.$$eval('#cloud-table tbody tr', (trs) => trs.map((tr) => Array.from(tr.cells, (c) => c.textContent)));
    for (const line of native('--params', '10', '35', '8/3', '--cloud', '1e-9', '6000', '0', '128', '256').split('\n')) {
      const [k, ...xyz] = line.split(' ');
      assert.deepEqual(members[Number(k)].slice(1).map(Number), xyz.map(Number), `member ${k}`);
    }
    // Typed, then back to the program's values written otherwise: its pair and table again.
    for (const [sigma, rho, beta, times] of [['10', '28.5', '8/3', native('--params', '10', '28.5', '8/3', '1e-6')],
                                              ['1e1', '28.000', '2.6666666666666665', '0.001 at 18.425, 1 at 23.925']]) {
      await page.$$eval('#dy, #sigma, #rho, #beta', (es, v) => es.forEach((e, i) => { e.value = v[i]; }), ['1e-6', sigma, rho, beta]);
      await page.click('#dy-apply');
      await page.waitForFunction((r) => document.getElementById('dy-note').textContent.startsWith(r === '28.5' ? 'Δy = 1e-6 with' : 'Δy = 10⁻⁶ is the program'),
                                 { timeout: WAIT }, rho);
      assert.equal(await text(page, 'parting-times'), times, rho);
    }
    assert.match(await text(page, 'row-note'), /^The row at this time, as its bytes/);
    assert.equal(await page.$eval('#table-which', (e) => e.hidden), true);
    assert.equal(new URL(await page.$eval('#share', (e) => e.href)).search, '?t=30.000&cloud=1&pause');
    await assertExactTable(page);
  }),

  // For the classroom: presenting fills the screen with the picture and its
  // readouts; the views saved as PNG; the run on screen saved as CSV in the
  // table's own fields (the program's rows for its pair, the native writer's
  // for another run).
  classroom: () => withBrowser([], async (browser) => {
    // What the page hands the browser to save, kept to be read back.
    const keepSaves = (p) => p.evaluateOnNewDocument(() => {
      window.saved = [];
      HTMLAnchorElement.prototype.click = function click() { window.saved.push({ name: this.download, href: this.href }); };
    });
    const savedBytes = async (page, count) => {
      await page.waitForFunction((n) => window.saved.length >= n, { timeout: WAIT }, count);
      const { name, base64 } = await page.evaluate(async (n) => {
        const { name, href } = window.saved[n - 1];
        const bytes = new Uint8Array(await (await fetch(href)).arrayBuffer());
        let s = '';
        for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        return { name, base64: btoa(s) };
      }, count);
      return { name, bytes: Buffer.from(base64, 'base64') };
    };
    // The first line: the version and the run, one field (no separator a spreadsheet splits at), then the rows.
    const title = (run) => `# twinflux ${env.TWINFLUX_VERSION} ${run} start=(0 1 1) step=0.005\r\n`;
    const asCsv = (first, table) => Buffer.from(first + 't,x0,y0,z0,x1,y1,z1\r\n' + table.toString('latin1').replace(/ \r\n/g, '\r\n').replace(/ /g, ','), 'latin1');

    const page = await open(browser, onefile('?pause&t=24.5'), { before: keepSaves });
    await explored(page);
    // Presenting, ended by its button and by Escape.
    for (const end of ['button', 'Escape']) {
      await page.click('#present');
      const seen = await page.evaluate(() => {
        const box = (id) => document.getElementById(id).getBoundingClientRect();
        const within = (r) => r.width > 0 && r.top >= 0 && r.bottom <= innerHeight;
        return { presenting: document.documentElement.classList.contains('presenting'),
                 off: ['view', 'play', 'time', 'now', 'apart', 'present'].filter((id) => !within(box(id))),
                 header: box('status').height, view: box('view').height, height: innerHeight };
      });
      assert.deepEqual([seen.presenting, seen.off, seen.header], [true, [], 0], JSON.stringify(seen));
      assert.ok(seen.view > seen.height * 0.6, JSON.stringify(seen));
      if (end === 'button') await page.click('#present'); else await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.documentElement.classList.contains('presenting'), { timeout: WAIT });
      assert.equal(await text(page, 'present'), 'Present', end);
    }
    // The PNGs: the canvases' sizes, and the picture's blue dot where the view drew it.
    const v = env.TWINFLUX_VERSION;
    const pngs = [['save-view-png', `twinflux-${v}-attractor-dy1e-6-t24.500.png`, ['view']],
                  ['save-charts-png', `twinflux-${v}-charts-dy1e-6-t24.500.png`, ['separation', 'strip']],
                  ['save-law-png', `twinflux-${v}-law.png`, ['law-chart']]];
    for (const [n, [button, file, canvases]] of pngs.entries()) {
      await page.click(`#${button}`);
      const { name, bytes } = await savedBytes(page, n + 1);
      assert.equal(name, file);
      assert.ok(bytes.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])), file);
      const size = [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
      const expected = await page.$$eval(canvases.map((id) => `#${id}`).join(', '), (cs) => [Math.max(...cs.map((c) => c.width)), cs.reduce((h, c) => h + c.height, 0)]);
      assert.deepEqual(size, expected, file);
    }
    const dot = await page.evaluate(async () => {
      const image = await createImageBitmap(await (await fetch(window.saved[0].href)).blob());
      const c = new OffscreenCanvas(image.width, image.height).getContext('2d');
      c.drawImage(image, 0, 0);
      const view = document.getElementById('view');
      const [x, y] = view.dataset.dot0.split(',').map((v) => Math.round(Number(v) * view.width / view.clientWidth));
      return Array.from(c.getImageData(x, y, 1, 1).data);
    });
    assert.ok(dot[2] > 150 && dot[0] < 80, `the saved picture's dot: ${dot}`);
    // The CSVs: the program's rows for its pair, the native writer's for another run.
    await page.click('#save-csv');
    const program = await savedBytes(page, 4);
    assert.equal(program.name, `Twinflux-${env.TWINFLUX_VERSION}.csv`);
    const programTitle = title('Twinflux.dat dy=1e-6 y1=1.000001 sigma=10 rho=28 beta=8/3');
    assert.ok(program.bytes.equals(asCsv(programTitle, programTable())), `the CSV is not its title and the program's rows: ${program.bytes.subarray(0, 200)}`);
    assert.doesNotMatch(programTitle.trim(), /[,;\t"]/);
    assert.match(await text(page, 'save-note'), /^Saved the program's table as CSV/);
    const other = await open(browser, onefile('?pause&dy=1e-9&rho=35'), { before: keepSaves });
    await explored(other);
    await other.click('#save-csv');
    const run = await savedBytes(other, 1);
    // The pictures of another run named by it; the law by its parameters.
    for (const [n, [button, file]] of [['save-view-png', `twinflux-${v}-attractor-rho35-dy1e-9-t0.000.png`],
                                       ['save-law-png', `twinflux-${v}-law-rho35.png`]].entries()) {
      await other.click(`#${button}`);
      assert.equal((await savedBytes(other, n + 2)).name, file);
    }
    const dir = mkdtempSync(join(tmpdir(), 'twinflux-page-'));
    try {
      native('--params', '10', '35', '8/3', '--table', '1e-9', join(dir, 'run.dat'));
      assert.equal(run.name, `twinflux-${v}-rho35-dy1e-9.csv`);
      assert.ok(run.bytes.equals(asCsv(title('dy=1e-9 y1=1.000000001 sigma=10 rho=35 beta=8/3'), readFileSync(join(dir, 'run.dat')))),
                `the run's CSV is not its title and the native writer's rows: ${run.bytes.subarray(0, 200)}`);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
    assert.match(await text(other, 'save-note'), /^Saved the run for Δy = 1e-9 with σ = 10, ρ = 35, β = 8\/3 as CSV/);
    assert.deepEqual([page.errors, other.errors], [[], []]);
  }),

  // The precision variants: each one's rows bit for bit the native twin's
  // (their SHA-256), its two times the native's, for the program's
  // parameters and others; each drawn in its colour; 1/6 as the page says.
  'explore-precision': () => withBrowser([], async (browser, port) => {
    const dir = mkdtempSync(join(tmpdir(), 'twinflux-page-'));
    try {
      for (const [url, params, words, values] of [
        [onefile('?pause'), [], 'σ = 10, ρ = 28, β = 8/3', [10, 28, 8 / 3]],
        [`http://127.0.0.1:${port}/?pause&rho=35&beta=2.5`, ['--params', '10', '35', '2.5'], 'σ = 10, ρ = 35, β = 2.5', [10, 35, 2.5]]]) {
        const page = await open(browser, url);
        await explored(page, { precision: true });
        assert.equal(await text(page, 'precision-params'), words, url);
        const rows = await page.$$eval('#precision-table tbody tr', (trs) => trs.map((tr) => ({
          variant: tr.dataset.variant, sha256: tr.dataset.sha256, cells: Array.from(tr.cells, (c) => c.textContent) })));
        assert.deepEqual(rows.map((r) => r.variant), VARIANTS.map((v) => v.flag), url);
        for (const r of rows) {
          const file = join(dir, `${r.variant}.bin`);
          const times = native(...params, '--variant', r.variant, file);
          assert.equal(`0.001 at ${r.cells[1]}, 1 at ${r.cells[2]}`, times, `${url} ${r.variant}`);
          assert.equal(r.sha256, createHash('sha256').update(readFileSync(file)).digest('hex'), `${url} ${r.variant}: its rows`);
        }
        // And as the words define them, computed here in JavaScript's doubles.
        for (const [r, round] of [[rows[0], (v) => v], [rows[1], Math.fround]]) {
          assert.equal(r.sha256, createHash('sha256').update(ieeeRows(round, values)).digest('hex'), `${url} ${r.variant}: as defined`);
        }
        // Each variant's line in its colour, and the description naming its times.
        const seen = await page.evaluate((rgbs) => {
          const c = document.getElementById('precision-chart');
          const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
          const count = (rgb) => { let n = 0; for (let i = 0; i < d.length; i += 4) if (rgb.every((v, k) => Math.abs(d[i + k] - v) < 16)) ++n; return n; };
          return { ...Object.fromEntries(Object.entries(rgbs).map(([flag, rgb]) => [flag, count(rgb)])), label: c.getAttribute('aria-label') };
        }, Object.fromEntries(VARIANTS.map((v) => [v.flag, rgbOf(v.colour)])));
        assert.ok(VARIANTS.every((v) => seen[v.flag] > 300), JSON.stringify(seen));
        assert.ok(seen.label.includes(`IEEE single first differs by 0.001 at t = ${rows[1].cells[1]} and by 1 at t = ${rows[1].cells[2]}`), seen.label);
        assert.deepEqual(page.errors, [], url);
        await page.close();
      }
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
    // The step's 1/6 in each IEEE variant, the nearest to 1/6 of each format (%a).
    const hex = (text) => {
      const [, digits, exponent] = /^0x1\.([0-9a-f]*)p([-+]\d+)$/.exec(text);
      return (1 + parseInt(digits || '0', 16) / 16 ** digits.length) * 2 ** Number(exponent);
    };
    const [sixth64, sixth32] = native('--variant-constants').split(' ').map(hex);
    assert.deepEqual([sixth64, sixth32], [1 / 6, Math.fround(1 / 6)]);
  }),

  // The law: a row per decade with the native times, the current Δy highlighted.
  'explore-law': () => withBrowser([], async (browser) => {
    const page = await open(browser, onefile('?pause&dy=1e-9'));
    await explored(page);
    const rows = await page.$$eval('#law tbody tr', (trs) => trs.map((tr) => ({
      cells: Array.from(tr.cells, (c) => c.textContent), current: tr.className === 'current' })));
    assert.equal(rows.length, 15);
    rows.forEach((r, i) => {
      const dy = `1e-${i + 1}`;
      assert.equal(r.cells[0], dy);
      assert.equal(`0.001 at ${r.cells[1]}, 1 at ${r.cells[2]}`, native(dy), dy);
      assert.equal(r.current, dy === '1e-9', dy);
    });
    // The chart: its points in red and orange, the current one ringed in blue, at the column of 10^-9.
    const law = { unit: rgbOf(COLOUR.lawUnit), milli: rgbOf(COLOUR.lawMilli), ring: rgbOf(COLOUR.current), levels: rgbOf(COLOUR.levels) };
    const seen = await page.evaluate((rgb) => {
      const c = document.getElementById('law-chart');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      const near = (i, rgb) => rgb.every((v, k) => Math.abs(d[i + k] - v) < 16);
      const columns = { red: new Set(), orange: new Set(), ring: new Set() };
      for (let i = 0; i < d.length; i += 4) {
        const x = Math.floor((i / 4) % c.width / (c.width / 15));  // which fifteenth of the width
        if (near(i, rgb.unit)) columns.red.add(x);
        if (near(i, rgb.milli)) columns.orange.add(x);
        if (near(i, rgb.ring)) columns.ring.add(x);
      }
      return { red: columns.red.size, orange: columns.orange.size, ring: [...columns.ring] };
    }, law);
    assert.ok(seen.red >= 14 && seen.orange >= 12, JSON.stringify(seen));
    assert.ok(seen.ring.length >= 1 && seen.ring.every((x) => x >= 7 && x <= 9), JSON.stringify(seen));
    // Each decade's two dots where its times are, and the theory's line of slope
    // ln 10 / λ per decade through their mean, between the columns, λ the page's estimate.
    const exponent = Number(await page.$eval('#exponent-words', (e) => e.dataset.exponent));
    assert.ok(Math.abs(exponent - 0.906) < 0.05, `the estimate ${exponent}`);
    const off = await page.evaluate((times, exponent, rgb) => {
      const c = document.getElementById('law-chart');
      const dpr = c.width / c.clientWidth;
      const [left, top, w, h] = [48 * dpr, 12 * dpr, c.width - 64 * dpr, c.height - 42 * dpr];
      const x = (k) => left + w * (k - 0.5) / 15, y = (t) => top + h * (1 - t / 70);
      const d = c.getContext('2d');
      const near = (px, py, rgb, tolerance) => {
        const v = d.getImageData(Math.round(px), Math.round(py), 1, 1).data;
        return rgb.every((value, i) => Math.abs(v[i] - value) <= tolerance);
      };
      const slope = Math.LN10 / exponent;
      const offset = times.reduce((sum, [, unit], i) => sum + unit - slope * (i + 1), 0) / times.length;
      const wrong = [];
      times.forEach(([milli, unit], i) => {
        const k = i + 1;
        if (k === 9) return;  // ringed
        // (under the red one where the two times are close)
        if (y(milli) - y(unit) > 10 * dpr && !near(x(k), y(milli), rgb.milli, 16)) wrong.push(`orange ${k}`);
        if (!near(x(k), y(unit), rgb.unit, 16)) wrong.push(`red ${k}`);
        if (k < 15 && !near(x(k + 0.5), y(offset + slope * (k + 0.5)), rgb.levels, 24)) wrong.push(`line ${k + 0.5}`);
      });
      return wrong;
    }, rows.map((r) => [Number(r.cells[1]), Number(r.cells[2])]), exponent, law);
    assert.deepEqual(off, []);
  }),

  // The cloud: its members, a few of them checked against the native run, and its diameter drawn.
  'explore-cloud': () => withBrowser([], async (browser) => {
    const page = await open(browser, onefile('?dy=1e-9&t=30&cloud=1&pause'));
    await explored(page, { cloud: true });
    assert.match(await text(page, 'cloud-progress'), /^257 starts, computed in/);
    assert.equal(await text(page, 'cloud-when'), 'after 6000 steps, t = 30.000');
    const members = await page.$$eval('#cloud-table tbody tr', (trs) => trs.map((tr) => Array.from(tr.cells, (c) => c.textContent)));
    assert.equal(members.length, 257);
    for (const line of native('--cloud', '1e-9', '6000', '0', '100', '128', '256').split('\n')) {
      const [k, ...xyz] = line.split(' ');
      assert.deepEqual(members[Number(k)].slice(1).map(Number), xyz.map(Number), `member ${k}`);
    }
    const purple = await page.evaluate((rgb) => {
      const c = document.getElementById('separation');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4) if (rgb.every((v, k) => Math.abs(d[i + k] - v) < 12)) ++n;
      return n;
    }, rgbOf(COLOUR.cloud));
    assert.ok(purple > 200, `${purple} pixels of the diameter's colour`);
  }),

  // Free entry: a value is run, what cannot be a second start is refused in words.
  'explore-entry': () => withBrowser([], async (browser) => {
    const page = await open(browser, onefile('?pause'));
    await explored(page);
    const enter = async (value) => {
      await page.$eval('#dy', (e) => { e.value = ''; });
      await page.type('#dy', value);
      await page.keyboard.press('Enter');
    };
    for (const [value, words] of [['1e-17', /^1 \+ 1e-17 is 1 as a double/], ['abc', /is not a decimal number/],
                                  ['0', /must be above 0/], ['1e-999', /outside what a double holds/]]) {
      await enter(value);
      assert.match(await text(page, 'dy-note'), words, value);
      assert.equal(await page.$eval('#dy', (e) => e.getAttribute('aria-invalid')), 'true', value);
      assert.equal(await text(page, 'parting-times'), '0.001 at 18.425, 1 at 23.925', value);
    }
    await enter('3e-5');
    await page.waitForFunction(() => document.getElementById('dy-note').textContent.startsWith('Δy = 3e-5'));
    assert.equal(await text(page, 'parting-times'), native('3e-5'));
    assert.deepEqual(await page.$eval('#dy-decade', (e) => [e.value, e.getAttribute('aria-valuetext')]), ['5', '10⁻⁵']);
    assert.equal(await page.$eval('#dy', (e) => e.getAttribute('aria-invalid')), null);
    assert.equal(await text(page, 'mark-unit'), native('3e-5').split(', 1 at ')[1]);
    // A link's Δy that cannot be a start: said, and the program's pair shown.
    await page.close();
    const bad = await open(browser, onefile('?pause&dy=1e-20'));
    await explored(bad);
    assert.match(await text(bad, 'dy-note'), /^Δy = 10⁻⁶ is the program's own pair.*The link's dy=1e-20 cannot be used: 1 \+ 1e-20 is 1 as a double/);
    assert.equal(await text(bad, 'parting-times'), '0.001 at 18.425, 1 at 23.925');
  }),

  // What the link or the entry asks that cannot be shown: each said in words
  // (echoed short), the page left whole and agreeing with itself, the
  // program's pair in the views, the legend, the slider, the link and the header.
  'bad-inputs': () => withBrowser([], async (browser) => {
    const long = '9'.repeat(5000);
    const links = [
      ['dy=1e10', 'dy-note', /The link's dy=1e10 cannot be used: Δy must be at most 10/],
      ['dy=-1', 'dy-note', /The link's dy=-1 cannot be used: Δy must be above 0, not -1/],
      [`dy=${long}`, 'dy-note', /The link's dy=9{20}… \(5000 characters\) cannot be used/],
      ['t=-5', 'link-note', /^t=-5 is before the start; shown from t = 0$/, '0'],
      ['t=NaN', 'link-note', /^t=NaN is no time; shown from t = 0$/, '0'],
      ['t=1e9', 'link-note', /^t=1e9 is past the end; shown at t = 69.995$/, '69.995'],
      ['t=25abc', 'link-note', /^t=25abc is no time; shown from t = 0$/, '0'],
      ['t=25%00', 'link-note', /^t=25\uFFFD is no time; shown from t = 0$/, '0'],
      ['t=%E2%80%8B25', 'link-note', /^t=\uFFFD25 is no time; shown from t = 0$/, '0'],
      ['cloud=yes', 'link-note', /^cloud=yes is neither 1 nor 0; shown without the cloud\.$/],
      ['rho=201', 'dy-note', /The link's rho=201 cannot be used: ρ must be at most 200: beyond, the system leaves the attractor's scale/],
      ['sigma=-10', 'dy-note', /The link's sigma=-10 cannot be used: σ must be above 0, not -10\./],
      ['beta=0', 'dy-note', /The link's beta=0 cannot be used: β must be above 0\./],
      ['beta=8/4', 'dy-note', /The link's beta=8\/4 cannot be used: “8\/4” is not a decimal number for β\./],
      ['rho=1e999&sigma=x', 'dy-note', /The link's sigma=x cannot be used: “x” is not a decimal number for σ\. The link's rho=1e999 cannot be used: ρ must be at most 200/],
      [`rho=${long}`, 'dy-note', /The link's rho=9{20}… \(5000 characters\) cannot be used: ρ must be at most 200/],
      // Given twice: neither is used. A comma that could be misread, refused.
      ['rho=35&rho=40', 'dy-note', /The link gives rho 2 times \(rho=35, rho=40\), so none is used: it cannot say which is meant\./],
      ['dy=1e-9&dy=1e-9', 'dy-note', /The link gives dy 2 times \(dy=1e-9, dy=1e-9\), so none is used/],
      ['t=5&t=6', 'link-note', /^The link gives t 2 times \(t=5, t=6\), so none is used: it cannot say which is meant\.$/, '0'],
      ['rho=1,000', 'dy-note', /The link's rho=1,000 cannot be used: “1,000” is not a decimal number for ρ: a comma is read as the decimal point only where it is the only one and there is no point, as in 0,5 or 1,5e-3/],
    ];
    // [field, text typed, words]
    const typed = [
      ['dy', '1e10', /^Δy must be at most 10: .*The views still show Δy = 1e-6\.$/],
      ['dy', '-1', /^Δy must be above 0, not -1\. The views still show Δy = 1e-6\.$/],
      ['dy', long, /^9{20}… \(5000 characters\) is outside what a double holds\./],
      ['dy', `0.${'0'.repeat(5000)}1`, /^0\.0{18}… \(5003 characters\) is outside what a double holds\./],
      ['dy', 'abc', /^“abc” is not a decimal number\./],
      ['sigma', '100.5', /^σ must be at most 100: .*\. The views still show Δy = 1e-6\.$/],
      ['rho', '-28', /^ρ must be above 0, not -28\. The views still show Δy = 1e-6\.$/],
      ['rho', '1e-400', /^ρ = 1e-400 is 0 as a double; it must be above 0\./],
      ['beta', '2,500', /^“2,500” is not a decimal number for β: a comma is read as the decimal point only where/],
      ['dy', '1.000,5', /^“1\.000,5” is not a decimal number: a comma is read/],
      ['beta', '21', /^β must be at most 20: /],
      ['beta', '', /^“” is not a decimal number for β\./],
    ];
    const programsPage = async (page, what) => {
      const seen = await page.evaluate(() => ({
        width: document.documentElement.scrollWidth,
        start: document.getElementById('start-1').textContent,
        decade: document.getElementById('dy-decade').value,
        share: ['dy', 'sigma', 'rho', 'beta'].map((name) => new URL(document.getElementById('share').href).searchParams.get(name)).join(),
        legend: document.getElementById('legend-params').textContent,
        tableWhich: document.getElementById('table-which').hidden,
        status: document.getElementById('status').textContent,
        times: document.getElementById('parting-times').textContent,
        unit: document.getElementById('mark-unit').textContent,
        row: document.getElementById('row-note').textContent,
        cloud: document.getElementById('cloud-toggle').checked,
      }));
      assert.ok(seen.width <= 1280, `${what}: the page is ${seen.width} px wide`);
      assert.deepEqual([seen.start, seen.decade, seen.share, seen.legend, seen.tableWhich, seen.times, seen.unit, seen.cloud],
                       ['1.000001', '6', ',,,', '', true, '0.001 at 18.425, 1 at 23.925', '23.925', false], what);
      assert.match(seen.status, /In the program's pair, Δy = 10⁻⁶, the two first differ by 0\.001 at t = 18\.425/, what);
      assert.match(seen.row, /^The row at this time, as its bytes/, what);
      assert.equal(await text(page, 'sha256'), TABLE_SHA256, what);
    };
    for (const [query, id, words, row] of links) {
      const page = await open(browser, onefile(`?pause&${query}`));
      await explored(page);
      assert.match(await text(page, id), words, query);
      if (row) assert.equal(await page.$eval('#time', (e) => e.value), row, query);
      await programsPage(page, query);
      assert.deepEqual(page.errors, [], query);
      await page.close();
    }
    const page = await open(browser, onefile('?pause'));
    await explored(page);
    const enter = async (value, field = 'dy') => {
      // The other fields as the program has them, and the one typed into.
      await page.$$eval('#dy, #sigma, #rho, #beta', (es) => es.forEach((e, i) => { e.value = ['1e-6', '10', '28', '8/3'][i]; }));
      await page.$eval(`#${field}`, (e, v) => { e.value = v; }, value);
      await page.focus(`#${field}`);
      await page.keyboard.press('Enter');
    };
    for (const [field, value, words] of typed) {
      const what = `${field} ${value.slice(0, 30)}`;
      await enter(value, field);
      assert.match(await text(page, 'dy-note'), words, what);
      const invalid = await page.$$eval('#dy, #sigma, #rho, #beta', (es) => es.filter((e) => e.getAttribute('aria-invalid') === 'true').map((e) => e.id));
      assert.deepEqual(invalid, [field], what);
      await programsPage(page, what);
    }
    // A run asked for, then a refusal before its result: the result, when it
    // comes, is dropped, and the refusal's words stay.
    await page.$$eval('#sigma, #rho, #beta', (es) => es.forEach((e, i) => { e.value = ['10', '28', '8/3'][i]; }));
    const asked = await page.evaluate(() => {
      const input = document.getElementById('dy');
      const enterNow = (v) => { input.value = v; input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' })); };
      enterNow('1e-9');
      const words = document.getElementById('dy-note').textContent;
      enterNow('abc');
      return words;
    });
    assert.match(asked, /^Running the pair for Δy = 1e-9/);
    await page.waitForFunction(() => document.getElementById('dy-note').dataset.dropped !== undefined, { timeout: WAIT });
    assert.match(await text(page, 'dy-note'), /^“abc” is not a decimal number/);
    await programsPage(page, 'after a dropped result');
    // Another Δy shown: the header still names the program's pair and its times.
    await enter('1e-9');
    await page.waitForFunction(() => document.getElementById('dy-note').textContent.startsWith('Δy = 1e-9'), { timeout: WAIT });
    assert.equal(await text(page, 'parting-times'), native('1e-9'));
    assert.match(await text(page, 'status'), /In the program's pair, Δy = 10⁻⁶, the two first differ by 0\.001 at t = 18\.425 and by 1 at t = 23\.925/);
    assert.deepEqual(page.errors, []);
  }),

  // The state in the address: each setting a history entry (a drag of the
  // time one entry), so that a reload keeps it and Back goes back one setting.
  address: () => withBrowser([], async (browser, port) => {
    const page = await open(browser, `http://127.0.0.1:${port}/?pause`);
    await explored(page);
    const where = () => page.evaluate(() => [location.search, history.length]);
    const [, first] = await where();
    const said = (words) => page.waitForFunction((w) => document.getElementById('dy-note').textContent.startsWith(w), { timeout: WAIT }, words);
    const enter = async (field, value, words) => {
      await page.$eval(`#${field}`, (e, v) => { e.value = v; }, value);
      await page.focus(`#${field}`);
      await page.keyboard.press('Enter');
      await said(words);
    };
    // ρ and Δy entered with a decimal comma, each an entry.
    await enter('rho', '30,5', 'Δy = 1e-6 with σ = 10, ρ = 30.5, β = 8/3:');
    assert.deepEqual(await where(), ['?rho=30.5&t=0.000&pause', first + 1]);
    await enter('dy', '1,5e-3', 'Δy = 1.5e-3 with σ = 10, ρ = 30.5');
    assert.deepEqual(await where(), ['?dy=1.5e-3&rho=30.5&t=0.000&pause', first + 2]);
    // A drag of the time: one entry, replaced as it moves; then a key, another.
    await page.$eval('#time', (e) => {
      for (const v of ['1', '2', '3']) { e.value = v; e.dispatchEvent(new Event('input')); }
      e.dispatchEvent(new Event('change'));
    });
    assert.deepEqual(await where(), ['?dy=1.5e-3&rho=30.5&t=3.000&pause', first + 3]);
    await page.focus('#time');
    await page.keyboard.press('PageUp');
    assert.deepEqual(await where(), ['?dy=1.5e-3&rho=30.5&t=4.000&pause', first + 4]);
    // A reload keeps it all.
    await page.reload();
    await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('The table is ready'), { timeout: WAIT });
    await explored(page);
    await said('Δy = 1.5e-3 with σ = 10, ρ = 30.5');
    const fields = () => page.evaluate(() => ['dy', 'rho', 'time'].map((id) => document.getElementById(id).value));
    assert.deepEqual(await fields(), ['1.5e-3', '30.5', '4']);
    assert.deepEqual(await where(), ['?dy=1.5e-3&rho=30.5&t=4.000&pause', first + 4]);
    // Back, one setting at a time, to the program's own pair.
    for (const [time, dy, rho, words] of [['3', '1.5e-3', '30.5', 'Δy = 1.5e-3 with'], ['0', '1.5e-3', '30.5', 'Δy = 1.5e-3 with'],
                                          ['0', '1e-6', '30.5', 'Δy = 1e-6 with σ = 10, ρ = 30.5'], ['0', '1e-6', '28', "Δy = 10⁻⁶ is the program's own pair"]]) {
      await page.evaluate(() => history.back());
      await page.waitForFunction((t) => document.getElementById('time').value === t, { timeout: WAIT }, time);
      await said(words);
      assert.deepEqual(await fields(), [dy, rho, time], words);
    }
    assert.equal((await where())[0], '?t=0.000&pause');
    assert.deepEqual(page.errors, []);
  }),

  // Presenting: the picture and the separation with its marks, play, the time and the readouts, all
  // within the screen, side by side or stacked where it is taller; Space plays, the arrows step, Escape leaves.
  'present-mode': () => withBrowser([], async (browser) => {
    for (const [width, height] of [[1280, 800], [768, 1024]]) {
      const page = await open(browser, onefile('?pause&t=24.5'), { width, height });
      await explored(page);
      await page.click('#present');
      const seen = await page.evaluate(() => {
        const box = (id) => document.getElementById(id).getBoundingClientRect();
        const within = (r) => r.width > 0 && r.height > 0 && r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth;
        const ids = ['view', 'separation', 'jump-milli', 'jump-unit', 'play', 'time', 'now', 'apart', 'present'];
        return { off: ids.filter((id) => !within(box(id))), view: box('view').toJSON(), chart: box('separation').toJSON(),
                 heading: within(document.querySelector('h1').getBoundingClientRect()),
                 focused: document.activeElement.id, wide: innerWidth >= innerHeight };
      });
      const where = `${width} × ${height}: ${JSON.stringify(seen)}`;
      assert.deepEqual([seen.off, seen.heading, seen.focused], [[], true, 'view'], where);
      // Side by side: the chart right of the picture; stacked: below it (a browser's full screen
      // may be of another shape than the window was).
      assert.ok(seen.wide ? seen.chart.left >= seen.view.right : seen.chart.top >= seen.view.bottom, where);
      const now = () => page.evaluate(() => [document.getElementById('now').textContent, document.getElementById('play').textContent]);
      assert.deepEqual(await now(), ['24.5', 'Play']);
      await page.keyboard.press('ArrowRight');
      assert.deepEqual(await now(), ['24.6', 'Play']);
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.press('ArrowLeft');
      assert.deepEqual(await now(), ['24.4', 'Play']);
      // Off the picture, on the page itself, the keys are the same.
      await page.evaluate(() => document.activeElement.blur());
      await page.keyboard.press('ArrowRight');
      assert.deepEqual(await now(), ['24.5', 'Play']);
      await page.keyboard.press(' ');
      await page.waitForFunction(() => document.getElementById('play').textContent === 'Pause', { timeout: WAIT });
      await page.keyboard.press(' ');
      await page.waitForFunction(() => document.getElementById('play').textContent === 'Play', { timeout: WAIT });
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.documentElement.classList.contains('presenting'), { timeout: WAIT });
      assert.equal(await text(page, 'present'), 'Present');
      // Out of presenting, the arrows on the picture turn it again, and leave the time.
      await page.focus('#view');
      const before = await now();
      await page.keyboard.press('ArrowRight');
      assert.deepEqual(await now(), before);
      assert.deepEqual(page.errors, []);
    }
  }),

  // Each preset of ρ: its link opens its run, with its regime's words; the page's own estimate of
  // the exponent agrees with the regime; a typed ρ is placed too, for other σ and β by ρ_H alone.
  'rho-regimes': () => withBrowser([], async (browser, port) => {
    const page = await open(browser, `http://127.0.0.1:${port}/?pause`);
    await explored(page);
    const presets = await page.$$eval('#regimes li', (items) => items.map((li) => [li.querySelector('a').getAttribute('href'), li.textContent]));
    const kinds = { 0.5: ['settles', 'negative'], 10: ['settles', 'negative'], 14: ['settles', 'negative'], 28: ['positive'],
                    99.96: ['zero'], 160: ['zero'] };
    assert.deepEqual(presets.map(([href]) => href), Object.keys(kinds).sort((a, b) => a - b).map((rho) => `?rho=${rho}`));
    const regime = () => text(page, 'regime-words');
    for (const [href, words] of presets) {
      const rho = href.slice(5);
      await Promise.all([page.waitForNavigation({ timeout: WAIT }), page.$eval(`#regimes a[href="${href}"]`, (a) => a.click())]);
      await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('The table is ready'), { timeout: WAIT });
      await explored(page);
      const run = rho === '28' ? "Δy = 10⁻⁶ is the program's own pair" : `Δy = 1e-6 with σ = 10, ρ = ${rho}, β = 8/3:`;
      await page.waitForFunction((r) => document.getElementById('dy-note').textContent.startsWith(r), { timeout: WAIT }, run);
      // The address names only what is not the program's: ρ = 28's run is the page as it opens.
      assert.equal(await page.evaluate(() => location.search), rho === '28' ? '' : href);
      assert.equal(await page.$eval('#rho', (e) => e.value), rho);
      assert.equal(await regime(), words);
      const kind = await page.$eval('#exponent-words', (e) => e.dataset.kind);
      assert.ok(kinds[rho].includes(kind), `ρ = ${rho}: the exponent reads ${kind}, its regime ${words}`);
    }
    const enter = async (sigma, rho, lead) => {
      await page.$eval('#sigma', (e, v) => { e.value = v; }, sigma);
      await page.$eval('#rho', (e, v) => { e.value = v; }, rho);
      await page.click('#dy-apply');
      await page.waitForFunction((l) => document.getElementById('regime-words').textContent.startsWith(l), { timeout: WAIT }, lead);
      return regime();
    };
    const rhoH = (s, b) => (s * (s + b + 3) / (s - b - 1)).toFixed(2);
    assert.match(await enter('10', '24.5', 'ρ = 24.5, between 24.06 and ρ_H'), new RegExp(`ρ_H = ${rhoH(10, 8 / 3)}: the strange attractor`));
    assert.match(await enter('5', '20', 'ρ = 20 with σ = 5'), new RegExp(`= ${rhoH(5, 8 / 3)}: .* stable below it, as here.*σ = 10, β = 8/3 only`));
    assert.match(await enter('5', '45', 'ρ = 45 with σ = 5'), /unstable above it, as here/);
    assert.match(await enter('3', '45', 'ρ = 45 with σ = 3'), /σ ≤ β \+ 1, so the two fixed points .* stable for every ρ above 1/);
    assert.deepEqual(page.errors, []);
  }),

  // Reset everything, from a run with every setting changed: the page as it opens, in one entry of the history.
  'reset-everything': () => withBrowser([], async (browser, port) => {
    const seen = async (page) => {
      const state = await page.evaluate(() => ({
        search: location.search, playing: document.getElementById('play').textContent,
        fields: ['dy', 'sigma', 'rho', 'beta', 'speed', 'dy-decade'].map((id) => document.getElementById(id).value),
        cloud: document.getElementById('cloud-toggle').checked, note: document.getElementById('dy-note').textContent }));
      // The view's turn, by where the dot is drawn at t = 0, paused.
      await page.click('#play');
      await page.$eval('#time', (e) => { e.value = '0'; e.dispatchEvent(new Event('input')); });
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      return { ...state, dot: await page.$eval('#view', (e) => e.dataset.dot0) };
    };
    const fresh = await open(browser, `http://127.0.0.1:${port}/`);
    await explored(fresh);
    const expected = await seen(fresh);
    const page = await open(browser, `http://127.0.0.1:${port}/?pause&dy=1e-9&rho=35&beta=3&sigma=12&cloud=1&t=30`);
    await explored(page, { cloud: true });
    await page.select('#speed', '2');
    await page.focus('#view');
    await page.keyboard.press('ArrowRight');
    const entries = await page.evaluate(() => history.length);
    await page.click('#reset-all');
    await page.waitForFunction(() => document.getElementById('dy-note').textContent.startsWith("Δy = 10⁻⁶ is the program's own pair"),
                               { timeout: WAIT });
    assert.equal(await page.evaluate(() => history.length), entries + 1);
    const got = await seen(page);
    assert.deepEqual(got, expected);
    assert.equal(expected.search, '');
    assert.deepEqual(expected.fields, ['1e-6', '10', '28', '8/3', '1', '6']);
    // Back: the run before the reset.
    await page.evaluate(() => history.go(-2));
    await page.waitForFunction(() => document.getElementById('dy-note').textContent.startsWith('Δy = 1e-9 with σ = 12, ρ = 35, β = 3'),
                               { timeout: WAIT });
    assert.deepEqual([...fresh.errors, ...page.errors], []);
  }),

  // The link to this view follows the time while playing; #law, #precision and #sha256 scroll there.
  'link-and-fragment': () => withBrowser([], async (browser) => {
    const page = await open(browser, onefile());
    await page.waitForFunction(() => Number(document.getElementById('time').value) > 1, { timeout: WAIT });
    const seen = await page.evaluate(() => ({
      link: new URL(document.getElementById('share').href).searchParams.get('t'),
      time: document.getElementById('time').value,
      playing: document.getElementById('play').textContent,
    }));
    assert.equal(seen.playing, 'Pause');
    assert.equal(Number(seen.link), Number(seen.time), JSON.stringify(seen));
    for (const id of ['law', 'precision', 'sha256']) {
      const at = await open(browser, onefile(`?pause#${id}`), { height: 600 });
      await at.waitForFunction((target) => {
        const box = document.getElementById(target).getBoundingClientRect();
        // At its place, or as near as the page's end lets it come.
        const atEnd = scrollY > 0 && scrollY + innerHeight >= document.documentElement.scrollHeight - 1;
        return box.top >= -1 && box.bottom <= innerHeight && (box.top < 100 || atEnd);
      }, { timeout: WAIT }, id);
      await at.close();
    }
    // A fragment that is no escape at all names nothing, and throws nothing.
    for (const fragment of ['%', '%zz', '%E0%A4%A']) {
      const at = await open(browser, onefile(`?pause#${fragment}`));
      await at.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      assert.deepEqual(at.errors, [], fragment);
      await at.close();
    }
  }),

  // What the page shows for what it was asked: the row a link's time opens
  // (the nearest, and a link of the page's own opens its row again), ?cloud=0,
  // the separation's axis, the words while playing, a late result over a
  // newer Δy, and a frame after frames were held (a hidden tab) not leaping ahead.
  'words-and-values': () => withBrowser([], async (browser) => {
    const firstField = async (p) => (await text(p, 'row-text')).split(' ')[0];
    for (const [t, row] of [['24.503', '24.505000'], ['24.5024', '24.500000'], ['0.0026', '0.005000'], ['69.9', '69.900000']]) {
      const page = await open(browser, onefile(`?pause&t=${t}`));
      assert.equal(await firstField(page), row, `t=${t}`);
      // The page's own link to this view opens the same row.
      const again = await open(browser, await page.$eval('#share', (e) => e.href));
      assert.equal(await firstField(again), row, `the link of t=${t}`);
      await Promise.all([page.close(), again.close()]);
    }
    // The cloud off, without words; the separation's axis in powers of ten, 1 for 10^0.
    const labels = (p) => p.evaluateOnNewDocument(() => {
      window.labels = [];
      const fill = CanvasRenderingContext2D.prototype.fillText;
      CanvasRenderingContext2D.prototype.fillText = function (words, ...rest) {
        if (this.canvas.id === 'separation') window.labels.push(words);
        return fill.call(this, words, ...rest);
      };
    });
    const off = await open(browser, onefile('?pause&cloud=0'), { before: labels });
    await explored(off);
    assert.deepEqual(await off.evaluate(() => [document.getElementById('cloud-toggle').checked, document.getElementById('link-note').textContent,
                                               document.getElementById('cloud-states').hidden]), [false, '', true]);
    const axis = await off.evaluate(() => [...new Set(window.labels)]);
    for (const label of ['10⁻⁶', '10⁻³', '1', '10³']) assert.ok(axis.includes(label), `${label} in ${axis}`);
    assert.ok(!axis.some((l) => l.includes('⁰')), `no 10⁰ in ${axis}`);
    // A late result: 1e-9 asked, then 1e-3 before it came; 1e-9's times never show.
    await off.evaluate(() => {
      window.times = [];
      new MutationObserver(() => window.times.push(document.getElementById('parting-times').textContent))
        .observe(document.getElementById('parting-times'), { childList: true, characterData: true, subtree: true });
      const input = document.getElementById('dy');
      for (const v of ['1e-9', '1e-3']) { input.value = v; input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' })); }
    });
    await off.waitForFunction(() => document.getElementById('dy-note').textContent.startsWith('Δy = 1e-3'), { timeout: WAIT });
    assert.equal(await text(off, 'parting-times'), native('1e-3'));
    assert.ok(!(await off.evaluate(() => window.times)).includes(native('1e-9')), 'the late result of 1e-9 was shown');
    // Playing, the time's words follow.
    const playing = await open(browser, onefile('?t=10'));
    const seen = [await text(playing, 'now')];
    for (let k = 0; k < 2; ++k) {
      await playing.waitForFunction((was) => document.getElementById('now').textContent !== was, { timeout: WAIT }, seen.at(-1));
      seen.push(await text(playing, 'now'));
    }
    assert.equal(await text(playing, 'play'), 'Pause', JSON.stringify(seen));
    // Frames held for 3 s, as in a hidden tab: the next frame moves on by at most a tenth.
    const held = await open(browser, onefile('?t=10&pause'), {
      before: (p) => p.evaluateOnNewDocument(() => {
        const raf = window.requestAnimationFrame.bind(window);
        const queue = [];
        window.frames = (n) => new Promise((done) => { const next = () => (n-- > 0 ? raf(next) : done()); raf(next); });
        window.hold = (on) => { window.holding = on; if (!on) for (const f of queue.splice(0)) raf(f); };
        window.requestAnimationFrame = (f) => (window.holding ? queue.push(f) : raf(f));
      }),
    });
    await held.click('#play');
    const before = await held.evaluate(async () => {
      await window.frames(3);
      window.hold(true);
      await new Promise((done) => setTimeout(done, 3000));
      window.hold(false);
      await window.frames(2);
      document.getElementById('play').click();
      return Number(document.getElementById('time').value);
    });
    assert.ok(before >= 10 && before < 11, `after frames held for 3 s, at t = ${before}`);
  }),

  // The explorer's module missing: the table and its views stand, the explorer says why it cannot run.
  'explore-missing': () => withBrowser([], async (browser) => {
    // A copy of the folder without the explorer's module, as a host that lost it would serve.
    const copy = mkdtempSync(join(tmpdir(), 'twinflux-page-'));
    cpSync(folder, copy, { recursive: true, filter: (path) => !path.endsWith('twinflux_explore.wasm') });
    const server = await serve(copy);
    try {
      const page = await open(browser, `http://127.0.0.1:${server.port}/?pause`);
      await page.waitForFunction(() => document.getElementById('dy-note').textContent.startsWith('The explorer stopped'));
      assert.match(await text(page, 'dy-note'), /^The explorer stopped with an error: Error: .*twinflux_explore\.wasm: 404/);
      assert.equal(await text(page, 'sha256'), TABLE_SHA256);
      assert.equal(await text(page, 'mark-unit'), '23.925');
      assert.match(await text(page, 'law-progress'), /cannot be computed/);
      assert.deepEqual(await page.$$eval('#law td[colspan]', (cells) => [...new Set(cells.map((c) => c.textContent))]),
                       ['not computed']);
      assert.match(await text(page, 'precision-progress'), /the variants cannot be computed/);
      // No exponent, said so, and no guide for it.
      assert.equal(await text(page, 'exponent-words'),
                   'The largest Lyapunov exponent for these parameters cannot be estimated here: the explorer, which estimates it, could not run here.');
      assert.match(await text(page, 'guide-words'), /cannot be estimated here/);
      assert.deepEqual(await page.$$eval('#precision-table td[colspan]', (cells) => cells.map((c) => c.textContent)),
                       ['not computed', 'not computed', 'not computed']);
    } finally {
      await server.close();
      rmSync(copy, { recursive: true, force: true });
    }
  }),

  // The words of the run on screen, recomputed here from its rows (the
  // program's table, or the native twin's doubles) and from the native
  // twin's estimate of the exponent: the default, a chaotic other, a
  // periodic and a settling run.
  'words-of-the-run': () => withBrowser([], async (browser) => {
    const table = programTable();
    const sets = [
      ['', ['10', '28', '8/3'], 'positive'],
      ['&sigma=16&rho=45.92&beta=4', ['16', '45.92', '4'], 'positive'],
      ['&rho=99.96', ['10', '99.96', '8/3'], 'zero'],
      ['&rho=20', ['10', '20', '8/3'], 'settles'],
    ];
    for (const [query, params, kind] of sets) {
      const rows = query === '' ? tableRows(table) : pairRows(params);
      const [sigma, rho, beta] = params.map((p) => (p === '8/3' ? 8 / 3 : Number(p)));
      const m = storyOf(rows, rho, beta);
      const page = await open(browser, onefile(`?pause${query}`));
      await explored(page, { precision: true });
      const said = await page.evaluate(() => Object.fromEntries(['watch', 'exponent-words', 'law-words', 'law-progress',
        'precision-progress', 'status', 'guide-words', 'moments-words'].map((id) => [id, document.getElementById(id).textContent.replace(/\s+/g, ' ')])
        .concat([['caption', document.querySelector('#separation').closest('figure').querySelector('figcaption').textContent.replace(/\s+/g, ' ')]])));
      const at = (t, yes, no) => (Number.isNaN(t) ? no : `${yes} at t = ${t.toFixed(3)}`);
      for (const words of [
        Number.isNaN(m.milli) ? `never differ by 0.001 before t = 70: they are at most ${threeDigits(m.most)} apart (at t = ${m.mostAt.toFixed(3)})`
          : at(m.milli, 'first differ by 0.001'),
        ...(Number.isNaN(m.milli) ? [] : [at(m.unit, 'first differ by 1', 'do not part by 1 before t = 70')]),
        at(m.ring, `the dot leaves the ${COLOUR_NAME.trajectory1} ring`, `the dot stays inside the ${COLOUR_NAME.trajectory1} ring to t = 70`),
        at(m.wings, 'first on opposite wings', 'never on opposite wings before t = 70'),
        ...(Number.isNaN(m.unit) ? [] : [`tenfold every ${((m.unit - m.milli) / 3).toFixed(2)} units of time`]),
      ]) assert.ok(said.watch.includes(words), `${query}: "${words}" in: ${said.watch}`);
      assert.ok(said['moments-words'].includes(`x of one above ${m.half.toFixed(2)} and of the other below −${m.half.toFixed(2)}`), said['moments-words']);
      assert.ok(said['moments-words'].includes("more than the ring's 9 pixels apart"), said['moments-words']);
      assert.ok(!/t = not|0\.0 s|\b0 ms/.test(Object.values(said).join(' ')), `${query}: ${JSON.stringify(said)}`);
      const marks = Number.isNaN(m.milli) ? 'It reaches neither 0.001 nor 1 by t = 70;'
        : Number.isNaN(m.unit) ? `It first reaches 0.001 at t = ${m.milli.toFixed(3)} (a ${COLOUR_NAME.marks} dot) and does not reach 1 by t = 70;`
          : `It first reaches 0.001 at t = ${m.milli.toFixed(3)} and 1 at t = ${m.unit.toFixed(3)} (${COLOUR_NAME.marks} dots);`;
      assert.ok(said.caption.includes(marks), `${query}: "${marks}" in: ${said.caption}`);
      // The exponent: the native twin's, said to the digits its spread allows.
      const [exponent, spread, speed] = native('--params', ...params, '--lyapunov').split(' ').map(Number);
      const shown = await page.$eval('#exponent-words', (e) => [e.dataset.kind, Number(e.dataset.exponent)]);
      assert.deepEqual(shown[0], kind, query);
      assert.ok(Math.abs(shown[1] - exponent) < 1e-9, `${query}: ${shown[1]} against ${exponent}`);
      const [, value, plusMinus] = said['exponent-words'].match(/λ = (−?[\d.]+) ± ([\d.]+) per unit of time, estimated here in (?:\d+ ms|\d+\.\d s) by Benettin's method/);
      const places = (plusMinus.split('.')[1] ?? '').length;
      assert.ok(Math.abs(Number(value.replace('−', '-')) - exponent) <= 0.5 * 10 ** -places + 1e-12, `${query}: ${value}`);
      assert.ok(Number(plusMinus) >= 2 * spread && Number(plusMinus) <= 2 * 2 * spread + 10 ** -places, `${query}: ± ${plusMinus}, spread ${spread}`);
      if (kind === 'positive') {
        assert.ok(exponent - Number(plusMinus) > 0, query);
        assert.ok(said['law-words'].includes(`ln 10 / λ ≈ ${(Math.LN10 / exponent).toFixed(2)}`), `${query}: ${said['law-words']}`);
        assert.ok(said['guide-words'].includes(`e^(${value} t)`), query);
        // The law's own slope: the least-squares line through its times of 1.
        const law = (await page.$$eval('#law tbody tr', (trs) => trs.map((tr) => Number(tr.cells[2]?.textContent))))
          .map((t, i) => [i + 1, t]).filter(([, t]) => Number.isFinite(t));
        const mean = (f) => law.reduce((a, p) => a + f(p), 0) / law.length;
        const [mk, mt] = [mean(([k]) => k), mean(([, t]) => t)];
        const slope = mean(([k, t]) => (k - mk) * (t - mt)) / mean(([k]) => (k - mk) ** 2);
        assert.ok(said['law-words'].includes(`The points of 1 gain ${slope.toFixed(2)} units a decade, fitted over the ${law.length} decades`), `${query}: ${said['law-words']}`);
      } else {
        assert.match(said['law-words'], /not clearly positive/, query);
        assert.match(said['guide-words'], /no exponential guide/, query);
      }
      if (query === '') {
        assert.ok(Math.abs(exponent - 0.9056) < Number(plusMinus), `the default's ${exponent}`);
        assert.match(said['exponent-words'], /\(0\.906 in the literature\)/);
      }
      // Periodic: 0 within the estimate; settling: the rate at which the motion
      // spirals into its fixed point, the largest real part of the Jacobian's
      // eigenvalues there.
      if (kind === 'zero') assert.ok(Math.abs(exponent) < Number(plusMinus), `${query}: ${exponent}`);
      if (kind === 'settles') {
        assert.ok(speed < 1e-6, `${query}: speed ${speed}`);
        assert.ok(Math.abs(exponent - restingRate(sigma, rho, beta)) < Number(plusMinus), `${query}: ${exponent} against ${restingRate(sigma, rho, beta)}`);
      }
      // The guide in green only where the exponent is positive.
      const green = await page.evaluate((rgb) => {
        const c = document.getElementById('separation');
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4) if (rgb.every((v, k) => Math.abs(d[i + k] - v) < 12)) ++n;
        return n;
      }, rgbOf(COLOUR.guide));
      assert.ok(kind === 'positive' ? green > 50 : green === 0, `${query}: ${green} green pixels`);
      await page.close();
    }
    // Another run asked for: until it is shown, the words are the run's on
    // screen, and its estimate is never said of the other's parameters.
    const page = await open(browser, onefile('?pause'));
    await explored(page);
    await page.evaluate(() => {
      window.seen = [];
      const note = () => window.seen.push([document.getElementById('system-params').textContent,
                                           document.getElementById('watch-words').textContent,
                                           document.getElementById('exponent-words').textContent]);
      new MutationObserver(note).observe(document.querySelector('main').parentElement, { childList: true, characterData: true, subtree: true });
      const rho = document.getElementById('rho');
      rho.value = '20';
      rho.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
    });
    await page.waitForFunction(() => document.getElementById('exponent-words').dataset.kind === 'settles', { timeout: WAIT });
    const seen = await page.evaluate(() => window.seen);
    assert.ok(seen.length > 0);
    for (const [params, watch, exponent] of seen) {
      const rho = params.match(/ρ = (\S+),/)[1];
      assert.ok(watch.startsWith('is written') || watch.includes(`ρ = ${rho},`), `${params} | ${watch}`);
      assert.ok(!exponent.includes('λ = 0.91') || rho === '28', `${params} | ${exponent}`);
      assert.ok(!exponent.includes('λ = −0.155') || rho === '20', `${params} | ${exponent}`);
    }
    assert.ok(seen.some(([params]) => params.includes('ρ = 20')) && seen.some(([params]) => params.includes('ρ = 28')), JSON.stringify(seen.map(([p]) => p)));
  }),

  // A link opens the state it names; the page's own link names that state.
  'explore-link': () => withBrowser([], async (browser, port) => {
    const page = await open(browser, `http://127.0.0.1:${port}/?dy=1e-9&t=30&cloud=1`);
    await explored(page);
    assert.equal(await page.$eval('#dy', (e) => e.value), '1e-9');
    assert.deepEqual(await page.$eval('#dy-decade', (e) => [e.value, e.getAttribute('aria-valuetext')]), ['9', '10⁻⁹']);
    assert.equal(await page.$eval('#cloud-toggle', (e) => e.checked), true);
    assert.equal(await text(page, 'parting-times'), native('1e-9'));
    await page.click('#play');  // pause
    const shared = await page.$eval('#share', (e) => e.href);
    const again = await open(browser, shared);
    await explored(again);
    assert.equal(await again.$eval('#dy', (e) => e.value), '1e-9');
    assert.equal(await again.$eval('#cloud-toggle', (e) => e.checked), true);
    assert.equal(await text(again, 'play'), 'Play');
    assert.equal(await again.$eval('#time', (e) => e.value), await page.$eval('#time', (e) => e.value));
  }),
});

if (!cases[name]) {
  console.error(`no case ${name}; the cases: ${Object.keys(cases).join(', ')}`);
  exit(2);
}
await cases[name]();
console.log(`${name}: passed`);
