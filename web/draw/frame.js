// The one frame every chart is drawn in: the plot area inside its margins in
// device pixels, the run's time across it (or up its side) and its ticks.
import { T_END } from '../shared/table.js';
import { COLOUR } from '../shared/roles.js';
import { pixelRatio, segment } from './canvas.js';

// The plot area inside margins (CSS pixels), with time across it.
export function chartFrame(canvas, margins) {
  const dpr = pixelRatio(canvas);
  const margin = { left: margins.left * dpr, right: margins.right * dpr, top: margins.top * dpr, bottom: margins.bottom * dpr };
  const w = canvas.width - margin.left - margin.right;
  const h = canvas.height - margin.top - margin.bottom;
  return {
    dpr, margin, w, h,
    x: (t) => margin.left + w * t / T_END,
    time: (px) => (px - margin.left) / w * T_END,
    // The run's time up the side instead: 0 at the bottom.
    up: (t) => margin.top + h * (1 - t / T_END),
    // A value between low and high up the side: high at the top.
    level: (v, low, high) => margin.top + h * (high - v) / (high - low),
  };
}

// A grid line across the plot at height y, its label left of the axis (in
// the style the caller set).
export function rowTick(c, f, y, label) {
  segment(c, f.margin.left, y, f.margin.left + f.w, y);
  if (label !== undefined) c.fillText(label, f.margin.left - 6 * f.dpr, y);
}

// The time axis along the bottom: a line and a number every 10.
export function timeAxis(c, f) {
  c.fillStyle = COLOUR.muted;
  c.textAlign = 'center';
  c.textBaseline = 'top';
  c.strokeStyle = COLOUR.grid;
  c.lineWidth = f.dpr;
  const bottom = c.canvas.height - f.margin.bottom;
  for (let t = 0; t <= T_END; t += 10) {
    segment(c, f.x(t), f.margin.top, f.x(t), bottom);
    c.fillText(String(t), f.x(t), bottom + 4 * f.dpr);
  }
}
