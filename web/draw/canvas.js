// What every picture draws with.

import { COLOUR } from '../shared/roles.js';

export const FONT = 'system-ui, sans-serif';

// The one way the pictures draw a line through points: point(i) for i from
// first to last gives each [x, y]; the path is begun here and left to stroke.
export function polyline(c, first, last, point) {
  c.beginPath();
  for (let i = first; i <= last; ++i) {
    const [x, y] = point(i);
    if (i === first) c.moveTo(x, y); else c.lineTo(x, y);
  }
}

// A straight line from (x0, y0) to (x1, y1), stroked.
export function segment(c, x0, y0, x1, y1) {
  c.beginPath();
  c.moveTo(x0, y0);
  c.lineTo(x1, y1);
  c.stroke();
}

// The canvas's device pixels per CSS pixel.
export const pixelRatio = (canvas) => canvas.width / canvas.clientWidth || 1;

// The canvas to its laid-out size in device pixels (clearing it); keeps its
// size where it is not laid out.
export function fitToLayout(canvas) {
  const dpr = window.devicePixelRatio || 1;
  canvas.width = Math.round(canvas.clientWidth * dpr) || canvas.width;
  canvas.height = Math.round(canvas.clientHeight * dpr) || canvas.height;
}

// The charts' axes: grid lines one device pixel wide, their numbers right
// aligned and centred on their lines.
export function axisStyle(c, dpr) {
  c.font = `${11 * dpr}px ${FONT}`;
  c.lineWidth = dpr;
  c.strokeStyle = COLOUR.grid;
  c.fillStyle = COLOUR.muted;
  c.textAlign = 'right';
  c.textBaseline = 'middle';
}
