// The explorer: other Δy and parameters, the law, the cloud and the
// precision variants, each against the native twin.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  assertExactTable, explored, ieeeRows, native, onefile, open, run, TABLE_SHA256,
  text, WAIT, withBrowser,
} from './harness.mjs';
import { COLOUR, VARIANTS } from '../../web/shared/roles.js';
import { rgbOf } from './looks.mjs';

await run({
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
});
