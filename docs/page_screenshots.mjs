// The page's screenshots in docs/, taken from a built page in chromium:
//   node docs/page_screenshots.mjs build-wasm32-wasi/page docs
// each once the explorer's law, variants and estimate (and the cloud) are in,
// so that the words they show are the run's own.
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { executable } from '../tests/page/browsers.mjs';

const [folder, out] = process.argv.slice(2).map((p) => resolve(p));
const puppeteer = createRequire(import.meta.url)('puppeteer-core');
const browser = await puppeteer.launch({ executablePath: executable, headless: true,
                                         args: ['--no-sandbox', '--allow-file-access-from-files', '--hide-scrollbars'] });
const shots = [
  ['page.png', '?t=24.5&pause'],
  ['page-cloud.png', '?dy=1e-9&cloud=1&t=45&pause'],
  // The precision section from its heading to its table.
  ['page-precision.png', '?pause', 'section.precision', 990],
];
try {
  for (const [file, query, section, width = 1280] of shots) {
    const page = await browser.newPage();
    await page.setViewport({ width: section ? width + 16 : width, height: 800 });
    await page.goto(pathToFileURL(join(folder, 'twinflux.html')).href + query);
    await page.waitForFunction((cloud) => document.getElementById('law-progress').textContent.startsWith('All 15') &&
      (document.getElementById('exponent-words').dataset.kind ?? 'computing') !== 'computing' &&
      document.getElementById('precision-progress').textContent.startsWith('The three') &&
      (!cloud || document.getElementById('cloud-progress').dataset.done === 'true'), { timeout: 120000 }, query.includes('cloud'));
    // The frame after the last words.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const clip = section && await page.evaluate((selector, w) => {
      const a = document.querySelector(selector).getBoundingClientRect();
      const b = document.getElementById('precision-table').getBoundingClientRect();
      return { x: a.x - 8, y: a.y + window.scrollY - 8, width: w, height: b.bottom - a.top + 16 };
    }, section, width);
    await page.screenshot({ path: join(out, file), ...(clip ? { clip, captureBeyondViewport: true } : {}) });
    await page.close();
  }
} finally {
  await browser.close();
}
