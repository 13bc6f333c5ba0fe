// The pictures as drawn: the canvases' pixels against what the rows say
// belongs where, mapped to pixels through the page's own frames.
import assert from 'node:assert/strict';
import {
  anyNear, canvasImage, colour, dotMovedFrom, explored, isColour, isRole, keepSaves, native, onefile, open, pairRows,
  pixel, programTable, run, savedImage, separationPlace, tableRows, text, viewPlace, WAIT, withBrowser,
} from './harness.mjs';

// A row's separation, [t, x0, y0, z0, x1, y1, z1]: the largest difference of a coordinate.
const separationOf = (row) => Math.max(...[1, 2, 3].map((i) => Math.abs(row[i + 3] - row[i])));
// The time of the first row whose separation reaches limit.
const firstAt = (rows, limit) => rows.find((row) => separationOf(row) >= limit)?.[0] ?? NaN;
// The cloud's 257 members after steps, from the native twin: [x, y, z] each.
const members = (dy, steps) => native('--cloud', dy, String(steps), ...Array.from({ length: 257 }, (_, k) => String(k)))
  .split('\n').map((line) => line.split(' ').slice(1).map(Number));

const frames = (page, n) => page.evaluate((count) => new Promise((done) => {
  const next = () => (count-- > 0 ? requestAnimationFrame(next) : done());
  next();
}), n);
// The time moved to t as the slider moves it, and the frame drawn.
async function showTime(page, t) {
  await page.$eval('#time', (e, v) => { e.value = v; e.dispatchEvent(new Event('input')); }, String(t));
  await frames(page, 2);
}
// The device pixels of a canvas's CSS pixel.
const dprOf = (image) => image.width / image.cssWidth;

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
    assert.ok(isRole(seen.dotPixel, 'trajectory0', 8), `dot pixel ${seen.dotPixel}`);
    assert.ok(isRole(seen.ringPixel, 'trajectory1', 40), `ring pixel ${seen.ringPixel}`);
  }),

  // The separation chart for the program's table and for the explorer's
  // doubles (one run settling, its two the same doubles from t = 43 on):
  // the marks at their times and levels, the marker at the row's log d, the
  // guide through 10^-1.5 midway between the marks where the exponent is
  // positive, the band below the table's last digit (where the table's
  // separations stop), and the curve unbroken, also where d is 0.
  'separation-as-drawn': () => withBrowser([], async (browser) => {
    for (const [query, shown, rows] of [['?pause', { exact: false, dy: 1e-6 }, tableRows(programTable())],
                                        ['?pause&dy=1e-3', { exact: true, dy: 1e-3 }, pairRows(['10', '28', '8/3'], '1e-3')],
                                        ['?pause&rho=10', { exact: true, dy: 1e-6 }, pairRows(['10', '10', '8/3'])]]) {
      const page = await open(browser, onefile(query));
      await explored(page);
      await frames(page, 2);
      const image = await canvasImage(page, 'separation');
      const at = await separationPlace(image, shown);
      const { frame: f } = at;
      const marks = { milli: firstAt(rows, 0.001), unit: firstAt(rows, 1) };
      const markColour = isColour(colour('marks'));
      for (const [t, level] of [[marks.milli, 0.001], [marks.unit, 1]].filter(([t]) => !Number.isNaN(t))) {
        const p = pixel(image, at.x(t), at.y(level));
        assert.ok(markColour(p), `${query}: the mark of ${level} at t = ${t}: ${p}`);
      }
      // The guide: every pixel of its colour on its line, and its dashes all along it; none where the exponent is not positive.
      const [kind, exponent] = await page.$eval('#exponent-words', (e) => [e.dataset.kind, Number(e.dataset.exponent)]);
      const mid = (marks.milli + marks.unit) / 2;
      const guideAt = (t) => [at.x(t), at.level(-1.5 + exponent * (t - mid) / Math.LN10)];
      const [[ax, ay], [bx, by]] = [guideAt(mid), guideAt(mid + 1)];
      const off = (px, py) => Math.abs((bx - ax) * (ay - py) - (ax - px) * (by - ay)) / Math.hypot(bx - ax, by - ay);
      const green = isColour(colour('guide'), 12);
      const stray = [];
      let count = 0;
      for (let py = 0; py < image.height; ++py) {
        for (let px = 0; px < image.width; ++px) {
          if (!green(pixel(image, px, py))) continue;
          ++count;
          if (off(px + 0.5, py + 0.5) > 2 * f.dpr) stray.push([px, py]);
        }
      }
      assert.ok(kind === 'positive' ? count > 50 && stray.length === 0 : count === 0,
                `${query}: ${count} pixels of the guide, off its line: ${JSON.stringify(stray.slice(0, 10))}`);
      // (The curve, drawn over it, may hide a dash: its ink is a dark grey, lighter where over a grid line.)
      const dark = (p) => p[3] > 60 && Math.max(p[0], p[1], p[2]) < 170 && Math.max(p[0], p[1], p[2]) - Math.min(p[0], p[1], p[2]) < 24;
      const undrawn = [];
      for (let t = 0; t <= 70; ++t) {
        const [gx, gy] = guideAt(t);
        if (kind === 'positive' && gy > f.margin.top + 4 * f.dpr && gy < f.margin.top + f.h - 4 * f.dpr &&
            !anyNear(image, gx, gy, 4 * f.dpr, (p) => green(p) || dark(p))) undrawn.push(t);
      }
      assert.deepEqual(undrawn, [], `${query}: no guide at these times`);
      // The band between 10^-7 and 10^-6 for the table's printed separations; none for the doubles.
      const bandRow = (at.level(-6) + at.level(-7)) / 2;
      let [opaque, columns] = [0, 0];
      for (let px = Math.ceil(f.x(0)); px < f.x(70); ++px, ++columns) if (pixel(image, px, bandRow)[3] > 200) ++opaque;
      assert.ok(shown.exact ? opaque < columns * 0.1 : opaque > columns * 0.9, `${query}: ${opaque} of ${columns} columns inked in the band's rows`);
      // The curve's ink in every column up to the last row's, and where all of a column's rows are 0, at the floor.
      const gaps = [];
      for (let px = Math.ceil(f.x(0)) + 1; px < f.x(rows.at(-1)[0]) - 1; ++px) {
        let inked = false;
        for (let py = Math.floor(f.margin.top); py <= f.margin.top + f.h && !inked; ++py) inked = dark(pixel(image, px, py));
        if (!inked) gaps.push(px);
      }
      assert.deepEqual(gaps, [], `${query}: columns without the curve`);
      const alike = new Map();
      for (const row of rows) {
        const px = Math.floor(f.x(row[0]));
        alike.set(px, (alike.get(px) ?? true) && separationOf(row) === 0);
      }
      const lifted = [...alike].filter(([px, zero]) => zero && !anyNear(image, px, at.level(at.scale.floor), 1, dark)).map(([px]) => px);
      assert.deepEqual(lifted, [], `${query}: columns of d = 0 without the curve at the floor`);
      // The marker, as the time moves: at the row's time and its separation's log.
      for (const t of [15, 20, 25, 40]) {
        await showTime(page, t);
        const d = separationOf(rows[Math.round(t / 0.005)]);
        const seen = await page.$eval('.marker', (e) => {
          const [m, c] = [e.getBoundingClientRect(), document.getElementById('separation').getBoundingClientRect()];
          return [(m.left + m.right) / 2 - c.left, (m.top + m.bottom) / 2 - c.top];
        });
        const expected = [at.x(t) / f.dpr, at.y(d) / f.dpr];
        assert.ok(Math.hypot(seen[0] - expected[0], seen[1] - expected[1]) < 1.5,
                  `${query}: the marker at t = ${t} (d = ${d}) is at ${seen}, not ${expected}`);
      }
      assert.deepEqual(page.errors, [], query);
      await page.close();
    }
  }),

  // The 3D view, in the default view and turned by the keys: the grey path
  // behind (trajectory 0's whole path), the dot and the ring each where the
  // view's projection of the row puts them.
  'view-as-drawn': () => withBrowser([], async (browser) => {
    const rows = tableRows(programTable());
    const page = await open(browser, onefile('?t=25&pause'));
    let shown = await dotMovedFrom(page, undefined);
    const [, x0, y0, z0, x1, y1, z1] = rows[Math.round(25 / 0.005)];
    const [blue, red] = [isColour(colour('trajectory 0'), 40), isColour(colour('trajectory 1'), 40)];
    for (const [keys, angles] of [[[], { rotX: 68, rotZ: 38 }], [['ArrowRight', 'ArrowRight'], { rotX: 68, rotZ: 48 }],
                                  [['ArrowUp', 'ArrowLeft', 'ArrowUp'], { rotX: 58, rotZ: 43 }]]) {
      await page.focus('#view');
      for (const key of keys) await page.keyboard.press(key);
      if (keys.length > 0) shown = await dotMovedFrom(page, shown);
      await frames(page, 2);
      const [backdrop, view] = [await canvasImage(page, 'attractor'), await canvasImage(page, 'view')];
      const place = await viewPlace(view, angles);
      const what = `turned by ${keys.join(' ') || 'nothing'}`;
      const path = rows.filter((_, k) => k % 10 === 0);
      const unpainted = path.filter(([, x, y, z]) => pixel(backdrop, ...place(x, y, z))[3] === 0);
      assert.ok(unpainted.length <= path.length / 100, `${what}: ${unpainted.length} of ${path.length} rows off the grey path`);
      const dot = pixel(view, ...place(x0, y0, z0));
      assert.ok(blue(dot), `${what}: the dot's pixel ${dot}`);
      const [cx, cy] = place(x1, y1, z1);
      const r = 9 * dprOf(view);
      const ring = [[0, -1], [1, 0], [0, 1], [-1, 0]].filter(([dx, dy]) => red(pixel(view, cx + dx * r, cy + dy * r)));
      assert.ok(ring.length >= 3, `${what}: the ring's colour at ${ring.length} of 4 points of its circle`);
    }
    assert.deepEqual(page.errors, []);
  }),

  // Playing leaves nothing of the frames before: paused after playing, the
  // view is the view its link opens, to the pixel (the cloud too).
  'view-while-playing': () => withBrowser([], async (browser) => {
    for (const [query, options] of [['?t=20', {}], ['?t=40&dy=1e-9&cloud=1', { cloud: true }]]) {
      const played = await open(browser, onefile(query));
      await explored(played, options);
      const from = Number(await played.$eval('#time', (e) => e.value));
      await played.waitForFunction((t) => Number(document.getElementById('time').value) > t + 0.5, { timeout: WAIT }, from);
      await played.click('#play');
      await frames(played, 2);
      assert.equal(await text(played, 'play'), 'Play', query);
      const fresh = await open(browser, await played.$eval('#share', (e) => e.href));
      await explored(fresh, options);
      await dotMovedFrom(fresh, undefined);
      await frames(fresh, 2);
      const [a, b] = [await canvasImage(played, 'view'), await canvasImage(fresh, 'view')];
      assert.deepEqual([a.width, a.height], [b.width, b.height]);
      // Each channel: a frame left behind in another colour, over the same pixels, is as wrong as one in other places.
      const left = [];
      for (let i = 0; i < a.data.length; i += 4) {
        if ([0, 1, 2, 3].some((k) => Math.abs(a.data[i + k] - b.data[i + k]) > 8)) left.push([(i / 4) % a.width, Math.floor(i / 4 / a.width)]);
      }
      assert.deepEqual(left.length, 0, `${query}: ${left.length} pixels unlike the view opened at its row, as ${JSON.stringify(left.slice(0, 8))}`);
      await Promise.all([played.close(), fresh.close()]);
    }
  }),

  // The cloud: its members at the state of the dots' row (rows where a state
  // is stored, every 10th step), each where the view's projection puts it,
  // none of its colour elsewhere; its diameter on the separation chart, the
  // largest spread of a coordinate among the members, at each state's time.
  'cloud-as-drawn': () => withBrowser([], async (browser) => {
    const page = await open(browser, onefile('?dy=1e-9&cloud=1&pause'));
    await explored(page, { cloud: true });
    const purple = isColour(colour('cloud'), 12);
    for (const steps of [8000, 10000, 12000]) {
      await showTime(page, ((steps - 1) * 0.005).toFixed(3));
      const view = await canvasImage(page, 'view');
      const place = await viewPlace(view, { rotX: 68, rotZ: 38 });
      const at = members('1e-9', steps).map(([x, y, z]) => place(x, y, z));
      const clear = at.filter(([x, y]) => pixel(view, x, y)[3] === 0);
      assert.deepEqual(clear, [], `after ${steps} steps: members not drawn`);
      const near = 2.5 * dprOf(view);
      let [drawn, elsewhere] = [0, 0];
      for (let py = 0; py < view.height; ++py) {
        for (let px = 0; px < view.width; ++px) {
          if (!purple(pixel(view, px, py))) continue;
          ++drawn;
          if (!at.some(([x, y]) => Math.abs(px + 0.5 - x) <= near && Math.abs(py + 0.5 - y) <= near)) ++elsewhere;
        }
      }
      assert.ok(drawn > 100 && elsewhere === 0, `after ${steps} steps: ${elsewhere} of the cloud's ${drawn} pixels away from its members`);
    }
    const chart = await canvasImage(page, 'separation');
    const at = await separationPlace(chart, { exact: true, dy: 1e-9 });
    const off = [];
    for (let steps = 250; steps <= 10000; steps += 250) {
      const m = members('1e-9', steps);
      const d = Math.max(...[0, 1, 2].map((axis) => Math.max(...m.map((p) => p[axis])) - Math.min(...m.map((p) => p[axis]))));
      if (!anyNear(chart, at.x(steps * 0.005), at.y(d), 2 * at.frame.dpr, purple)) off.push(steps);
    }
    assert.deepEqual(off, [], 'the diameter not drawn at its value after these steps');
    assert.deepEqual(page.errors, []);
  }),

  // The charts saved as one PNG: the separation above the strip, each as on screen, over white.
  'charts-png': () => withBrowser([], async (browser) => {
    const page = await open(browser, onefile('?pause&t=24.5'), { before: keepSaves });
    await explored(page);
    await page.click('#save-charts-png');
    await page.waitForFunction(() => window.saved.length === 1, { timeout: WAIT });
    const saved = await savedImage(page, await page.evaluate(() => window.saved[0].href));
    let top = 0;
    for (const id of ['separation', 'strip']) {
      const chart = await canvasImage(page, id);
      let unlike = 0;
      for (let py = 0; py < chart.height; ++py) {
        for (let px = 0; px < chart.width; ++px) {
          const [p, q] = [pixel(chart, px, py), pixel(saved, px, top + py)];
          const over = p.slice(0, 3).map((v) => (v * p[3] + 255 * (255 - p[3])) / 255);
          if (q[3] !== 255 || over.some((v, k) => Math.abs(v - q[k]) > 3)) ++unlike;
        }
      }
      assert.equal(unlike, 0, `the PNG's ${id}: ${unlike} pixels unlike the chart on screen`);
      top += chart.height;
    }
  }),
});
