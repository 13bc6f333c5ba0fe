// The program's table as its rows arrive from the engine's worker: the rows
// kept in arrays that grow to the whole table, and the views' data for the
// rows there so far (a new object each time, the same arrays under it).
import { COLUMNS, PROGRAM_DY, ROWS } from '../shared/table.js';
import { firstReaching } from './numbers.js';

const NO_MARKS = Object.freeze({ milli: NaN, unit: NaN });

export function createArrival() {
  let bytes = new Uint8Array(1 << 20);
  let size = 0;
  let values = new Float64Array(ROWS * COLUMNS);
  let separation = new Float64Array(ROWS);
  let starts = new Uint32Array(ROWS + 1);
  let rows = 0;
  const arrival = {};  // what each data object names as the table it grows from

  const grown = (array, length) => {
    if (length <= array.length) return array;
    const larger = new array.constructor(Math.max(length, 2 * array.length));
    larger.set(array);
    return larger;
  };

  return {
    get rows() { return rows; },
    get size() { return size; },

    // A worker's rows message: rows from first, their bytes, values, starts and separations.
    add(part) {
      if (part.first !== rows) throw new Error(`rows from ${part.first} arrived after ${rows}`);
      bytes = grown(bytes, size + part.bytes.length);
      values = grown(values, (rows + part.rows) * COLUMNS);
      separation = grown(separation, rows + part.rows);
      starts = grown(starts, rows + part.rows + 1);
      bytes.set(part.bytes, size);
      values.set(part.values, rows * COLUMNS);
      separation.set(part.separation, rows);
      for (let k = 1; k <= part.rows; ++k) starts[rows + k] = size + part.starts[k];
      rows += part.rows;
      size += part.bytes.length;
    },

    // The rows so far as the views' data; whole, the table with its marks
    // (the times the separation first reaches 0.001 and 1), which a part of
    // the table cannot tell.
    data(whole, runMs) {
      const s = separation.subarray(0, rows);
      return {
        values: values.subarray(0, rows * COLUMNS), starts: starts.subarray(0, rows + 1), rows, separation: s,
        table: bytes.subarray(0, size), exact: false, dy: PROGRAM_DY, arrival, growing: !whole, runMs,
        marks: whole ? { milli: firstReaching(s, 0.001), unit: firstReaching(s, 1) } : NO_MARKS,
      };
    },
  };
}
