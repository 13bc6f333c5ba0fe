// The page's weight and speed in headless Chromium: when the table is
// ready after navigation, frames per second while playing (and under a 4x
// CPU slowdown), the sizes served, and the explorer's law and cloud.
//   node bench/page_bench.mjs <build folder>/page [runs]
// Needs `npm ci` in the repository and Debian's chromium (CHROMIUM overrides).
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { argv, env } from 'node:process';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';
import { serve } from '../tests/page/serve.mjs';

const folder = resolve(argv[2] || 'build-wasm32-wasi/page');
const runs = Number(argv[3] || 9);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const summary = (xs) => `median ${median(xs).toFixed(0)} ms (min ${Math.min(...xs).toFixed(0)}, max ${Math.max(...xs).toFixed(0)}, ${xs.length} loads)`;

// Sizes: each served file gzipped at the highest level, as a static host would send it.
let served = 0;
for (const name of readdirSync(folder)) {
  if (name === 'twinflux.html') continue;
  const bytes = readFileSync(join(folder, name));
  const zipped = gzipSync(bytes, { level: 9 }).length;
  served += zipped;
  console.log(`${name}: ${bytes.length} bytes, ${zipped} gzipped`);
}
const onefile = statSync(join(folder, 'twinflux.html')).size;
console.log(`the folder, index.html with its files: ${served} bytes gzipped (${(served / 1024).toFixed(1)} KiB; at most 150 KB)`);
console.log(`the one-file page, twinflux.html: ${onefile} bytes (${(onefile / 1024).toFixed(1)} KiB; at most 400 KB), ` +
            `${gzipSync(readFileSync(join(folder, 'twinflux.html')), { level: 9 }).length} gzipped`);

// Frames per second over three seconds, as requestAnimationFrame sees them in page.
function framesPerSecond(page) {
  return page.evaluate(() => new Promise((done) => {
    let frames = 0;
    let first = null;
    const tick = (now) => {
      if (first === null) first = now;
      if (now - first >= 3000) {
        done(frames / ((now - first) / 1000));
        return;
      }
      ++frames;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }));
}

const server = await serve(folder);
const browser = await puppeteer.launch({
  executablePath: env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-background-timer-throttling'],
});
try {
  // Load times, from navigation start: the table's bytes in the page (the
  // page's performance mark) and the digest shown.
  const forms = [
    ['one file from file://', pathToFileURL(join(folder, 'twinflux.html')).href + '?pause'],
    ['folder over http', `http://127.0.0.1:${server.port}/?pause`],
  ];
  for (const [name, url] of forms) {
    const ready = [];
    const shown = [];
    const drawn = [];
    for (let i = 0; i < runs; ++i) {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(() => {
        new MutationObserver((_, observer) => {
          const digest = document.getElementById('sha256');
          if (digest && digest.textContent.length === 64 && window.digestShownAt === undefined) {
            window.digestShownAt = performance.now();
          }
          const status = document.getElementById('status');
          if (status && status.textContent.startsWith('The table is ready')) {
            window.drawnAt = performance.now();
            observer.disconnect();
          }
        }).observe(document, { subtree: true, childList: true, characterData: true });
      });
      await page.goto(url);
      await page.waitForFunction(() => window.digestShownAt !== undefined && window.drawnAt !== undefined,
                                 { timeout: 20000 });
      const t = await page.evaluate(() => ({
        ready: performance.getEntriesByName('twinflux-table-ready')[0].startTime,
        shown: window.digestShownAt,
        drawn: window.drawnAt,
      }));
      ready.push(t.ready);
      shown.push(t.shown);
      drawn.push(t.drawn);
      await page.close();
    }
    console.log(`${name}: table ready ${summary(ready)}; digest shown ${summary(shown)}; ` +
                `views drawn ${summary(drawn)}`);
  }

  // Frames per second while playing, as requestAnimationFrame sees them.
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(`http://127.0.0.1:${server.port}/`);
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('The table is ready'));
  const cdp = await page.createCDPSession();
  const fps = () => framesPerSecond(page);
  for (const rate of [1, 4]) {
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    await page.evaluate(() => document.getElementById('play').textContent === 'Play' && document.getElementById('play').click());
    const rateFps = await fps();
    const playing = await page.evaluate(() => document.getElementById('play').textContent === 'Pause');
    console.log(`playing${rate > 1 ? `, CPU slowed ${rate}x` : ''}: ${rateFps.toFixed(1)} frames per second` +
                (playing ? '' : ' (stopped playing before the end of the measurement)'));
  }
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  await page.close();

  // The explorer: the law's fifteen runs and the cloud of 257 starts, as the
  // page reports them, then frames per second with the cloud shown.
  const explorer = await browser.newPage();
  await explorer.setViewport({ width: 1280, height: 800 });
  await explorer.goto(`http://127.0.0.1:${server.port}/?cloud=1&pause`);
  await explorer.waitForFunction(() => document.getElementById('law-progress').textContent.startsWith('All 15') &&
                                       document.getElementById('cloud-progress').dataset.done === 'true',
                                 { timeout: 120000 });
  console.log(await explorer.evaluate(() => `law: ${document.getElementById('law-progress').textContent} ` +
                                             `cloud: ${document.getElementById('cloud-progress').textContent}`));
  const cloudCdp = await explorer.createCDPSession();
  const cloudFps = () => framesPerSecond(explorer);
  await explorer.evaluate(() => document.getElementById('play').click());
  for (const rate of [1, 4]) {
    await cloudCdp.send('Emulation.setCPUThrottlingRate', { rate });
    console.log(`playing with the cloud${rate > 1 ? `, CPU slowed ${rate}x` : ''}: ${(await cloudFps()).toFixed(1)} frames per second`);
  }
  await cloudCdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
} finally {
  await browser.close();
  await server.close();
}
