// The browsers the page's tests drive through puppeteer-core: Debian's
// chromium (CDP) and firefox-esr (WebDriver BiDi). `--browser=firefox` on a
// test's command line picks Firefox; chromium otherwise.
import { chmodSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { argv, env } from 'node:process';

const picked = argv.find((a) => a.startsWith('--browser='));
export const browserName = picked ? picked.slice('--browser='.length) : 'chromium';
export const FIREFOX = browserName === 'firefox';
// The command line without the browser's option.
export const plainArgs = argv.filter((a) => !a.startsWith('--browser='));

const executables = {
  chromium: env.CHROMIUM || '/usr/bin/chromium',
  firefox: env.FIREFOX || '/usr/bin/firefox-esr',
};
export const executable = executables[browserName];
export const packageName = { chromium: 'chromium', firefox: 'firefox-esr' }[browserName];

// Says why a step of a case cannot be done in Firefox, and that it is left out
// there (the rest of the case runs); false in chromium.
export function firefoxCannot(why) {
  if (FIREFOX) console.log(`step skipped in Firefox: ${why}`);
  return FIREFOX;
}

// Firefox's profiles: a folder of each test's own, named by its pid, removed
// when the test ends, also on a signal. One left by a test killed outright
// (CTest's timeout) is removed by the next test that finds its pid gone.
const PROFILE_PREFIX = 'twinflux-firefox-';
const profiles = new Set();
const live = new Set();

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (e) {
    return e.code === 'EPERM';
  }
}

function sweepProfiles() {
  for (const entry of readdirSync(tmpdir())) {
    const pid = entry.startsWith(PROFILE_PREFIX) && Number(entry.slice(PROFILE_PREFIX.length).split('-')[0]);
    if (pid && pid !== process.pid && !alive(pid)) rmSync(join(tmpdir(), entry), { recursive: true, force: true });
  }
}

function removeProfiles() {
  for (const dir of profiles) rmSync(dir, { recursive: true, force: true, maxRetries: 5 });
  profiles.clear();
}

function endAll() {
  for (const browser of live) browser.process()?.kill('SIGKILL');
  removeProfiles();
}

let handlersSet = false;
function onEnd() {
  if (handlersSet) return;
  handlersSet = true;
  process.on('exit', endAll);
  for (const [signal, n] of [['SIGINT', 2], ['SIGTERM', 15], ['SIGHUP', 1]]) {
    process.on(signal, () => {
      endAll();
      process.exit(128 + n);
    });
  }
}

// Whether promise settles within ms (its rejection counts as settled).
const within = (ms, promise) => {
  let timer;
  return Promise.race([promise.then(() => true, () => true),
                       new Promise((done) => { timer = setTimeout(done, ms, false); })]).finally(() => clearTimeout(timer));
};

// Whether the browser still answers: a new tab that evaluates. Firefox's
// remote agent now and then stops answering every command at once, its
// content processes idle (seen on file:// pages that start workers).
export async function answers(browser) {
  const probe = (async () => {
    const page = await browser.newPage();
    await page.evaluate(() => 1);
    await page.close();
  })();
  let ok = false;
  await within(10000, probe.then(() => { ok = true; }));
  return ok;
}

// Firefox's prefs for the media features chromium emulates page by page.
const MEDIA_PREFS = {
  'prefers-color-scheme': (v) => ({ 'layout.css.prefers-color-scheme.content-override': v === 'dark' ? 0 : 1 }),
  'prefers-reduced-motion': (v) => ({ 'ui.prefersReducedMotion': v === 'reduce' ? 1 : 0 }),
};

// Launches the browser. `loopback` is a host name to resolve to 127.0.0.1,
// `media` the media features it reports (Firefox has them per browser, so a
// page wanting others asks browser.forMedia for a browser of its own).
export async function launchBrowser(puppeteer, { loopback, media = {}, args = [], timeout }) {
  onEnd();
  let browser;
  if (!FIREFOX) {
    const flags = loopback ? [`--host-resolver-rules=MAP ${loopback} 127.0.0.1`] : [];
    browser = await puppeteer.launch({ executablePath: executable, headless: true, timeout,
                                       handleSIGINT: false, handleSIGTERM: false, handleSIGHUP: false,
                                       args: ['--no-sandbox', ...flags, ...args] });
  } else {
    sweepProfiles();
    const dir = mkdtempSync(join(tmpdir(), `${PROFILE_PREFIX}${process.pid}-`));
    profiles.add(dir);
    // Firefox dies with this process, however it ends: through the BiDi
    // socket nothing else would tell it.
    const wrapper = join(dir, 'firefox');
    writeFileSync(wrapper, `#!/bin/sh\nexec setpriv --pdeathsig KILL -- ${executable} "$@"\n`);
    chmodSync(wrapper, 0o755);
    const prefs = Object.assign({}, ...Object.entries(media).map(([name, value]) => MEDIA_PREFS[name](value)));
    if (loopback) prefs['network.dns.localDomains'] = loopback;
    browser = await puppeteer.launch({ browser: 'firefox', executablePath: wrapper, headless: true, timeout,
                                       protocolTimeout: timeout,
                                       userDataDir: join(dir, 'profile'), extraPrefsFirefox: prefs,
                                       handleSIGINT: false, handleSIGTERM: false, handleSIGHUP: false, args });
    browser.profile = dir;
  }
  live.add(browser);
  const others = new Map();
  browser.forMedia = async (wanted) => {
    if (!FIREFOX) return browser;
    const key = JSON.stringify(Object.entries(wanted).sort());
    if (!others.has(key)) others.set(key, await launchBrowser(puppeteer, { loopback, args, timeout, media: wanted }));
    return others.get(key);
  };
  browser.end = async () => {
    for (const other of others.values()) await other.end();
    try {
      // A browser that no longer answers is killed instead.
      if (!await within(10000, browser.close())) browser.process()?.kill('SIGKILL');
    } finally {
      live.delete(browser);
      if (browser.profile) {
        rmSync(browser.profile, { recursive: true, force: true, maxRetries: 5 });
        profiles.delete(browser.profile);
      }
    }
  };
  return browser;
}
