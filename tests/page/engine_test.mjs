// The engine's modules outside the browser: the program's module run under
// the page's WASI writes the program's table, and the page reads it back
// into the rows and separations the views draw.
//   node engine_test.mjs <twinflux.wasm> <table's SHA-256>
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { argv } from 'node:process';
import { parseTable, separations } from '../../web/engine/parse_table.js';
import { sha256 } from '../../web/engine/sha256.js';
import { runProgram } from '../../web/engine/wasi.js';
import { firstReaching } from '../../web/page/numbers.js';
import { COLUMNS, ROWS, STEP } from '../../web/shared/table.js';

const [programPath, TABLE_SHA256] = argv.slice(2);
const run = runProgram(new WebAssembly.Module(readFileSync(programPath)));
// 255: no command processor to draw with, after the table is written.
assert.deepEqual([run.status, run.stderr], [255, '']);
assert.equal(createHash('sha256').update(run.table).digest('hex'), TABLE_SHA256);
assert.equal(sha256(run.table), TABLE_SHA256);

const { values, starts, rows } = parseTable(run.table);
assert.equal(rows, ROWS);
const text = Buffer.from(run.table).toString('latin1');
const lines = text.split('\r\n').slice(0, -1);
// Each row where the table has it, and its fields the doubles nearest its decimals.
for (const r of [0, 1, 4899, 5000, ROWS - 1]) {
  assert.equal(text.slice(starts[r], starts[r + 1]), `${lines[r]}\r\n`, `row ${r}`);
  assert.deepEqual(Array.from(values.subarray(r * COLUMNS, (r + 1) * COLUMNS)), lines[r].trim().split(' ').map(Number), `row ${r}`);
  assert.equal(values[r * COLUMNS], Number((r * STEP).toFixed(6)), `row ${r}'s time`);
}
// The separation as printed: the marks the page shows.
const separation = separations(values, rows);
assert.equal(firstReaching(separation, 0.001).toFixed(3), '18.425');
assert.equal(firstReaching(separation, 1).toFixed(3), '23.925');
const fields = lines[5000].trim().split(' ').map(Number);
assert.equal(separation[5000], Math.max(...[1, 2, 3].map((i) => Math.abs(fields[i + 3] - fields[i]))));
console.log(`the engine writes the program's table, ${rows} rows read back`);
