// How the page opens, and what it says when it cannot: from file:// and
// over http, the rows as they come, the engine trapping, failing midway,
// stalling or missing, no WebAssembly, the explorer's module missing.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { env } from 'node:process';
import { pathToFileURL } from 'node:url';
import {
  assertExactTable, dotMovedFrom, folder, onefile, open, run, serve, TABLE_SHA256,
  text, WAIT, withBrowser,
} from './harness.mjs';
import { DISK_FULL_AFTER_40_BLOCKS, HOLD_AFTER_FIRST_ROWS, release, withEnginePrefix } from './held_engine.mjs';

// A module that traps at once, served in place of the program's.
const TRAPPING_MODULE = Buffer.from([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,
  0x01, 0x04, 0x01, 0x60, 0x00, 0x00,                    // type: () -> ()
  0x03, 0x02, 0x01, 0x00,                                // one function
  0x05, 0x03, 0x01, 0x00, 0x01,                          // one page of memory
  0x07, 0x13, 0x02, 0x06, ...Buffer.from('memory'), 0x02, 0x00, 0x06, ...Buffer.from('_start'), 0x00, 0x00,
  0x0a, 0x05, 0x01, 0x03, 0x00, 0x00, 0x0b,              // _start: unreachable
]);

// Where no row came, no words on screen describe a table, a run or its views.
const TABLE_WORDS = [/the views show/, /program's own pair/, /estimat/, /SHA-256/, /The row at this time/, /first reaches/,
                     /part by/, /Lyapunov/, /What to watch/, /Download Twinflux\.dat/, /computes the whole table/];
async function assertNoTableWords(page, what) {
  const shown = await page.evaluate(() => document.body.innerText);
  assert.deepEqual(TABLE_WORDS.filter((words) => words.test(shown)).map(String), [], `${what}: ${shown}`);
  assert.match(shown, /The table could not be computed here\./, what);
}

const slider = (page) => page.$eval('#time', (e) => ({ value: Number(e.value), max: Number(e.max), disabled: e.disabled }));

await run({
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
});
