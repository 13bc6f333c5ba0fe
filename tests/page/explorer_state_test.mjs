// The explorer's state: each change of Δy and the parameters, from each
// control, followed through every view (the legend, the fields, the parting
// times, the law, the precision variants, the exponent, the link), each view
// against the native twin; entries refused or overflowing leave the fields
// and the next entry as they were.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { withPrefixed } from './held_engine.mjs';
import { explored, native, open, run, text, variantsDone, WAIT, withBrowser } from './harness.mjs';
import { VARIANTS } from '../../web/shared/roles.js';

const PROGRAM = { dy: '1e-6', sigma: '10', rho: '28', beta: '8/3' };
// A run: its Δy and parameters as typed (cloud: false, shown without the cloud).
const isProgram = (r) => ['sigma', 'rho', 'beta'].every((k) => r[k] === PROGRAM[k]);
const paramsText = (r) => `σ = ${r.sigma}, ρ = ${r.rho}, β = ${r.beta}`;
// The words the Δy's note begins with once the run is shown.
const shownWords = (r) => (isProgram(r) && r.dy === '1e-6' ? "Δy = 10⁻⁶ is the program's own pair"
  : `Δy = ${r.dy}${isProgram(r) ? '' : ` with ${paramsText(r)}`}:`);

// Every view of the run on screen, as the page shows it.
const views = (page) => page.evaluate(() => {
  const $ = (id) => document.getElementById(id);
  const rows = (id) => Array.from($(id).tBodies[0].rows, (tr) => Array.from(tr.cells, (c) => c.textContent));
  const share = new URL($('share').href).searchParams;
  return {
    fields: ['dy', 'sigma', 'rho', 'beta'].map((id) => $(id).value), decade: $('dy-decade').value,
    legend: $('legend-params').textContent, system: $('system-params').textContent, law: $('law-params').textContent,
    precision: $('precision-params').textContent, regime: $('regime-words').textContent.match(/^ρ = [^,: ]+(?: with σ = [^,]+, β = [^,:]+)?/)?.[0],
    times: $('parting-times').textContent, mark: $('mark-unit').textContent,
    lawRows: rows('law'), lawCurrent: Array.from($('law').tBodies[0].rows).findIndex((tr) => tr.className === 'current'),
    variants: rows('precision-table').map((cells) => cells.slice(1)),
    variantDigests: Array.from($('precision-table').tBodies[0].rows, (tr) => tr.dataset.sha256),
    exponent: Number($('exponent-words').dataset.exponent), note: $('dy-note').textContent,
    cloud: $('cloud-states').hidden ? null : [$('cloud-when').textContent,
      ...[0, 128, 256].map((k) => Array.from($('cloud-table').tBodies[0].rows[k]?.cells ?? [], (c) => Number(c.textContent)))],
    link: ['dy', 'sigma', 'rho', 'beta'].map((k) => share.get(k)),
    address: ['dy', 'sigma', 'rho', 'beta'].map((k) => new URLSearchParams(location.search).get(k)),
  };
});

// What every view is to show for run r, from the native twin (with the
// cloud, at t = 30, unless r.cloud is false).
function expected(r, dir) {
  const params = ['--params', r.sigma, r.rho, r.beta];
  const times = native(...params, r.dy);
  const variants = VARIANTS.map(({ flag: v }) => {
    const file = join(dir, v);
    const [, milli, unit] = native(...params, '--variant', v, file).match(/^0\.001 at (.*), 1 at (.*)$/);
    return [[milli, unit], createHash('sha256').update(readFileSync(file)).digest('hex')];
  });
  const decade = /^1e-(\d+)$/.exec(r.dy);
  const own = (k) => (r[k] === PROGRAM[k] ? null : r[k]);
  return {
    fields: [r.dy, r.sigma, r.rho, r.beta], decade: String(Math.round(-Math.log10(Number(r.dy)))),
    legend: isProgram(r) ? '' : `, ${paramsText(r)}`, system: paramsText(r), law: paramsText(r), precision: paramsText(r),
    regime: `ρ = ${r.rho}${r.sigma === '10' && r.beta === '8/3' ? '' : ` with σ = ${r.sigma}, β = ${r.beta}`}`,
    times, mark: times.split(', 1 at ')[1],
    lawRows: Array.from({ length: 15 }, (_, i) => [`1e-${i + 1}`, ...native(...params, `1e-${i + 1}`).match(/^0\.001 at (.*), 1 at (.*)$/).slice(1)]),
    lawCurrent: decade ? Number(decade[1]) - 1 : -1,
    variants: variants.map(([cells]) => cells), variantDigests: variants.map(([, digest]) => digest),
    exponent: Number(native(...params, '--lyapunov').split(' ')[0]),
    cloud: r.cloud === false ? null : ['after 6000 steps, t = 30.000', ...native(...params, '--cloud', r.dy, '6000', '0', '128', '256').split('\n').map((line) => line.split(' ').map(Number))],
    link: [r.dy === '1e-6' ? null : r.dy, own('sigma'), own('rho'), own('beta')],
  };
}

// Waits for a run shown after the note said `before` (a run, not its
// running), and in every view: the law, the variants, the exponent.
async function shown(page, r, what, before) {
  const variantsWords = await variantsDone();
  try {
    await page.waitForFunction((was, variantsWords) => {
      const t = (id) => document.getElementById(id).textContent;
      const cloud = document.getElementById('cloud-toggle').checked;
      return t('dy-note') !== was && !t('dy-note').startsWith('Running') && t('law-progress').startsWith('All 15') &&
        (!cloud || document.getElementById('cloud-progress').dataset.done === 'true') &&
        t('precision-progress').startsWith(variantsWords) &&
        !['computing', undefined].includes(document.getElementById('exponent-words').dataset.kind);
    }, { timeout: WAIT }, before, variantsWords);
  } catch (e) {
    throw new Error(`${what}: the views never came to ${JSON.stringify(r)}: ${JSON.stringify(await views(page))} (${e.message})`);
  }
}

// Sets the fields (those given) and runs them as the control named does.
const enter = (page, fields, how) => page.evaluate((fields, how) => {
  for (const [id, value] of Object.entries(fields)) document.getElementById(id).value = value;
  if (how === 'Run') document.getElementById('dy-apply').click();
  else document.getElementById(how).dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
}, fields, how);
// The decade slider moved to k and let go.
const decade = (page, k) => page.$eval('#dy-decade', (e, v) => {
  e.value = v;
  e.dispatchEvent(new Event('input', { bubbles: true }));
  e.dispatchEvent(new Event('change', { bubbles: true }));
}, String(k));

// The explorer's worker made to overflow where ρ is 123.25, at t = 41.235,
// as a run whose values leave the doubles would: no parameters the page
// takes make the program's step overflow.
const OVERFLOWS_AT_RHO_123_25 = `(() => {
  const overflowing = new Set();
  self.addEventListener('message', (e) => { if (e.data.job === 'pair' && e.data.params.rho === 123.25) overflowing.add(e.data.id); });
  const post = self.postMessage.bind(self);
  self.postMessage = (m, t) => post(m.kind === 'pair' && overflowing.has(m.id) ? { ...m, overflow: 41.235 } : m, t);
})();
`;

await run({
  'explorer-changes': () => withBrowser([], async (browser, port) => {
    const dir = mkdtempSync(join(tmpdir(), 'twinflux-state-'));
    try {
      const page = await open(browser, `http://127.0.0.1:${port}/?pause&t=30&cloud=1`);
      await explored(page, { precision: true, cloud: true });
      const rho35 = { ...PROGRAM, rho: '35' };
      const four = { dy: '2.5e-8', sigma: '16', rho: '45.92', beta: '4' };
      // [the change, how it is made, the run it shows]
      const changes = [
        ['ρ entered', () => enter(page, { rho: '35' }, 'rho'), rho35],
        ['the decade slider', () => decade(page, 9), { ...rho35, dy: '1e-9' }],
        ['all four fields, Run', () => enter(page, { dy: four.dy, sigma: four.sigma, rho: four.rho, beta: four.beta }, 'Run'), four],
        ['Back', () => page.evaluate(() => history.back()), { ...rho35, dy: '1e-9' }],
        // A second entry before the first is shown: both are run.
        ['β entered, then at once the decade slider', async () => {
          await page.evaluate(() => {
            document.getElementById('beta').value = '3';
            document.getElementById('beta').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
            const slider = document.getElementById('dy-decade');
            slider.value = '4';
            slider.dispatchEvent(new Event('change', { bubbles: true }));
          });
        }, { ...rho35, beta: '3', dy: '1e-4' }],
        ['Reset everything', () => page.click('#reset-all'), { ...PROGRAM, cloud: false }],
      ];
      for (const [what, change, r] of changes) {
        const before = await text(page, 'dy-note');
        await change();
        await shown(page, r, what, before);
        const seen = await views(page);
        assert.ok(seen.note.startsWith(shownWords(r)), `${what}: ${seen.note}`);
        delete seen.note;
        const want = expected(r, dir);
        assert.ok(Math.abs(seen.exponent - want.exponent) < 1e-9, `${what}: the exponent ${seen.exponent}, the native's ${want.exponent}`);
        assert.deepEqual(seen.address, seen.link, `${what}: the address and the link`);
        const { exponent: _e, address: _a, ...rest } = seen;
        const { exponent: _w, ...wanted } = want;
        assert.deepEqual(rest, wanted, what);
      }
      assert.deepEqual(page.errors, []);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }),

  // Refused and overflowing entries: said; the views, the fields and the
  // next entry stay with what the views show; a refused field is marked and
  // kept as typed, the others as typed too.
  'explorer-refusals': () => withBrowser([], (browser) => withPrefixed('explore_worker.js', OVERFLOWS_AT_RHO_123_25, async (port) => {
    const page = await open(browser, `http://127.0.0.1:${port}/?pause`);
    await explored(page);
    const fields = () => page.$$eval('#dy, #sigma, #rho, #beta', (es) => es.map((e) => [e.value, e.getAttribute('aria-invalid')]));
    const times = () => text(page, 'parting-times');
    // [the fields typed, the one refused, the words]
    for (const [typed, refused, words] of [
      [{ dy: '1e-8', sigma: '12', rho: 'abc', beta: '3' }, 'rho', /“abc” is not a decimal number for ρ/],
      [{ dy: '0', sigma: '12', rho: '35', beta: '3' }, 'dy', /must be above 0/],
      [{ dy: '1e-8', sigma: '12', rho: '35', beta: '300' }, 'beta', /β must be at most 20/],
    ]) {
      await enter(page, typed, 'Run');
      assert.match(await text(page, 'dy-note'), words, refused);
      assert.match(await text(page, 'dy-note'), /The views still show Δy = 1e-6\.$/, refused);
      assert.deepEqual(await fields(), Object.entries(typed).map(([id, v]) => [v, id === refused ? 'true' : null]), refused);
      assert.equal(await times(), '0.001 at 18.425, 1 at 23.925', refused);
    }
    // Put right, what is typed runs.
    await enter(page, { beta: '3' }, 'beta');
    await page.waitForFunction(() => document.getElementById('dy-note').textContent.startsWith('Δy = 1e-8 with σ = 12, ρ = 35, β = 3:'));
    assert.equal(await times(), native('--params', '12', '35', '3', '1e-8'));

    // A run that overflows (the stand-in's at ρ = 123.25): said; the fields and the link back to the run shown.
    const before = [await fields(), await page.$eval('#share', (e) => e.href), await page.evaluate(() => location.search)];
    await enter(page, { rho: '123.25' }, 'rho');
    await page.waitForFunction(() => document.getElementById('dy-note').textContent.startsWith('The run for'));
    assert.equal(await text(page, 'dy-note'), 'The run for Δy = 1e-8 with σ = 12, ρ = 123.25, β = 3 overflows at t = 41.235: its values leave ' +
                 'what a double holds. The views still show Δy = 1e-8 with σ = 12, ρ = 35, β = 3.');
    assert.deepEqual([await fields(), await page.$eval('#share', (e) => e.href), await page.evaluate(() => location.search)], before);
    // The next entry starts from the run shown, not the one that overflowed.
    await decade(page, 5);
    await page.waitForFunction(() => document.getElementById('dy-note').textContent.startsWith('Δy = 1e-5 with'));
    assert.equal(await text(page, 'dy-note'), "Δy = 1e-5 with σ = 12, ρ = 35, β = 3: the second start is y = 1.00001, the double nearest 1 + Δy. " +
                 "Not the program's parameters: the table below is still the program's.");
    assert.equal(await times(), native('--params', '12', '35', '3', '1e-5'));
    assert.deepEqual(page.errors, []);
    await page.close();  // before its folder is served no more
  })),
});

