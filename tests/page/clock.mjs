// The page's clock in the test's hands: performance.now, requestAnimationFrame
// and setTimeout of the page (not of its workers) wrapped by an init script,
// so that a case can hold the page's time and move it on by the amount it
// names, with frames (a tab in front) or without (a tab behind another). The
// browser's own timers and frames stay as they are until the clock is held,
// and puppeteer's own waits (setInterval: until) stay real throughout.
// Works alike in chromium and Firefox: no virtual time of a protocol's.

function installClock(heldFromStart) {
  const real = {
    now: performance.now.bind(performance), frame: window.requestAnimationFrame.bind(window),
    setTimeout: window.setTimeout.bind(window), clearTimeout: window.clearTimeout.bind(window),
  };
  let now = null;  // the page's time while held
  let lastFrame = 0;
  let frames = [];
  const timers = new Map();
  let nextId = 1 << 30;
  const run = (f, ...args) => {
    try {
      f(...args);
    } catch (e) {
      real.setTimeout(() => { throw e; });  // a page error, as the browser would report it
    }
  };
  performance.now = () => (now === null ? real.now() : now);
  // The frames the browser owes: when the clock is held, the test's instead.
  const owed = new Set();
  window.requestAnimationFrame = (f) => {
    if (now === null) {
      owed.add(f);
      return real.frame((t) => {
        if (owed.delete(f)) f(t);
      });
    }
    frames.push(f);
    return 0;
  };
  window.setTimeout = (f, ms, ...args) => {
    if (now === null) return real.setTimeout(f, ms, ...args);
    // In whole milliseconds, as a browser takes them, and never due in the
    // instant it is set: in a browser time moves on meanwhile.
    timers.set(++nextId, { at: now + Math.max(1, Math.trunc(Number(ms) || 0)), f, args });
    return nextId;
  };
  window.clearTimeout = (id) => {
    if (!timers.delete(id)) real.clearTimeout(id);
  };
  const hold = () => {
    if (now !== null) return;
    lastFrame = now = real.now();
    frames.push(...owed);
    owed.clear();
  };
  window.testClock = {
    hold,
    // Moves the page's time on by ms: the timers fall due in order, and a
    // frame is drawn every frameMs (none when frameMs is 0).
    advance(ms, frameMs = 1000 / 60) {
      hold();
      const end = now + ms;
      for (let calls = 0; ; ++calls) {
        if (calls > 1e6) throw new Error(`the page's timers and frames ran a million times by t = ${now} ms`);
        let due = null;
        for (const [id, t] of timers) if (!due || t.at < due[1].at) due = [id, t];
        const frameAt = frameMs ? lastFrame + frameMs : Infinity;
        const at = Math.min(due ? due[1].at : Infinity, frameAt);
        if (at > end) break;
        now = at;
        if (due && due[1].at <= frameAt) {
          timers.delete(due[0]);
          run(due[1].f, ...due[1].args);
        } else {
          lastFrame = now;
          const these = frames;
          frames = [];
          for (const f of these) run(f, now);
        }
      }
      now = end;
    },
  };
  if (heldFromStart) hold();
}

// The init script: `before` for harness.open, or for page.evaluateOnNewDocument.
export const clockScript = (heldFromStart = false) => `(${installClock})(${heldFromStart});`;
export const withClock = (heldFromStart = false) => (page) => page.evaluateOnNewDocument(clockScript(heldFromStart));

export const hold = (page) => page.evaluate(() => window.testClock.hold());
export const advance = (page, ms, frameMs) => page.evaluate((a, b) => window.testClock.advance(a, b), ms, frameMs);

// Waits for f in the page without the page's frames (they may be held).
export const until = (page, f, ...args) => page.waitForFunction(f, { polling: 50, timeout: 60000 }, ...args);
