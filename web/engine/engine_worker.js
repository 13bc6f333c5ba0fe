// The engine's worker: runs the program's module and hands the page the
// table's rows as they are written (their bytes, values and the separation
// of the two), then, once the run has ended well, that the table is whole,
// and its SHA-256, hashed as it was written.
import { createRowReader } from './parse_table.js';
import { createSha256 } from './sha256.js';
import { runProgram } from './wasi.js';

// Rows go to the page at most this often while the program runs (the first
// at once): a message a block would cost the page more than it shows.
const HAND_MS = 16;

const transfers = (part) => [part.bytes.buffer, part.values.buffer, part.starts.buffer, part.separation.buffer];

self.onmessage = (event) => {
  let reader = null;
  try {
    // The page fetched and compiled the module while this worker started.
    const module = event.data.module;
    reader = createRowReader();
    let handedAt = -Infinity;
    const hand = (file) => {
      const part = reader.read(file.bytes, file.size);
      if (part) self.postMessage({ kind: 'rows', ...part }, transfers(part));
    };
    // Hashed as it is written, the table's digest is there when it is whole.
    const hash = createSha256();
    const begun = performance.now();
    const run = runProgram(module, (file) => {
      hash.update(file.bytes, file.size);
      const now = performance.now();
      if (now - handedAt < HAND_MS) return;
      handedAt = now;
      hand(file);
    });
    const runMs = performance.now() - begun;
    // 255: WebAssembly has no command processor to draw with; the table is written.
    if (run.status !== 255 || run.stderr !== '') {
      throw new Error(`the program ended with status ${run.status}${run.stderr ? ': ' + run.stderr.trim() : ''}`);
    }
    hand({ bytes: run.table, size: run.table.length });
    if (reader.at !== run.table.length) throw new Error('the table ends inside a row');
    self.postMessage({ kind: 'table', size: run.table.length, runMs });
    self.postMessage({ kind: 'digest', digest: hash.digest(run.table) });
  } catch (e) {
    self.postMessage({ kind: 'error', engine: true, text: e instanceof Error ? `${e.name === 'Error' ? '' : e.name + ': '}${e.message}` : String(e) });
  }
};
