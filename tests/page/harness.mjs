// The harness of the page's tests in the real browser: Debian's chromium or
// firefox-esr, headless, driven through puppeteer-core. Each subject's file
// (tests/page/*_test.mjs that import this) runs one of its cases:
//   node <subject>_test.mjs [--browser=firefox] <case> <page folder> <program.wasm> <wasi-run.mjs> <table's SHA-256> [twinflux_parting_times]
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
import { env, exit } from 'node:process';
import { pathToFileURL } from 'node:url';
import { answers, browserName, executable, FIREFOX, launchBrowser, packageName, plainArgs } from './browsers.mjs';
import { serve } from './serve.mjs';
import { programTable as tableOfProgram } from './program_table.mjs';

export { FIREFOX, firefoxCannot } from './browsers.mjs';
export { serve } from './serve.mjs';

const SKIP = 77;
// How long any wait for the browser may take: generous, for a loaded machine.
export const WAIT = 60000;
const [name, pageArg, programArg, runnerArg, TABLE_SHA256, toolArg] = plainArgs.slice(2);
// The cases that are about the page opened from file://.
const fromFile = name === 'open-file';
const [program, runner] = [resolve(programArg), resolve(runnerArg)];
// The explorer computed natively, with the same arithmetic (tests/page/parting_times.cpp).
export const native = (...args) => execFileSync(resolve(toolArg), args, { encoding: 'utf8' }).trim();
export const folder = resolve(pageArg);
export { TABLE_SHA256 };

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

export const programTable = () => tableOfProgram(runner, program);

// The double and the single variant from (0, 1, 1) as the page's words
// define them, in JavaScript's own IEEE double arithmetic, each operation
// rounded by round (none for double, Math.fround for single): 14000 rows of
// x, y, z as little-endian doubles.
export function ieeeRows(round, [sigma, rho, beta]) {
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
// the case `open-file` still opens the one file from disk in both browsers,
// the build's and, run on docs/, the published copy.
let onefileServer = null;
export const onefile = (query = '') => (onefileServer ? `http://127.0.0.1:${onefileServer.port}/`
                                                : pathToFileURL(join(folder, 'twinflux.html')).href) + query;

// Runs body(browser, port) with the page's folder served on port when body
// takes it (a case that opens the one-file page holds no port). `options`:
// { loopback: a host name that resolves to 127.0.0.1 }.
export async function withBrowser(options, body) {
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
export async function open(browser, url, { width = 1280, height = 800, before, media } = {}) {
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

export const text = (page, id) => page.$eval(`#${id}`, (e) => e.textContent);

// Where the blue dot was drawn, once a frame has drawn it somewhere other than at `unlike`.
export const dotMovedFrom = (page, unlike) => page.waitForFunction(
  (was) => { const d = document.getElementById('view').dataset.dot0; return d && d !== was && d; },
  { timeout: WAIT }, unlike).then((handle) => handle.jsonValue());

export async function downloadBytes(page) {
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

export async function assertExactTable(page) {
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

// A run's rows as [time field, x0, y0, z0, x1, y1, z1]: the table's, as printed.
export const tableRows = (bytes) => bytes.toString('latin1').split('\r\n').filter(Boolean).map((line) => line.trim().split(' ').map(Number));

// The explorer's pair for these parameters (and Δy) from the native twin, as stored doubles.
export function pairRows(params, dy = '1e-6') {
  const dir = mkdtempSync(join(tmpdir(), 'twinflux-pair-'));
  try {
    native('--params', ...params, '--doubles', dy, join(dir, 'pair'));
    const b = readFileSync(join(dir, 'pair'));
    const v = new Float64Array(b.buffer.slice(b.byteOffset, b.byteOffset + b.length));
    return Array.from({ length: v.length / 7 }, (_, r) => Array.from(v.subarray(7 * r, 7 * r + 7)));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// How the precision view's words begin once its variants are in, as the
// page's words write them for the records' count: "The three variants
// computed in ", up to the time they took.
export async function variantsDone() {
  const [{ words }, { duration }] = [await pageModule('page/words.js'), await pageModule('page/numbers.js')];
  const said = words.precisionDone(0);
  return said.slice(0, said.indexOf(duration(0)));
}

// Waits for the explorer's results: the parting times, the law, the
// exponent's estimate, the cloud and the precision variants.
export async function explored(page, { cloud = false, precision = false } = {}) {
  await page.waitForFunction((withCloud, withPrecision, variantsWords) => {
    const times = document.getElementById('parting-times').textContent;
    const law = document.getElementById('law-progress').textContent;
    const done = document.getElementById('cloud-progress').dataset.done === 'true';
    const variants = document.getElementById('precision-progress').textContent.startsWith(variantsWords);
    const exponent = document.getElementById('exponent-words').dataset.kind;
    return times !== '…' && law.startsWith('All 15') && (!withCloud || done) && (!withPrecision || variants) &&
      exponent !== undefined && exponent !== 'computing';
  }, { timeout: WAIT }, cloud, precision, precision ? await variantsDone() : null);
}

// What the page hands the browser to save ({ name, href }), kept in
// window.saved to be read back: an open's `before`.
export const keepSaves = (p) => p.evaluateOnNewDocument(() => {
  window.saved = [];
  HTMLAnchorElement.prototype.click = function click() { window.saved.push({ name: this.download, href: this.href }); };
});

// The page's modules as the build filled them in, beside the page's folder:
// the tests map a run's data to a canvas's pixels through the page's own
// frames (draw/frame.js, the view's projection), judging what is drawn there.
export const pageModule = (path) => import(pathToFileURL(join(folder, '..', 'page-modules', path)).href);

// The colours of drawn things by their roles, from looks.mjs.
export { colour, isRole } from './looks.mjs';

// A canvas's pixels as the page holds them, or an image the page saved (its
// blob: or data: address) decoded there: { width, height, cssWidth, data: RGBA bytes }.
export async function canvasImage(page, id) {
  return imageOf(await page.evaluate((canvasId) => {
    const c = document.getElementById(canvasId);
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode(...d.subarray(i, i + 0x8000));
    return { width: c.width, height: c.height, cssWidth: c.clientWidth, base64: btoa(s) };
  }, id));
}
export async function savedImage(page, href) {
  return imageOf(await page.evaluate(async (address) => {
    const image = await createImageBitmap(await (await fetch(address)).blob());
    const c = new OffscreenCanvas(image.width, image.height).getContext('2d');
    c.drawImage(image, 0, 0);
    const d = c.getImageData(0, 0, image.width, image.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode(...d.subarray(i, i + 0x8000));
    return { width: image.width, height: image.height, cssWidth: image.width, base64: btoa(s) };
  }, href));
}
const imageOf = ({ base64, ...size }) => ({ ...size, data: Buffer.from(base64, 'base64') });

// The pixel that holds the point (x, y), in device pixels, as [r, g, b, a]; outside the image, clear.
export function pixel(image, x, y) {
  const [px, py] = [Math.floor(x), Math.floor(y)];
  if (px < 0 || py < 0 || px >= image.width || py >= image.height) return [0, 0, 0, 0];
  const i = 4 * (py * image.width + px);
  return Array.from(image.data.subarray(i, i + 4));
}
// Whether a pixel is opaque and within tolerance of rgb.
export const isColour = (rgb, tolerance = 16) => (p) => p[3] > 200 && rgb.every((v, k) => Math.abs(p[k] - v) <= tolerance);
// Whether a pixel within radius of (x, y) passes test.
export function anyNear(image, x, y, radius, test) {
  for (let dy = -radius; dy <= radius; ++dy) {
    for (let dx = -radius; dx <= radius; ++dx) if (test(pixel(image, x + dx, y + dy))) return true;
  }
  return false;
}

// Where the separation chart draws for a run ({ exact, dy }: the explorer's
// doubles for Δy, or the program's printed table): x(t), y(d) (a d below the
// chart's floor on the floor) and the decades' heights level(e), in the
// device pixels of image.
export async function separationPlace(image, run = { exact: false, dy: 1e-6 }) {
  const { chartFrame } = await pageModule('draw/frame.js');
  const { SEPARATION_MARGINS, separationScale } = await pageModule('draw/charts.js');
  const f = chartFrame({ width: image.width, height: image.height, clientWidth: image.cssWidth }, SEPARATION_MARGINS);
  const scale = separationScale(run);
  return { frame: f, scale, x: f.x, y: (d) => scale.y(f, Math.max(Math.log10(d), scale.floor)), level: (e) => scale.y(f, e) };
}

// Where the 3D view draws (x, y, z) in the view of angles, in the device pixels of image.
export async function viewPlace(image, angles) {
  const { placeOnCanvas } = await pageModule('draw/attractor.js');
  return placeOnCanvas(image, angles);
}

// Runs the case the command line names, of the subject's cases.
export async function run(cases) {
  if (!cases[name]) {
    console.error(`no case ${name}; the cases: ${Object.keys(cases).join(', ')}`);
    exit(2);
  }
  await cases[name]();
  console.log(`${name}: passed`);
}
