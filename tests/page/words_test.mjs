// The page's words: the marks, what it says it computes, and the words of
// the run on screen, recomputed from its rows.
import assert from 'node:assert/strict';
import {
  explored, native, onefile, open, pairRows, programTable, run, tableRows,
  text, WAIT, withBrowser,
} from './harness.mjs';
import { threeDigits } from '../../web/page/numbers.js';
import { COLOUR, COLOUR_NAME } from '../../web/shared/roles.js';
import { rgbOf } from './looks.mjs';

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

await run({
  // The times where the separation first reaches 0.001 and 1, found from the table.
  marks: () => withBrowser([], async (browser) => {
    const page = await open(browser, onefile('?pause'));
    assert.equal(await text(page, 'mark-milli'), '18.425');
    assert.equal(await text(page, 'mark-unit'), '23.925');
    assert.match(await text(page, 'status'), /0\.001 at t = 18\.425 and by 1 at t = 23\.925/);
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
});
