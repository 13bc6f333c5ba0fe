// The engine's modules outside the browser: the program's module run under
// the page's WASI writes the program's table, and the page reads it back
// into the rows and separations the views draw.
//   node engine_test.mjs <twinflux.wasm> <table's SHA-256> <page-modules>
// (page-modules: the page's modules as the build filled them in)
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { argv } from 'node:process';
import { pathToFileURL } from 'node:url';

const [programPath, TABLE_SHA256, modules] = argv.slice(2);
const module = (id) => import(pathToFileURL(join(modules, id)).href);
const { createRowReader, parseTable, separations } = await module('engine/parse_table.js');
const { createSha256, sha256 } = await module('engine/sha256.js');
const { runProgram } = await module('engine/wasi.js');
const { firstReaching } = await module('page/numbers.js');
const { COLUMNS, ROWS, STEP } = await module('shared/table.js');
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

// The rows as they are written: the reader hands whole rows only, the run's
// own writes as they come and the table cut at any byte, and what it hands
// is the table, row for row.
function readInPieces(pieces) {
  const reader = createRowReader();
  const parts = [];
  for (const size of pieces) {
    const part = reader.read(run.table, size);
    if (part) parts.push(part);
  }
  return { parts, at: reader.at };
}
const writes = [];
runProgram(new WebAssembly.Module(readFileSync(programPath)), (file) => writes.push(file.size));
const cuts = (step) => Array.from({ length: Math.ceil(run.table.length / step) }, (_, i) => Math.min(run.table.length, (i + 1) * step));
for (const [name, pieces] of [['the run\'s writes', writes], ['every 7 bytes', cuts(7)], ['every 1000 bytes', cuts(1000)],
                              ['a row and a byte', [72, run.table.length]]]) {
  const { parts, at } = readInPieces(pieces);
  assert.equal(at, run.table.length, name);
  assert.ok(parts.length > 1 && parts[0].rows < ROWS, `${name}: ${parts.length} parts`);
  let row = 0;
  let byte = 0;
  for (const part of parts) {
    assert.equal(part.first, row, name);
    assert.equal(part.bytes.at(-1), 10, `${name}: a part ends with a row's end`);
    assert.ok(Buffer.from(part.bytes).equals(Buffer.from(run.table.subarray(byte, byte + part.bytes.length))), `${name}: bytes at ${byte}`);
    assert.deepEqual(part.values, values.subarray(row * COLUMNS, (row + part.rows) * COLUMNS), `${name}: values of rows from ${row}`);
    assert.deepEqual(part.separation, separation.subarray(row, row + part.rows), `${name}: separations from ${row}`);
    assert.equal(part.starts[part.rows], part.bytes.length, name);
    row += part.rows;
    byte += part.bytes.length;
  }
  assert.equal(row, ROWS, name);
  // Hashed as it comes, in the same pieces: the table's digest.
  const hash = createSha256();
  for (const size of pieces) hash.update(run.table, size);
  assert.equal(hash.digest(run.table), TABLE_SHA256, name);
}
// The program writes its table in blocks of 8 KiB, rows split across them.
assert.equal(writes.length, Math.ceil(run.table.length / 8192));

console.log(`the engine writes the program's table, ${rows} rows read back`);
