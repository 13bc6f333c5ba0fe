// The engine's worker: runs the program's module, then hands the page the
// table's bytes, its SHA-256, its values and the separation of the two.
import { parseTable, separations } from './parse_table.js';
import { sha256 } from './sha256.js';
import { runProgram } from './wasi.js';

self.onmessage = (event) => {
  try {
    // The page fetched and compiled the module while this worker started.
    const module = event.data.module;
    const begun = performance.now();
    const run = runProgram(module);
    const runMs = performance.now() - begun;
    // 255: WebAssembly has no command processor to draw with; the table is written.
    if (run.status !== 255 || run.stderr !== '') {
      throw new Error(`the program ended with status ${run.status}${run.stderr ? ': ' + run.stderr.trim() : ''}`);
    }
    const copy = run.table.slice();
    self.postMessage({ kind: 'table', table: copy, runMs }, [copy.buffer]);
    const digest = sha256(run.table);
    self.postMessage({ kind: 'digest', digest });
    const { values, starts, rows } = parseTable(run.table);
    const separation = separations(values, rows);
    self.postMessage({ kind: 'analysis', values, starts, rows, separation, digest, runMs },
                     [values.buffer, starts.buffer, separation.buffer]);
  } catch (e) {
    self.postMessage({ kind: 'error', engine: true, text: e instanceof Error ? `${e.name === 'Error' ? '' : e.name + ': '}${e.message}` : String(e) });
  }
};
