// The controls at their ends and edges: the time's keys at the first and the
// last row, the time slider at every position a drag can give it, the cloud's
// table at the time shown, the decade slider's words while it moves, and the
// words that describe a run whose engine stopped midway.
import assert from 'node:assert/strict';
import { DISK_FULL_AFTER_40_BLOCKS, withEnginePrefix } from './held_engine.mjs';
import { explored, onefile, open, run, text, withBrowser } from './harness.mjs';

const STEP = 0.005;
const LAST = 13999;
const timeText = (row) => String(Number((row * STEP).toFixed(3)));

// Shows a row as a drag of the time slider does: its value, then input.
const showRow = (page, row) => page.$eval('#time', (e, v) => { e.value = v; e.dispatchEvent(new Event('input', { bubbles: true })); }, timeText(row));

// What the views show of the row: the slider's value and words, the readouts, the row, the dot.
const shownRow = (page) => page.evaluate(() => {
  const $ = (id) => document.getElementById(id);
  return { time: $('time').value, valuetext: $('time').getAttribute('aria-valuetext'), now: $('now').textContent,
           apart: $('apart').textContent, row: $('row-text').textContent, dot: $('view').dataset.dot0 };
});

await run({
  // At the first and the last row each key that moves the time stays there:
  // the slider's keys, and presenting's arrows on the picture and on the page.
  'time-at-its-ends': () => withBrowser([], async (browser) => {
    const page = await open(browser, onefile('?pause'));
    const focus = {
      slider: () => page.focus('#time'),
      'presenting, the picture': () => page.focus('#view'),
      'presenting, the page': () => page.evaluate(() => document.activeElement.blur()),
    };
    // [where the keys go, the row shown first, the keys pressed there]
    const cases = [
      ['slider', LAST, ['ArrowRight', 'ArrowUp', 'PageUp']], ['slider', 0, ['ArrowLeft', 'ArrowDown', 'PageDown']],
      ['presenting, the picture', LAST, ['ArrowRight']], ['presenting, the picture', 0, ['ArrowLeft']],
      ['presenting, the page', LAST, ['ArrowRight']], ['presenting, the page', 0, ['ArrowLeft']],
    ];
    for (const [where, row, keys] of cases) {
      const presenting = where.startsWith('presenting');
      if (presenting !== await page.evaluate(() => document.documentElement.classList.contains('presenting'))) await page.click('#present');
      await showRow(page, row);
      const before = await shownRow(page);
      assert.equal(before.time, timeText(row), where);
      for (const key of keys) {
        await focus[where]();
        await page.keyboard.press(key);
        // The same row, and the dot drawn (where, the layout of presenting may still be settling).
        const after = await shownRow(page);
        assert.match(after.dot, /^[\d.]+,[\d.]+$/, `${where}: ${key} at row ${row}`);
        assert.deepEqual({ ...after, dot: '' }, { ...before, dot: '' }, `${where}: ${key} at row ${row}`);
        assert.deepEqual(page.errors, [], `${where}: ${key} at row ${row}`);
      }
    }
    assert.deepEqual(page.errors, []);

    // Every position a drag can give the slider shows its own row, not the one before or after.
    await page.click('#present');
    const wrong = await page.evaluate((step, last) => {
      const slider = document.getElementById('time');
      const off = [];
      for (let row = 0; row <= last; row += row < 200 || row > last - 200 ? 1 : 29) {
        const value = String(Number((row * step).toFixed(3)));
        slider.value = value;
        slider.dispatchEvent(new Event('input', { bubbles: true }));
        if (slider.value !== value || slider.getAttribute('aria-valuetext') !== (row * step).toFixed(3)) off.push(`${value} → ${slider.value}`);
      }
      return off;
    }, STEP, LAST);
    assert.deepEqual(wrong.slice(0, 10), [], `${wrong.length} positions showed another row`);
    // And dragged by the pointer: the row of the value the browser gives it.
    const box = await page.$eval('#time', (e) => { const r = e.getBoundingClientRect(); return { x: r.left, y: r.top + r.height / 2, w: r.width }; });
    await page.evaluate(() => {
      window.dragged = [];
      document.addEventListener('input', (e) => { if (e.target.id === 'time') window.dragged.push([e.target.value]); }, true);
      document.getElementById('time').addEventListener('input', () => { window.dragged.at(-1).push(document.getElementById('time').value); });
    });
    await page.mouse.move(box.x + 2, box.y);
    await page.mouse.down();
    for (let k = 1; k <= 60; ++k) await page.mouse.move(box.x + box.w * ((k * 0.618034) % 1), box.y);
    await page.mouse.up();
    const dragged = await page.evaluate(() => window.dragged);
    assert.ok(new Set(dragged.map(([asked]) => asked)).size > 30, JSON.stringify(dragged));
    assert.deepEqual(dragged.filter(([asked, shown]) => asked !== shown), [], 'dragged to, shown');
    assert.deepEqual(page.errors, []);
  }),

  // The cloud's table: the members' state stored nearest the row shown, the
  // state one step past the row's time (as the row holds); its middle member
  // starts where the pair's first trajectory does, and stays with it.
  'cloud-table-time': () => withBrowser([], async (browser) => {
    const page = await open(browser, onefile('?dy=1e-9&t=30&cloud=1&pause'));
    await explored(page, { cloud: true });
    const stored = async () => {
      const when = await text(page, 'cloud-when');
      const [, steps] = /^after (\d+) steps, t = /.exec(when) ?? [];
      const middle = await page.$eval('#cloud-table tbody tr:nth-child(129)', (tr) => Array.from(tr.cells, (c) => c.textContent));
      return { steps: Number(steps), when, middle };
    };
    for (const row of [5989, 5990, 5993, 5994, 5995, 5996, 5998, 5999, 6000, 6003, 6004, LAST - 1, LAST, 0, 1, 4, 5]) {
      await showRow(page, row);
      const { steps, when, middle } = await stored();
      assert.ok(Math.abs(steps - (row + 1)) <= 5, `row ${row} (${row + 1} steps): ${when}`);
      if (steps === 0) continue;  // the starts themselves: no row of the table holds them
      await showRow(page, steps - 1);
      const fields = (await text(page, 'row-text')).split(' ');
      assert.equal(middle[0], '128');
      assert.deepEqual(middle.slice(1), fields.slice(1, 4), `row ${row}: the middle member after ${steps} steps, the pair's row ${steps - 1}`);
    }
    assert.deepEqual(page.errors, []);
  }),

  // The decade slider while it is dragged: its words and the entry follow
  // it; let go, its Δy is run.
  'decade-slider-voice': () => withBrowser([], async (browser) => {
    const page = await open(browser, onefile('?pause'));
    await explored(page);
    const exponents = '⁰¹²³⁴⁵⁶⁷⁸⁹';
    const decade = (k) => `10⁻${String(k).split('').map((d) => exponents[d]).join('')}`;
    const box = await page.$eval('#dy-decade', (e) => { e.scrollIntoView({ block: 'center' }); const r = e.getBoundingClientRect(); return { x: r.left, y: r.top + r.height / 2, w: r.width }; });
    const said = () => page.$eval('#dy-decade', (e) => [e.value, e.getAttribute('aria-valuetext'), document.getElementById('dy').value]);
    const thumb = Number((await said())[0]);
    const at = (k) => box.x + 8 + (box.w - 16) * (k - 1) / 14;  // the thumb's middle at value k
    await page.mouse.move(at(thumb), box.y);
    await page.mouse.down();
    const seen = new Set();
    for (const k of [9, 12, 15, 14, 3, 1, 10]) {
      await page.mouse.move(at(k), box.y, { steps: 4 });
      const [value, words, entry] = await said();
      seen.add(value);
      assert.deepEqual([words, entry], [decade(value), `1e-${value}`], `dragged to ${value}`);
      assert.equal(await text(page, 'parting-times'), '0.001 at 18.425, 1 at 23.925', 'nothing run while dragged');
    }
    assert.ok(seen.size >= 5, [...seen].join(' '));
    await page.mouse.up();
    const [value] = await said();
    await page.waitForFunction((v) => document.getElementById('dy-note').textContent.startsWith(`Δy = 1e-${v}`), {}, value);
    assert.deepEqual(await said(), [value, decade(value), `1e-${value}`]);
    assert.deepEqual(page.errors, []);
  }),

  // The engine stopped midway: no word on the page or in its descriptions
  // says how the run ends, what it never does, or when it first does.
  'failed-midway-words': () => withBrowser([], (browser) => withEnginePrefix(DISK_FULL_AFTER_40_BLOCKS, async (port) => {
    const page = await open(browser, `http://127.0.0.1:${port}/`);
    assert.match(await text(page, 'failure'), /^The engine stopped with an error after/);
    // The words that describe the run on screen: the marks' sentence, what to
    // watch, the readouts, the parting times, the exponent, the charts' descriptions.
    const said = await page.evaluate(() => [
      ...['marks-lead', 'watch-words', 'moments-words', 'apart', 'parting-times', 'exponent-words', 'guide-words']
        .map((id) => document.getElementById(id)).map((e) => [e.id, (e.id === 'marks-lead' ? e.parentElement : e).textContent]),
      ...Array.from(document.querySelectorAll('[aria-label], [aria-valuetext]'),
                    (e) => [e.id, ['aria-label', 'aria-valuetext'].map((a) => e.getAttribute(a) ?? '').join(' ')])]);
    const claims = /neither|never|does not|do not|not within|nor\b|first reaches 0\.001 at t = \d|first differ|part by/;
    assert.deepEqual(said.filter(([, words]) => claims.test(words)).map(([id, words]) => `${id}: ${words.match(claims)[0]}`), []);
    assert.deepEqual(page.errors, []);
    await page.close();  // before its folder is served no more
  })),
});
