// The address and the links: what a link asks (also what cannot be shown),
// the history of settings, Reset everything, the fragments.
import assert from 'node:assert/strict';
import {
  explored, native, onefile, open, run, TABLE_SHA256, text, WAIT,
  withBrowser,
} from './harness.mjs';

await run({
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
});
