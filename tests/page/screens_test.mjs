// The page on screens and for everyone: layouts from a phone to a large
// screen, print, presenting, the keyboard, the pointer and touch, motion,
// accessibility, the classroom's saves.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { env } from 'node:process';
import {
  dotMovedFrom, explored, FIREFOX, firefoxCannot, keepSaves, native, onefile, open,
  programTable, run, text, WAIT, withBrowser,
} from './harness.mjs';

await run({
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
    // Once each is enabled: the marks' buttons wait for the marks, on a busy machine a moment after the table.
    await page.waitForFunction((ids) => ids.every((id) => !document.getElementById(id).disabled), { timeout: WAIT }, expected);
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

  // For the classroom: presenting fills the screen with the picture and its
  // readouts; the views saved as PNG; the run on screen saved as CSV in the
  // table's own fields (the program's rows for its pair, the native writer's
  // for another run).
  classroom: () => withBrowser([], async (browser) => {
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
});
