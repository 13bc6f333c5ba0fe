// The law: for each decade of Δy, the times at which the separation first
// reaches 0.001 and 1, with the theory's slope, and the current Δy ringed.
import { DECADES, T_END } from '../shared/table.js';
import { decade } from '../shared/notation.js';
import { COLOUR } from '../shared/roles.js';
import { axisStyle, segment } from './canvas.js';
import { chartFrame, rowTick } from './frame.js';

// law: per decade { milli, unit, apart } where known; current: { dy, times };
// exponent: the largest Lyapunov exponent for the law's parameters, null
// where it is not clearly positive (no line then).
export function drawLaw(canvas, law, current, exponent = null) {
  const c = canvas.getContext('2d');
  const frame = chartFrame(canvas, { left: 48, right: 16, top: 12, bottom: 30 });
  const { dpr, margin, w } = frame;
  // The decades across, time up the side.
  const f = { ...frame, c, x: (k) => margin.left + w * (k - 0.5) / DECADES, y: frame.up };
  c.clearRect(0, 0, canvas.width, canvas.height);
  axes(f);
  // The theory's slope, ln 10 / exponent per decade, through the points' mean.
  const slope = Math.LN10 / exponent;
  const known = law.map((p, i) => [i + 1, p]).filter(([, p]) => p && p.apart && !Number.isNaN(p.unit));
  if (known.length && exponent !== null) {
    const offset = known.reduce((sum, [k, p]) => sum + p.unit - slope * k, 0) / known.length;
    c.strokeStyle = COLOUR.levels;
    c.lineWidth = 2 * dpr;
    segment(c, f.x(0.5), f.y(offset + slope * 0.5), f.x(DECADES + 0.5), f.y(offset + slope * (DECADES + 0.5)));
  }
  c.textBaseline = 'bottom';
  for (let k = 1; k <= DECADES; ++k) if (law[k - 1]) point(f, k, law[k - 1]);
  // The current Δy, ringed, where its pair has been run.
  if (current.times && !Number.isNaN(current.times.unit)) {
    const k = -Math.log10(current.dy);
    if (k >= 0.5 && k <= DECADES + 0.5) {
      c.strokeStyle = COLOUR.current;
      c.lineWidth = 2 * dpr;
      for (const t of [current.times.milli, current.times.unit]) {
        if (Number.isNaN(t)) continue;
        c.beginPath();
        c.arc(f.x(k), f.y(t), 8 * dpr, 0, 2 * Math.PI);
        c.stroke();
      }
    }
  }
}

// Time up the side, the decades along the bottom.
function axes(f) {
  const { c, dpr, margin, w, h, x, y } = f;
  axisStyle(c, dpr);
  for (let t = 0; t <= T_END; t += 10) rowTick(c, f, y(t), String(t));
  c.textAlign = 'center';
  c.textBaseline = 'top';
  // Every decade labelled where there is room, every other one on a phone.
  const every = w / DECADES < 30 * dpr ? 2 : 1;
  for (let k = 1; k <= DECADES; k += every) c.fillText(decade(-k), x(k), margin.top + h + 4 * dpr);
  c.fillText('Δy', margin.left + w / 2, margin.top + h + 17 * dpr);
  c.save();
  c.translate(10 * dpr, margin.top + h / 2);
  c.rotate(-Math.PI / 2);
  c.fillText('time', 0, 0);
  c.restore();
}

// A decade's two times as dots, or words where there are none.
function point({ c, dpr, x, y }, k, p) {
  if (!p.apart || Number.isNaN(p.unit)) {
    c.fillStyle = COLOUR.muted;
    c.save();
    c.translate(x(k), y(35));
    c.rotate(-Math.PI / 2);
    c.fillText(!p.apart ? '1 + Δy = 1' : `no parting by ${T_END}`, 0, 0);
    c.restore();
  }
  for (const [t, color] of [[p.milli, COLOUR.lawMilli], [p.unit, COLOUR.lawUnit]]) {
    if (!p.apart || Number.isNaN(t)) continue;
    c.fillStyle = color;
    c.beginPath();
    c.arc(x(k), y(t), 4 * dpr, 0, 2 * Math.PI);
    c.fill();
  }
}
