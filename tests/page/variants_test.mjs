// The explorer's precision variants as the page computes them (its module,
// through its own explorer code) against a reference that shares no code
// with the page (variants_reference.cpp): every row of each variant bit for
// bit, and the digest the page shows, for the program's parameters and others.
//   node variants_test.mjs <page-modules> <the explorer's client module, within them> <explorer module> <reference>
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import process, { argv } from 'node:process';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

const [modules, runs, wasm, reference] = argv.slice(2);
// The reference needs x87 long double: skipped only where the host has none;
// on x86-64 a missing reference is a build that went wrong.
if (!existsSync(reference)) {
  if (process.arch !== 'x64') {
    console.log(`skipped: no ${reference} (it needs an x86-64 host, this is ${process.arch})`);
    process.exit(77);
  }
  assert.fail(`no ${reference}, which the native build writes on x86-64`);
}
const module = (id) => import(pathToFileURL(join(modules, id)).href);
const { ROWS } = await module('shared/table.js');
const { VARIANTS } = await module('shared/roles.js');
const { loadExplorer, runPrecision } = await module(runs);
// The module as the one-file page carries it, gzipped in base64.
const explorer = await loadExplorer({ base64: gzipSync(readFileSync(wasm)).toString('base64') });

// The reference writes the program's run and then each variant, in the order
// of the module's numbers (web/precision.h): 0, 1, 2, 3.
const byNumber = [...VARIANTS].sort((a, b) => a.number - b.number);
const ORDER = ['program', ...byNumber.map((v) => v.flag)];
const NUMBERS = { program: 0, ...Object.fromEntries(VARIANTS.map((v) => [v.flag, v.number])) };
const STEPS = { program: 1, ...Object.fromEntries(VARIANTS.map((v) => [v.flag, v.steps])) };
assert.deepEqual(ORDER.map((name) => NUMBERS[name]), [0, 1, 2, 3], 'the reference knows the variants 1 to 3');
// A variant's rows: the state after the last of its steps in each row.
function rowsOf(name, params) {
  const per = STEPS[name];
  const steps = explorer.variantRows(NUMBERS[name], [0, 1, 1], ROWS * per, params);
  const rows = new Float64Array(3 * ROWS);
  for (let n = 0; n < ROWS; ++n) rows.set(steps.subarray(3 * ((n + 1) * per - 1), 3 * (n + 1) * per), 3 * n);
  return rows;
}
const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');

for (const params of [{ sigma: 10, rho: 28, beta: 8 / 3 }, { sigma: 16, rho: 45.92, beta: 4 }]) {
  const out = execFileSync(reference, [params.sigma, params.rho, params.beta, ROWS].map(String), { maxBuffer: 1 << 28 });
  assert.equal(out.length, ORDER.length * ROWS * 3 * 8, 'the reference wrote every row');
  const expected = Object.fromEntries(ORDER.map((name, n) => [name, out.subarray(n * ROWS * 24, (n + 1) * ROWS * 24)]));
  for (const name of ORDER) {
    const got = Buffer.from(rowsOf(name, params).buffer);
    if (!got.equals(expected[name])) {
      const row = Math.floor(got.findIndex((b, i) => b !== expected[name][i]) / 24);
      const at = (b) => Array.from(new Float64Array(b.buffer, b.byteOffset + row * 24, 3));
      assert.fail(`${name} with ${JSON.stringify(params)}: row ${row} (step ${row + 1}) is ${at(got)}, not ${at(expected[name])}`);
    }
  }
  // What the page shows of each: the digest of its rows.
  const shown = runPrecision(explorer, params);
  assert.deepEqual(shown.map((v) => v.name), VARIANTS.map((v) => v.flag));
  for (const v of shown) {
    assert.equal(v.sha256, sha(expected[v.name]), `${v.name} with ${JSON.stringify(params)}: the digest shown`);
  }
  console.log(`${JSON.stringify(params)}: ${ORDER.map((n) => `${n} ${sha(expected[n]).slice(0, 12)}`).join(', ')}`);
}
console.log(`each variant's ${ROWS} rows are the reference's, bit for bit`);
