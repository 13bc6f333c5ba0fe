// The records' colours (web/shared/roles.js) as the page's tests compare
// pixels with them: the one place the tests turn a colour of the page into
// a pixel's values (harness.mjs passes colour and isRole on).
import assert from 'node:assert/strict';
import { COLOUR } from '../../web/shared/roles.js';

// A #rrggbb colour as [r, g, b].
export const rgbOf = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));

// The colour of a drawn thing by its role ('trajectory 0' or trajectory0), as [r, g, b].
export function colour(role) {
  const hex = COLOUR[role.replace(' ', '')];
  assert.ok(hex, `no colour for ${role}`);
  return rgbOf(hex);
}

// Whether a pixel [r, g, b, ...] is a role's page colour within tolerance a
// channel (the edges' smoothing).
export function isRole(pixel, role, tolerance) {
  return colour(role).every((v, i) => Math.abs(pixel[i] - v) <= tolerance);
}
