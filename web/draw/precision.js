// The precision variants: each one's separation from the program's run
// against time, on a log scale, with its dots where it first reaches 0.001
// and 1.
import { STEP, T_END } from '../shared/table.js';
import { decade } from '../page/numbers.js';
import { BLUE, ORANGE, PURPLE } from './colours.js';
import { axisStyle, pixelRatio, polyline, segment } from './canvas.js';

// Each variant's colour and dash, so that neither alone tells them apart.
export const VARIANT_STYLES = { double: [BLUE, []], single: [ORANGE, [6, 3]], half: [PURPLE, [2, 2]] };
const LOW = -17;  // the bottom edge: below the least difference of two doubles near 1
const HIGH = 3;

// precision: { variants: [{ name, separation, rows, milli, unit }] }, or null before it is computed.
export function drawPrecision(canvas, precision) {
  const c = canvas.getContext('2d');
  const dpr = pixelRatio(canvas);
  const margin = { left: 48 * dpr, right: 12 * dpr, top: 10 * dpr, bottom: 22 * dpr };
  const w = canvas.width - margin.left - margin.right, h = canvas.height - margin.top - margin.bottom;
  const x = (t) => margin.left + w * t / T_END;
  const y = (e) => margin.top + h * (HIGH - e) / (HIGH - LOW);
  const level = (d) => Math.log10(Math.max(d, 10 ** LOW));
  c.clearRect(0, 0, canvas.width, canvas.height);
  axisStyle(c, dpr);
  for (let e = LOW + 2; e <= HIGH; e += 3) {
    segment(c, margin.left, y(e), margin.left + w, y(e));
    c.fillText(decade(e), margin.left - 6 * dpr, y(e));
  }
  // The bottom edge: no difference at all, or one below any double's there.
  c.fillText('0', margin.left - 6 * dpr, y(LOW));
  c.textAlign = 'center';
  c.textBaseline = 'top';
  for (let t = 0; t <= T_END; t += 10) {
    segment(c, x(t), margin.top, x(t), canvas.height - margin.bottom);
    c.fillText(String(t), x(t), canvas.height - margin.bottom + 4 * dpr);
  }
  // 0.001 and 1, the two levels whose times the table lists.
  c.strokeStyle = '#9a9a9a';
  c.setLineDash([4 * dpr, 4 * dpr]);
  for (const e of [-3, 0]) segment(c, margin.left, y(e), margin.left + w, y(e));
  c.setLineDash([]);
  if (!precision) return;
  for (const v of precision.variants) {
    const [colour, dash] = VARIANT_STYLES[v.name];
    c.strokeStyle = colour;
    c.lineWidth = 1.5 * dpr;
    c.setLineDash(dash.map((d) => d * dpr));
    polyline(c, 0, v.rows - 1, (r) => [x(r * STEP), y(level(v.separation[r]))]);
    c.stroke();
    c.setLineDash([]);
    c.fillStyle = colour;
    for (const [t, e] of [[v.milli, -3], [v.unit, 0]]) {
      if (Number.isNaN(t)) continue;
      c.beginPath();
      c.arc(x(t), y(e), 4 * dpr, 0, 2 * Math.PI);
      c.fill();
    }
  }
}
