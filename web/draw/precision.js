// The precision variants: each one's separation from the program's run
// against time, on a log scale, with its dots where it first reaches 0.001
// and 1.
import { STEP } from '../shared/table.js';
import { decade } from '../shared/notation.js';
import { COLOUR, VARIANTS } from '../shared/roles.js';
import { axisStyle, polyline } from './canvas.js';
import { chartFrame, rowTick, timeAxis } from './frame.js';

const LOW = -17;  // the bottom edge: below the least difference of two doubles near 1
const HIGH = 3;

// precision: { variants: [{ name, separation, rows, milli, unit }] }, or null before it is computed.
export function drawPrecision(canvas, precision) {
  const c = canvas.getContext('2d');
  const f = chartFrame(canvas, { left: 48, right: 12, top: 10, bottom: 22 });
  const { dpr, x } = f;
  const y = (e) => f.level(e, LOW, HIGH);
  const level = (d) => Math.log10(Math.max(d, 10 ** LOW));
  c.clearRect(0, 0, canvas.width, canvas.height);
  axisStyle(c, dpr);
  for (let e = LOW + 2; e <= HIGH; e += 3) rowTick(c, f, y(e), decade(e));
  // The bottom edge: no difference at all, or one below any double's there.
  c.fillText('0', f.margin.left - 6 * dpr, y(LOW));
  timeAxis(c, f);
  // 0.001 and 1, the two levels whose times the table lists.
  c.strokeStyle = COLOUR.levels;
  c.setLineDash([4 * dpr, 4 * dpr]);
  for (const e of [-3, 0]) rowTick(c, f, y(e));
  c.setLineDash([]);
  if (!precision) return;
  for (const v of precision.variants) {
    // Each variant's colour and dash, so that neither alone tells them apart.
    const { colour, dash } = VARIANTS.find((r) => r.flag === v.name);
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
