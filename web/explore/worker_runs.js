// The explorer, its worker side: the program's integrator (the core, as the module
// twinflux_explore) for other starts. Separations here are on the stored
// doubles, not on printed digits.
import { VARIANTS } from '../shared/roles.js';
import { COLUMNS, FIRST, ROWS, STEP, T_END, separation } from '../shared/table.js';
import { moduleBytes } from '../shared/load.js';
import { sha256 } from '../engine/sha256.js';

const FORMAT_CHUNK = 500;  // rows formatted a call
const FIELD_MAX = 317;     // the longest field the formatter writes (format_field.h)
const LYAPUNOV_STRETCHES = 10;  // the estimate's stretches (explorer_module.h)

// The explorer's module, compiled and started: advance() runs the core's
// steps for any number of trajectories with the parameters given (sigma,
// rho, beta as doubles), nextTime() the program's time update.
export async function loadExplorer(source) {
  const module = await WebAssembly.compile(await moduleBytes(source));
  const fail = () => { throw new Error('the explorer tried to write'); };
  const instance = await WebAssembly.instantiate(module, {
    wasi_snapshot_preview1: { fd_write: fail, fd_seek: fail, fd_close: fail, proc_exit: fail },
  });
  const e = instance.exports;
  e._initialize();
  const buffer = e.explore_alloc(3 * 512);
  let rowsIn = 0, rowsOut = 0;  // the buffers for formatRows, made at its first call
  let variantIn = 0, variantOut = 0, variantSize = 0;  // and for variantRows
  let lyapunovOut = 0;
  return {
    // count trajectories' x, y, z, advanced by steps each.
    advance(xyz, steps, { sigma, rho, beta }) {
      const view = new Float64Array(e.memory.buffer, buffer, xyz.length);
      view.set(xyz);
      e.explore_advance(buffer, xyz.length / 3, steps, sigma, rho, beta);
      xyz.set(new Float64Array(e.memory.buffer, buffer, xyz.length));
    },
    nextTime: e.explore_next_time,
    // The largest Lyapunov exponent for the parameters, by the module's
    // Benettin estimate (web/explorer_module.h): { exponent, spread, stretches, speed, overflow,
    // method: its times and first distance }.
    lyapunov({ sigma, rho, beta }) {
      lyapunovOut ||= e.explore_alloc(LYAPUNOV_STRETCHES + 8);
      e.explore_lyapunov(sigma, rho, beta, lyapunovOut);
      const v = new Float64Array(e.memory.buffer, lyapunovOut, LYAPUNOV_STRETCHES + 8).slice();
      const n = LYAPUNOV_STRETCHES;
      return { exponent: v[0], spread: v[1], stretches: Array.from(v.subarray(2, 2 + n)), speed: v[2 + n], overflow: v[3 + n],
               method: { transient: v[4 + n] * STEP, renorm: v[5 + n] * STEP, stretch: v[5 + n] * v[6 + n] * STEP, d0: v[7 + n] } };
    },
    // One trajectory from xyz by steps of a variant's own in its arithmetic
    // (web/precision.h): x, y, z a step.
    variantRows(variant, xyz, steps, { sigma, rho, beta }) {
      variantIn ||= e.explore_alloc(3);
      // Grown to the longest run asked for (the module frees nothing: the few
      // smaller ones before it stay).
      if (steps > variantSize) {
        variantOut = e.explore_alloc(3 * steps);
        variantSize = steps;
      }
      new Float64Array(e.memory.buffer, variantIn, 3).set(xyz);
      if (!e.explore_variant_rows(variant, variantIn, steps, variantOut, sigma, rho, beta)) throw new Error(`no variant ${variant}`);
      return new Float64Array(e.memory.buffer, variantOut, 3 * steps).slice();
    },
    // The rows of values (COLUMNS doubles each) as CSV text in the table's
    // own fields, by the program's formatter: bytes.
    formatRows(values) {
      rowsIn ||= e.explore_alloc(FORMAT_CHUNK * COLUMNS);
      rowsOut ||= e.explore_alloc(Math.ceil((FORMAT_CHUNK * COLUMNS * (FIELD_MAX + 1) + FORMAT_CHUNK + 1) / 8));
      const rows = values.length / COLUMNS;
      const parts = [];
      for (let r = 0; r < rows; r += FORMAT_CHUNK) {
        const n = Math.min(FORMAT_CHUNK, rows - r);
        new Float64Array(e.memory.buffer, rowsIn, n * COLUMNS).set(values.subarray(r * COLUMNS, (r + n) * COLUMNS));
        const length = e.explore_format_rows(rowsIn, n, COLUMNS, rowsOut);
        parts.push(new Uint8Array(e.memory.buffer, rowsOut, length).slice());
      }
      const bytes = new Uint8Array(parts.reduce((sum, p) => sum + p.length, 0));
      parts.reduce((at, p) => { bytes.set(p, at); return at + p.length; }, 0);
      return bytes;
    },
  };
}

// The pair from (0, 1, 1) and (0, y1, 1) as the program runs it: rows of
// the time and both states one step later, as the table's columns, until
// the time reaches T_END or, with stopAtUnit, the separation reaches 1.
// A run whose values overflow stops there: overflow is the row's time.
export function runPair(explorer, y1, params, stopAtUnit) {
  const xyz = new Float64Array([0, 1, 1, 0, y1, 1]);
  const values = new Float64Array(ROWS * COLUMNS);
  const separations = new Float64Array(ROWS);
  let t = 0;
  let rows = 0;
  let milli = NaN;
  let unit = NaN;
  let overflow = NaN;
  while (t < T_END) {
    explorer.advance(xyz, 1, params);
    if (!xyz.every(Number.isFinite)) {
      overflow = t;
      break;
    }
    const b = rows * COLUMNS;
    values[b] = t;
    values.set(xyz, b + FIRST);
    const d = separation(xyz, 0);
    separations[rows] = d;
    if (Number.isNaN(milli) && d >= 0.001) milli = t;
    if (Number.isNaN(unit) && d >= 1) unit = t;
    ++rows;
    t = explorer.nextTime(t);
    if (stopAtUnit && !Number.isNaN(unit)) break;
  }
  return { values: values.slice(0, rows * COLUMNS), separation: separations.slice(0, rows), rows, milli, unit, overflow };
}

// The program's first trajectory, from (0, 1, 1), and each variant of it
// (web/shared/roles.js; the program's own step is the module's variant 0):
// each variant's separation from the program's run at every row, the row
// times where it first reaches 0.001 and 1, and the SHA-256 of its state at
// the rows' times (x, y, z doubles a row, little-endian, as the native twin
// writes them). A variant that takes `steps` steps a row is compared after
// each row's last. A variant whose values overflow stops there.
export function runPrecision(explorer, params) {
  const start = [0, 1, 1];
  const program = explorer.variantRows(0, start, ROWS, params);
  const pair = new Float64Array(6);
  return VARIANTS.map(({ flag: name, number, steps: perRow }) => {
    const steps = explorer.variantRows(number, start, ROWS * perRow, params);
    const rows = new Float64Array(3 * ROWS);
    for (let n = 0; n < ROWS; ++n) rows.set(steps.subarray(3 * ((n + 1) * perRow - 1), 3 * (n + 1) * perRow), 3 * n);
    const separations = new Float64Array(ROWS);
    let milli = NaN, unit = NaN, overflow = NaN;
    let t = 0, n = 0;
    for (; n < ROWS; ++n, t = explorer.nextTime(t)) {
      pair.set(program.subarray(3 * n, 3 * n + 3));
      pair.set(rows.subarray(3 * n, 3 * n + 3), 3);
      if (!pair.every(Number.isFinite)) {
        overflow = t;
        break;
      }
      const d = separation(pair, 0);
      separations[n] = d;
      if (Number.isNaN(milli) && d >= 0.001) milli = t;
      if (Number.isNaN(unit) && d >= 1) unit = t;
    }
    return { name, separation: separations.slice(0, n), rows: n, milli, unit, overflow,
             sha256: sha256(new Uint8Array(rows.buffer)) };
  });
}

// The cloud's starts: the 257 points of the integer lattice within radius 4,
// in the order i, j, k from -4 to 4, scaled by Δy/4 and added to (0, 1, 1).
export function cloudStarts(dy) {
  const q = dy / 4;
  const starts = [];
  for (let i = -4; i <= 4; ++i) for (let j = -4; j <= 4; ++j) for (let k = -4; k <= 4; ++k) {
    if (i * i + j * j + k * k <= 16) starts.push(i * q, 1 + j * q, 1 + k * q);
  }
  return new Float64Array(starts);
}
