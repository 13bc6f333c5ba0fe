// The table's text read back into numbers, for the views.
import { COLUMNS, FIRST, PLACES, separation } from '../shared/table.js';

const SCALE = 10 ** PLACES;  // a field's digits over this are its value

// The table's rows: where each starts, and its seven fields as numbers.
// A field is "-ddd.dddddd": its digits as one integer over 10^6 give the
// double nearest the decimal, as strtod reads it.
export function parseTable(table) {
  let rows = 0;
  for (let i = 0; i < table.length; ++i) if (table[i] === 10) ++rows;
  const values = new Float64Array(rows * COLUMNS);
  const starts = new Uint32Array(rows + 1);
  let k = 0;
  let row = 0;
  let i = 0;
  while (i < table.length) {
    if (table[i] === 13 && table[i + 1] === 10) {
      starts[++row] = i + 2;
      i += 2;
      continue;
    }
    let sign = 1;
    if (table[i] === 45) { sign = -1; ++i; }
    let n = 0;
    let c;
    while ((c = table[i]) !== 32 && i < table.length) {
      if (c !== 46) n = n * 10 + (c - 48);
      ++i;
    }
    values[k++] = sign * n / SCALE;
    ++i;
  }
  if (k !== rows * COLUMNS) throw new Error(`the table has ${k} fields in ${rows} rows`);
  return { values, starts, rows };
}

// The separation of each row, as printed.
export function separations(values, rows) {
  const d = new Float64Array(rows);
  for (let r = 0; r < rows; ++r) d[r] = separation(values, r * COLUMNS + FIRST);
  return d;
}

// Reads the table's rows as the program writes them: each read(bytes, size)
// takes the whole rows written since the last, a row not yet ended waiting
// for its end, with copies of their bytes to hand over.
export function createRowReader() {
  let at = 0;    // the first byte not read
  let next = 0;  // the first row not read
  return {
    get at() { return at; },
    read(bytes, size) {
      let end = size;
      while (end > at && bytes[end - 1] !== 10) --end;
      if (end === at) return null;
      const part = bytes.slice(at, end);
      const { values, starts, rows } = parseTable(part);
      const rowsRead = { first: next, rows, bytes: part, values, starts, separation: separations(values, rows) };
      at = end;
      next += rows;
      return rowsRead;
    },
  };
}
