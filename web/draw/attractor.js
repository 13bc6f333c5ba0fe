// The 3D view: the attractor drawn once on a backdrop canvas, the two
// trajectories with their trails (and the cloud) drawn over it each frame.
import { COLUMNS, FIRST, SECOND } from '../shared/table.js';
import { BLUE, FONT, INK, PURPLE, RED } from './colours.js';
import { pixelRatio, polyline } from './canvas.js';

export const DEFAULT_VIEW = Object.freeze({ rotX: 68, rotZ: 38 });  // as attractor.png: set view 68, 38
const TRAIL = 150;  // rows: 0.75 units of time
export const RING_RADIUS = 9;  // trajectory 1's ring, CSS pixels
export const VIEW_SIZE = Object.freeze({ width: 640, height: 520 });  // the picture's own size, CSS pixels

// The view's angles turned by dx about the screen's x and dz about z.
export function turned(angles, dx, dz) {
  return { rotX: Math.min(180, Math.max(0, angles.rotX + dx)), rotZ: ((angles.rotZ + dz) % 360 + 360) % 360 };
}

// gnuplot's view: turn by rotZ about z, then by rotX about the screen's x;
// each axis first scaled to [-1, 1] over the ranges attractor.png shows.
function rotation({ rotX, rotZ }) {
  const a = rotZ * Math.PI / 180;
  const b = rotX * Math.PI / 180;
  return { ca: Math.cos(a), sa: Math.sin(a), cb: Math.cos(b), sb: Math.sin(b) };
}

function project(turn, x, y, z) {
  const nx = x / 20, ny = y / 30, nz = (z - 25) / 25 * 1.1;
  const px = nx * turn.ca + ny * turn.sa;
  const py = -nx * turn.sa + ny * turn.ca;
  return [px, py * turn.cb + nz * turn.sb];
}

const BOX = [];
for (const x of [-20, 20]) for (const y of [-30, 30]) for (const z of [0, 50]) BOX.push([x, y, z]);

// Where the projection lands on the canvas: as gnuplot, the default view's
// box fills the picture in both directions.
function fit(canvas) {
  const turn = rotation(DEFAULT_VIEW);
  let minX = Infinity, maxX = -Infinity, minY = Infinity, maxY = -Infinity;
  for (const corner of BOX) {
    const [px, py] = project(turn, ...corner);
    minX = Math.min(minX, px); maxX = Math.max(maxX, px);
    minY = Math.min(minY, py); maxY = Math.max(maxY, py);
  }
  const w = canvas.width, h = canvas.height;
  const sx = 0.92 * w / (maxX - minX), sy = 0.92 * h / (maxY - minY);
  return { sx, sy, cx: w / 2 - sx * (minX + maxX) / 2, cy: h / 2 + sy * (minY + maxY) / 2 };
}

// Where (x, y, z) lands on a canvas of size (device pixels) in the view of angles.
export function placeOnCanvas(size, angles) {
  const place = fit(size);
  const turn = rotation(angles);
  return (x, y, z) => {
    const [px, py] = project(turn, x, y, z);
    return [place.cx + place.sx * px, place.cy - place.sy * py];
  };
}

// (values, r) => how far apart the two of row r are drawn, in pixels, in the
// default view at the picture's own size.
export function defaultViewApart() {
  const place = fit(VIEW_SIZE);
  const turn = rotation(DEFAULT_VIEW);
  return (values, r) => {
    const b = r * COLUMNS;
    const [ax, ay] = project(turn, values[b + FIRST], values[b + FIRST + 1], values[b + FIRST + 2]);
    const [bx, by] = project(turn, values[b + SECOND], values[b + SECOND + 1], values[b + SECOND + 2]);
    return Math.hypot(place.sx * (bx - ax), place.sy * (by - ay));
  };
}

// The box, its axes' names and trajectory 0's whole path.
function drawBackdrop(c, toScreen, { values, rows }, dpr) {
  // The box, as gnuplot's border 4095, faint.
  c.strokeStyle = '#d0d0d0';
  c.lineWidth = dpr;
  c.beginPath();
  for (let i = 0; i < 8; ++i) for (let j = i + 1; j < 8; ++j) {
    const [a, b] = [BOX[i], BOX[j]];
    if ((a[0] !== b[0]) + (a[1] !== b[1]) + (a[2] !== b[2]) !== 1) continue;
    c.moveTo(...toScreen(...a));
    c.lineTo(...toScreen(...b));
  }
  c.stroke();
  c.fillStyle = INK;
  c.font = `${13 * dpr}px ${FONT}`;
  c.textAlign = 'center';
  c.textBaseline = 'middle';
  // Each name beside its edge, kept inside the picture however it is turned.
  const inside = ([x, y]) => [Math.min(c.canvas.width - 10 * dpr, Math.max(10 * dpr, x)),
                              Math.min(c.canvas.height - 10 * dpr, Math.max(10 * dpr, y))];
  c.fillText('x', ...inside(toScreen(0, -34, 0)));
  c.fillText('y', ...inside(toScreen(23, 0, 0)));
  c.fillText('z', ...inside(toScreen(-23, -33, 25)));
  c.strokeStyle = 'rgba(120, 120, 120, 0.55)';
  c.lineWidth = 0.9 * dpr;
  polyline(c, 0, rows - 1, (r) => {
    const b = r * COLUMNS + FIRST;
    return toScreen(values[b], values[b + 1], values[b + 2]);
  });
  c.stroke();
}

// The smallest box around what a frame draws, to clear it on the next.
class Bounds {
  constructor() { this.x0 = Infinity; this.y0 = Infinity; this.x1 = -Infinity; this.y1 = -Infinity; }

  add(x, y) {
    this.x0 = Math.min(this.x0, x); this.x1 = Math.max(this.x1, x);
    this.y0 = Math.min(this.y0, y); this.y1 = Math.max(this.y1, y);
  }

  padded(pad) {
    return { x0: Math.floor(this.x0 - pad), y0: Math.floor(this.y0 - pad), x1: Math.ceil(this.x1 + pad), y1: Math.ceil(this.y1 + pad) };
  }
}

// The members of the cloud at its stored state nearest row r, as small squares.
function drawCloud(ctx, toScreen, cloud, r, dpr, bounds) {
  const snapshot = Math.round((r + 1) / cloud.stride);
  if (snapshot >= cloud.ready) return;
  ctx.fillStyle = PURPLE;
  const base = snapshot * cloud.members * 3;
  const size = 3.5 * dpr;  // large enough to see at a glance, small enough to see the wings through
  ctx.beginPath();
  for (let k = 0; k < cloud.members; ++k) {
    const b = base + 3 * k;
    const [sx, sy] = toScreen(cloud.states[b], cloud.states[b + 1], cloud.states[b + 2]);
    ctx.rect(sx - size / 2, sy - size / 2, size, size);
    bounds.add(sx, sy);
  }
  ctx.fill();
}

// A trajectory's last TRAIL rows up to r; offset is where its x stands in a row.
function drawTrail(ctx, toScreen, values, r, offset, color, width, bounds) {
  ctx.strokeStyle = color;
  ctx.lineWidth = width;
  ctx.lineJoin = 'round';
  polyline(ctx, Math.max(0, r - TRAIL), r, (k) => {
    const b = k * COLUMNS + offset;
    const [sx, sy] = toScreen(values[b], values[b + 1], values[b + 2]);
    bounds.add(sx, sy);
    return [sx, sy];
  });
  ctx.stroke();
}

// The blue dot inside the red ring at row r.
function drawPair(ctx, values, r, toScreen, dpr) {
  const b = r * COLUMNS;
  const [x1, y1] = toScreen(values[b + SECOND], values[b + SECOND + 1], values[b + SECOND + 2]);
  const [x0, y0] = toScreen(values[b + FIRST], values[b + FIRST + 1], values[b + FIRST + 2]);
  ctx.strokeStyle = RED;
  ctx.lineWidth = 2.5 * dpr;
  ctx.beginPath();
  ctx.arc(x1, y1, RING_RADIUS * dpr, 0, 2 * Math.PI);
  ctx.stroke();
  ctx.fillStyle = BLUE;
  ctx.beginPath();
  ctx.arc(x0, y0, 4.5 * dpr, 0, 2 * Math.PI);
  ctx.fill();
  // Where the two are drawn, in CSS pixels, for anyone who checks the picture.
  ctx.canvas.dataset.dot0 = `${(x0 / dpr).toFixed(1)},${(y0 / dpr).toFixed(1)}`;
  ctx.canvas.dataset.ring1 = `${(x1 / dpr).toFixed(1)},${(y1 / dpr).toFixed(1)}`;
}

// The view on canvas over its backdrop canvas, drawn by draw() each frame.
export function createAttractor(canvas, backdrop) {
  const ctx = canvas.getContext('2d');
  let backdropOf = null;  // the data and angles the backdrop shows
  let drawn = null;       // what the last frame covered

  // behind: the rows the backdrop shows, data's or fewer of the same table;
  // null leaves the backdrop for a later frame.
  function draw(data, r, angles, cloud, behind = data) {
    const dpr = pixelRatio(canvas);
    const toScreen = placeOnCanvas(canvas, angles);
    if (behind && (!backdropOf || backdropOf.data !== behind || backdropOf.angles !== angles)) {
      backdrop.width = canvas.width;
      backdrop.height = canvas.height;
      drawn = null;
      drawBackdrop(backdrop.getContext('2d'), toScreen, behind, dpr);
      backdropOf = { data: behind, angles };
    }
    // Only what the last frame drew is cleared.
    if (drawn) ctx.clearRect(drawn.x0, drawn.y0, drawn.x1 - drawn.x0, drawn.y1 - drawn.y0);
    else ctx.clearRect(0, 0, canvas.width, canvas.height);
    const bounds = new Bounds();
    if (cloud) drawCloud(ctx, toScreen, cloud, r, dpr, bounds);
    drawTrail(ctx, toScreen, data.values, r, SECOND, RED, 2.5 * dpr, bounds);
    drawTrail(ctx, toScreen, data.values, r, FIRST, BLUE, 1.5 * dpr, bounds);
    drawn = bounds.padded(14 * dpr);
    drawPair(ctx, data.values, r, toScreen, dpr);
  }

  // The canvas to its laid-out size in device pixels.
  function resize() {
    const dpr = window.devicePixelRatio || 1;
    canvas.width = Math.round(canvas.clientWidth * dpr) || 640;
    canvas.height = Math.round(canvas.clientHeight * dpr) || 520;
    drawn = null;
    backdropOf = null;
  }

  return { draw, resize };
}
