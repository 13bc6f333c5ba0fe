// The page's folder served with one of its scripts (the engine's worker,
// worker.js, or the explorer's, explore_worker.js) begun by a prefix: a
// test's hold on a worker, which the page itself never has.
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { folder, serve } from './harness.mjs';

export async function withPrefixed(file, prefix, body) {
  const copy = mkdtempSync(join(tmpdir(), 'twinflux-page-'));
  cpSync(folder, copy, { recursive: true });
  writeFileSync(join(copy, file), prefix + readFileSync(join(folder, file), 'utf8'));
  const server = await serve(copy);
  try {
    return await body(server.port);
  } finally {
    await server.close();
    rmSync(copy, { recursive: true, force: true });
  }
}

export const withEnginePrefix = (prefix, body) => withPrefixed('worker.js', prefix, body);

// The worker's first rows go to the page; what it posts after them waits
// until the page says 'release' on the channel (release(page)), or goes
// one message at a time on 'next' (releaseNext(page)).
export const HOLD_AFTER_FIRST_ROWS = `(() => {
  const post = self.postMessage.bind(self);
  const held = [];
  let first = true;
  let released = false;
  self.testChannel = new BroadcastChannel('twinflux-test');
  self.testChannel.onmessage = (e) => {
    if (e.data === 'next') {
      if (held.length) post(...held.shift());
      return;
    }
    released = true;
    for (const [m, t] of held.splice(0)) post(m, t);
  };
  self.postMessage = (message, transfer) => {
    if (released || (first && message.kind === 'rows')) post(message, transfer); else held.push([message, transfer]);
    if (message.kind === 'rows') first = false;
  };
})();
`;
const say = (page, what) => page.evaluate((w) => { window.testChannel ??= new BroadcastChannel('twinflux-test'); window.testChannel.postMessage(w); }, what);
export const release = (page) => say(page, 'release');
export const releaseNext = (page) => say(page, 'next');

// The program's writes to its table fail from the 41st block on, as on a
// full disk: it says so and exits 1, after some rows have reached the page.
export const DISK_FULL_AFTER_40_BLOCKS = `(() => {
  const Instance = WebAssembly.Instance;
  WebAssembly.Instance = function (module, imports) {
    const calls = imports.wasi_snapshot_preview1;
    const write = calls.fd_write;
    let tableWrites = 0;
    calls.fd_write = (fd, ...rest) => (fd > 3 && ++tableWrites > 40 ? 51 : write(fd, ...rest));  // 51: ENOSPC
    return new Instance(module, imports);
  };
})();
`;
