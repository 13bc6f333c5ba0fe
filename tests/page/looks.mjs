// The records' colours (web/shared/roles.js) as the page's tests compare
// pixels with them.
import { COLOUR } from '../../web/shared/roles.js';

// A #rrggbb colour as [r, g, b].
export const rgbOf = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));

// Whether a pixel [r, g, b, ...] is a role's page colour within tolerance a
// channel (the edges' smoothing).
export function isRole(pixel, role, tolerance) {
  return rgbOf(COLOUR[role]).every((v, i) => Math.abs(pixel[i] - v) <= tolerance);
}
