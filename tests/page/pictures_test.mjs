// The pictures as drawn: the canvases' pixels against what the rows say
// belongs where.
import assert from 'node:assert/strict';
import {
  dotMovedFrom, onefile, open, programTable, run, text, withBrowser,
} from './harness.mjs';

await run({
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
    const [r, g, b] = seen.dotPixel;
    assert.ok(b > 150 && r < 80, `dot pixel ${seen.dotPixel}`);
    const [r1, g1, b1] = seen.ringPixel;
    assert.ok(r1 > 170 && b1 < 90 && g1 < 110, `ring pixel ${seen.ringPixel}`);
  }),
});
