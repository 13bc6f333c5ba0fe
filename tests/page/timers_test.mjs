// The page's timers and rates, on a clock the test holds (clock.mjs): what
// the status says long after the table is whole, the views shown at once
// while the module is slow, the explorer started in a tab behind another,
// the readouts following the play, Play at the growing edge of the table,
// and a link's time waited for while its rows come.
import assert from 'node:assert/strict';
import { advance, hold, until, withClock } from './clock.mjs';
import { HOLD_AFTER_FIRST_ROWS, release, releaseNext, withEnginePrefix } from './held_engine.mjs';
import { open, run, text, WAIT, withBrowser } from './harness.mjs';

const READY = 'The table is ready';

// A page opened with its clock held from the start; `module`: false holds
// the program's module back, as a slow network would.
async function heldPage(browser, url, { module = true, ready = module } = {}) {
  const page = await browser.newPage();
  page.setDefaultTimeout(WAIT);
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await withClock(true)(page);
  if (!module) {
    await page.setRequestInterception(true);
    page.on('request', (request) => (request.url().endsWith('/twinflux.wasm') ? null : request.continue()));
  }
  await page.goto(url);
  if (ready) await until(page, (words) => document.getElementById('status').textContent.startsWith(words), READY);
  return page;
}

const shown = (page) => page.evaluate(() => ['h1', '#view', '#play', 'footer'].map((s) => document.querySelector(s).getBoundingClientRect().height > 0));

await run({
  // Each: the page's clock moved on as the case says, then what the page shows.
  'clock-timers': () => withBrowser([], async (browser, port) => {
    const url = `http://127.0.0.1:${port}/?pause`;

    // A module slow to come: the title at once, the views within a second, and words that say it computes.
    const slow = await heldPage(browser, url, { module: false });
    assert.deepEqual((await shown(slow))[0], true, 'the title at once');
    await advance(slow, 1000);
    assert.deepEqual(await shown(slow), [true, true, true, true], 'a second in, with the module still on its way');
    assert.equal(await text(slow, 'status'), 'Computing the table…');
    // And one that never comes: said, in time.
    await advance(slow, 10000, 250);
    assert.match(await text(slow, 'status'), /^Still computing the table…/);
    await slow.close();

    // The table whole: what the status says stays, however long the page stays open.
    const ready = await heldPage(browser, url);
    const said = await text(ready, 'status');
    for (const seconds of [5, 10, 60]) {
      await advance(ready, seconds * 1000, 250);
      assert.equal(await text(ready, 'status'), said, `${seconds} s on`);
    }
    assert.deepEqual(ready.errors, []);
    await ready.close();

    // Behind another tab, where the browser draws no frames: the explorer still starts, and runs.
    const behind = await heldPage(browser, url);
    await advance(behind, 1000, 0);
    assert.match(await text(behind, 'dy-note'), /^Running the pair|^Δy = 10⁻⁶ is the program's own pair/, 'a second on, no frame drawn');
    await until(behind, () => document.getElementById('law-progress').textContent.startsWith('All 15'));
    assert.equal(await text(behind, 'parting-times'), '0.001 at 18.425, 1 at 23.925');
    assert.deepEqual(behind.errors, []);
  }),

  // Playing: the dot every frame, the readouts within a tenth of a second of
  // it (nobody reads faster), and Play at the growing edge of the table plays
  // on from there, at the end of the whole table from the start.
  'clock-playing': () => withBrowser([], async (browser, port) => {
    const page = await open(browser, `http://127.0.0.1:${port}/`, { before: withClock() });
    await hold(page);
    await advance(page, 200);  // past the frames the browser owed
    const frames = await page.evaluate(() => Array.from({ length: 180 }, () => {
      window.testClock.advance(1000 / 60);
      const $ = (id) => document.getElementById(id);
      return { dot: $('view').dataset.dot0, time: Number($('time').value), now: $('now').textContent, playing: $('play').textContent };
    }));
    assert.ok(frames.every((f) => f.playing === 'Pause'), JSON.stringify(frames.at(-1)));
    const unmoved = frames.filter((f, i) => i > 0 && f.dot === frames[i - 1].dot).length;
    assert.equal(unmoved, 0, `frames where the dot stood still while playing: ${JSON.stringify([frames[0], frames.at(-1)])}`);
    // The longest run of frames over which the readouts stood still.
    let still = 0;
    let longest = 0;
    frames.forEach((f, i) => {
      still = i > 0 && f.time === frames[i - 1].time && f.now === frames[i - 1].now ? still + 1 : 0;
      longest = Math.max(longest, still);
    });
    assert.ok(longest <= 6, `the readouts stood still for ${longest + 1} frames of 1/60 s`);
    const played = frames.at(-1).time - frames[0].time;
    assert.ok(Math.abs(played - 179 / 60) < 0.12, `played ${played} in 179 frames of 1/60 s at 1 unit a second`);
    assert.deepEqual(page.errors, []);

    await withEnginePrefix(HOLD_AFTER_FIRST_ROWS, async (heldPort) => {
      const edge = await browser.newPage();
      edge.setDefaultTimeout(WAIT);
      await edge.goto(`http://127.0.0.1:${heldPort}/`);
      const slider = () => edge.$eval('#time', (e) => [Number(e.value), Number(e.max)]);
      await edge.waitForFunction(() => { const s = document.getElementById('time'); return Number(s.max) > 0 && s.value === s.max; });
      const [, end] = await slider();
      // [what is pressed, Play's words after, where the slider is after]
      for (const [step, words, at] of [['pause', 'Play', end], ['play at the growing edge', 'Pause', end]]) {
        await edge.click('#play');
        assert.deepEqual([await text(edge, 'play'), await slider()], [words, [at, end]], step);
      }
      await release(edge);
      await edge.waitForFunction((r) => document.getElementById('status').textContent.startsWith(r), {}, READY);
      await edge.focus('#time');
      await edge.keyboard.press('End');
      await edge.waitForFunction(() => document.getElementById('play').textContent === 'Play');
      await edge.click('#play');
      const restarted = [await text(edge, 'play'), (await slider())[0]];
      assert.ok(restarted[0] === 'Pause' && restarted[1] < 0.5, `play at the end of the whole table: ${restarted}`);

      // A link's time, playing, its rows coming a part at a time: while it
      // says it waits, the furthest row there is; once its row has come, from
      // there on (the readouts a tenth of a second behind at most).
      const link = await heldPage(browser, `http://127.0.0.1:${heldPort}/?t=25`, { ready: false });
      const seen = () => link.evaluate(() => ({ note: document.getElementById('link-note').textContent,
                                                value: Number(document.getElementById('time').value), max: Number(document.getElementById('time').max) }));
      await until(link, () => document.getElementById('row-text').textContent !== '');
      let at = await seen();
      for (let part = 0; at.note !== ''; ++part) {
        assert.equal(at.note, 't = 25.000 is shown once the table has come so far.', `part ${part}`);
        assert.equal(at.value, at.max, `part ${part}: the furthest row there is while it waits`);
        assert.ok(at.max < 25, `part ${part}: ${JSON.stringify(at)}`);
        await releaseNext(link);
        await until(link, (was) => Number(document.getElementById('time').max) > was || document.getElementById('link-note').textContent === '', at.max);
        await advance(link, 200);
        at = await seen();
      }
      assert.ok(at.value >= 25 && at.value <= 25.2, `once its row came: ${JSON.stringify(at)}`);
      await release(link);
      await until(link, (words) => document.getElementById('status').textContent.startsWith(words), READY);
      await advance(link, 200);
      const whole = await seen();
      await advance(link, 500);
      const later = await seen();
      assert.ok(Math.abs(later.value - whole.value - 0.5) <= 0.12, `played on from ${whole.value}: ${JSON.stringify(later)}`);
      assert.deepEqual(link.errors, []);
      // Closed before their folder is served no more.
      await Promise.all([edge.close(), link.close()]);
    });
  }),
});
