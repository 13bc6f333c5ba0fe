// The page: starts the engine in a Worker, then shows the table it computed.
'use strict';

const STEP = 0.005;
const COLUMNS = 7;
const LYAPUNOV = 0.906;
const TABLE_SHA256 = '@TWINFLUX_TABLE_SHA256@';  // the build writes it in (make_page.mjs)
const TRAIL = 150;  // rows: 0.75 units of time
const DEFAULT_VIEW = { rotX: 68, rotZ: 38 };  // as attractor.png: set view 68, 38
const BLUE = '#1f5fbf';
const RED = '#d9381e';
const GREEN = '#2a9d3a';
const PURPLE = '#7b3fa0';

const $ = (id) => document.getElementById(id);
const params = new URLSearchParams(location.search);
const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)').matches;

// The controls, disabled in the page until there is a table for them to move.
const CONTROLS = ['play', 'time', 'speed', 'dy-decade', 'dy', 'dy-apply', 'cloud-toggle'];

function fail(reason) {
  $('status').textContent = 'The table could not be computed here.';
  const box = $('failure');
  box.textContent = reason;
  box.hidden = false;
  for (const id of CONTROLS) $(id).disabled = true;
}

// --- numbers in words -----------------------------------------------------

const SUPERSCRIPT = { '-': '⁻', 0: '⁰', 1: '¹', 2: '²', 3: '³', 4: '⁴', 5: '⁵', 6: '⁶', 7: '⁷', 8: '⁸', 9: '⁹' };

// Three significant digits; small values as a power of ten.
function threeDigits(v) {
  if (v === 0) return '0';
  if (Math.abs(v) >= 1000 && Math.abs(v) < 1e6) return String(Number(v.toPrecision(3)));
  if (Math.abs(v) >= 0.001 && Math.abs(v) < 1000) return v.toPrecision(3);
  const [mantissa, exponent] = v.toExponential(2).split('e');
  return `${mantissa} × 10${String(Number(exponent)).replace(/./g, (c) => SUPERSCRIPT[c])}`;
}

function decade(e) {
  if (e === 0) return '1';
  return '10' + String(e).replace(/./g, (c) => SUPERSCRIPT[c]);
}

// --- the 3D view ------------------------------------------------------------

// gnuplot's view: turn by rotZ about z, then by rotX about the screen's x;
// each axis first scaled to [-1, 1] over the ranges attractor.png shows.
function viewMatrix(rotX, rotZ) {
  const a = rotZ * Math.PI / 180;
  const b = rotX * Math.PI / 180;
  const ca = Math.cos(a), sa = Math.sin(a), cb = Math.cos(b), sb = Math.sin(b);
  return { ca, sa, cb, sb };
}

function project(m, x, y, z) {
  const nx = x / 20, ny = y / 30, nz = (z - 25) / 25 * 1.1;
  const px = nx * m.ca + ny * m.sa;
  const py = -nx * m.sa + ny * m.ca;
  return [px, py * m.cb + nz * m.sb];
}

function setupView(data, angles = DEFAULT_VIEW) {
  const canvas = $('view');
  const ctx = canvas.getContext('2d');
  const cache = $('attractor');
  let drawn = null;  // what the last frame covered
  const state = { rotX: angles.rotX, rotZ: angles.rotZ, sx: 1, sy: 1, cx: 0, cy: 0, dirty: true };
  const { values, rows } = data;

  function fit() {
    const m = viewMatrix(DEFAULT_VIEW.rotX, DEFAULT_VIEW.rotZ);
    let minX = Infinity, maxX = -Infinity, minY = Infinity, maxY = -Infinity;
    for (const x of [-20, 20]) for (const y of [-30, 30]) for (const z of [0, 50]) {
      const [px, py] = project(m, x, y, z);
      minX = Math.min(minX, px); maxX = Math.max(maxX, px);
      minY = Math.min(minY, py); maxY = Math.max(maxY, py);
    }
    // As gnuplot, the default view's box fills the picture in both directions.
    const w = canvas.width, h = canvas.height;
    state.sx = 0.92 * w / (maxX - minX);
    state.sy = 0.92 * h / (maxY - minY);
    state.cx = w / 2 - state.sx * (minX + maxX) / 2;
    state.cy = h / 2 + state.sy * (minY + maxY) / 2;
  }

  function toScreen(m, x, y, z) {
    const [px, py] = project(m, x, y, z);
    return [state.cx + state.sx * px, state.cy - state.sy * py];
  }

  function drawCache() {
    cache.width = canvas.width;
    cache.height = canvas.height;
    drawn = null;
    const c = cache.getContext('2d');
    const m = viewMatrix(state.rotX, state.rotZ);
    const dpr = canvas.width / canvas.clientWidth || 1;
    // The box, as gnuplot's border 4095, faint.
    c.strokeStyle = '#d0d0d0';
    c.lineWidth = dpr;
    c.beginPath();
    const corners = [];
    for (const x of [-20, 20]) for (const y of [-30, 30]) for (const z of [0, 50]) corners.push([x, y, z]);
    for (let i = 0; i < 8; ++i) for (let j = i + 1; j < 8; ++j) {
      const [a, b] = [corners[i], corners[j]];
      if ((a[0] !== b[0]) + (a[1] !== b[1]) + (a[2] !== b[2]) !== 1) continue;
      c.moveTo(...toScreen(m, ...a));
      c.lineTo(...toScreen(m, ...b));
    }
    c.stroke();
    c.fillStyle = '#595959';
    c.font = `${13 * dpr}px system-ui, sans-serif`;
    c.textAlign = 'center';
    c.textBaseline = 'middle';
    c.fillText('x', ...toScreen(m, 0, -34, 0));
    c.fillText('y', ...toScreen(m, 23, 0, 0));
    c.fillText('z', ...toScreen(m, -23, -33, 25));
    // The attractor: trajectory 0's whole path.
    c.strokeStyle = 'rgba(120, 120, 120, 0.55)';
    c.lineWidth = 0.9 * dpr;
    c.beginPath();
    for (let r = 0; r < rows; ++r) {
      const b = r * COLUMNS;
      const [sx, sy] = toScreen(m, values[b + 1], values[b + 2], values[b + 3]);
      if (r === 0) c.moveTo(sx, sy); else c.lineTo(sx, sy);
    }
    c.stroke();
    state.dirty = false;
  }

  function trail(m, r, offset, color, width, box) {
    ctx.strokeStyle = color;
    ctx.lineWidth = width;
    ctx.lineJoin = 'round';
    ctx.beginPath();
    for (let k = Math.max(0, r - TRAIL); k <= r; ++k) {
      const b = k * COLUMNS + offset;
      const [sx, sy] = toScreen(m, values[b], values[b + 1], values[b + 2]);
      if (k === r - TRAIL || k === 0) ctx.moveTo(sx, sy); else ctx.lineTo(sx, sy);
      box.x0 = Math.min(box.x0, sx); box.x1 = Math.max(box.x1, sx);
      box.y0 = Math.min(box.y0, sy); box.y1 = Math.max(box.y1, sy);
    }
    ctx.stroke();
  }

  function draw(r, cloud) {
    if (state.dirty) drawCache();
    const dpr = canvas.width / canvas.clientWidth || 1;
    const m = viewMatrix(state.rotX, state.rotZ);
    // Only what the last frame drew is cleared.
    if (drawn) ctx.clearRect(drawn.x0, drawn.y0, drawn.x1 - drawn.x0, drawn.y1 - drawn.y0);
    else ctx.clearRect(0, 0, canvas.width, canvas.height);
    const box = { x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity };
    // The cloud: its members at the stored state nearest this row's.
    const snapshot = cloud ? Math.round((r + 1) / cloud.stride) : -1;
    if (cloud && snapshot < cloud.ready) {
      ctx.fillStyle = PURPLE;
      const base = snapshot * cloud.members * 3;
      const size = 2.2 * dpr;
      ctx.beginPath();
      for (let k = 0; k < cloud.members; ++k) {
        const b = base + 3 * k;
        const [sx, sy] = toScreen(m, cloud.states[b], cloud.states[b + 1], cloud.states[b + 2]);
        ctx.rect(sx - size / 2, sy - size / 2, size, size);
        box.x0 = Math.min(box.x0, sx); box.x1 = Math.max(box.x1, sx);
        box.y0 = Math.min(box.y0, sy); box.y1 = Math.max(box.y1, sy);
      }
      ctx.fill();
    }
    trail(m, r, 4, RED, 2.5 * dpr, box);
    trail(m, r, 1, BLUE, 1.5 * dpr, box);
    const pad = 14 * dpr;
    drawn = { x0: Math.floor(box.x0 - pad), y0: Math.floor(box.y0 - pad), x1: Math.ceil(box.x1 + pad), y1: Math.ceil(box.y1 + pad) };
    const b = r * COLUMNS;
    const [x1, y1] = toScreen(m, values[b + 4], values[b + 5], values[b + 6]);
    const [x0, y0] = toScreen(m, values[b + 1], values[b + 2], values[b + 3]);
    ctx.strokeStyle = RED;
    ctx.lineWidth = 2.5 * dpr;
    ctx.beginPath();
    ctx.arc(x1, y1, 9 * dpr, 0, 2 * Math.PI);
    ctx.stroke();
    ctx.fillStyle = BLUE;
    ctx.beginPath();
    ctx.arc(x0, y0, 4.5 * dpr, 0, 2 * Math.PI);
    ctx.fill();
    // Where the two are drawn, in CSS pixels, for anyone who checks the picture.
    canvas.dataset.dot0 = `${(x0 / dpr).toFixed(1)},${(y0 / dpr).toFixed(1)}`;
    canvas.dataset.ring1 = `${(x1 / dpr).toFixed(1)},${(y1 / dpr).toFixed(1)}`;
  }

  function resize() {
    const dpr = window.devicePixelRatio || 1;
    canvas.width = Math.round(canvas.clientWidth * dpr) || 640;
    canvas.height = Math.round(canvas.clientHeight * dpr) || 520;
    drawn = null;
    fit();
    state.dirty = true;
  }

  function turn(dx, dz) {
    state.rotX = Math.min(180, Math.max(0, state.rotX + dx));
    state.rotZ = ((state.rotZ + dz) % 360 + 360) % 360;
    state.dirty = true;
  }

  function reset() {
    Object.assign(state, DEFAULT_VIEW);
    state.dirty = true;
  }

  return { canvas, draw, resize, turn, reset, angles: () => ({ rotX: state.rotX, rotZ: state.rotZ }) };
}

// --- the charts ----------------------------------------------------------------

const T_END = 70;

function chartFrame(canvas, margins) {
  const dpr = canvas.width / canvas.clientWidth || 1;
  const m = { left: margins.left * dpr, right: margins.right * dpr, top: margins.top * dpr, bottom: margins.bottom * dpr };
  return {
    dpr, m,
    x: (t) => m.left + (canvas.width - m.left - m.right) * t / T_END,
    time: (px) => (px - m.left) / (canvas.width - m.left - m.right) * T_END,
    w: canvas.width - m.left - m.right,
    h: canvas.height - m.top - m.bottom,
  };
}

function timeAxis(c, f, canvas) {
  c.fillStyle = '#595959';
  c.textAlign = 'center';
  c.textBaseline = 'top';
  c.strokeStyle = '#e4e4e4';
  c.lineWidth = f.dpr;
  for (let t = 0; t <= T_END; t += 10) {
    c.beginPath();
    c.moveTo(f.x(t), f.m.top);
    c.lineTo(f.x(t), canvas.height - f.m.bottom);
    c.stroke();
    c.fillText(String(t), f.x(t), canvas.height - f.m.bottom + 4 * f.dpr);
  }
}

function setupSeparation(data, marks, cloud) {
  const canvas = $('separation');
  const cache = canvas;  // drawn once; the cursor is an element over it
  // The table's separations stop at its last digit; the doubles' go down to Δy.
  const LOW = data.exact ? Math.min(-7, Math.floor(Math.log10(data.dy)) - 1) : -7;
  const HIGH = 3;
  const FLOOR = data.exact ? LOW : -6;
  let frame = null;
  const { separation, rows } = data;

  const yOf = (f, e) => f.m.top + f.h * (HIGH - e) / (HIGH - LOW);
  // Floored at the table's last digit, where the two print alike.
  const level = (d) => Math.log10(Math.max(d, 10 ** FLOOR));

  function drawCache() {
    cache.width = canvas.width;
    cache.height = canvas.height;
    const c = cache.getContext('2d');
    const f = frame = chartFrame(canvas, { left: 48, right: 12, top: 10, bottom: 22 });
    c.font = `${11 * f.dpr}px system-ui, sans-serif`;
    c.fillStyle = '#ececec';
    c.fillRect(f.m.left, yOf(f, FLOOR), f.w, yOf(f, LOW) - yOf(f, FLOOR));
    c.fillStyle = '#595959';
    c.textAlign = 'right';
    c.textBaseline = 'middle';
    if (!data.exact) {
      c.fillText("below the table's last digit: the two print alike", f.m.left + f.w - 6 * f.dpr,
                 (yOf(f, FLOOR) + yOf(f, LOW)) / 2);
    }
    c.strokeStyle = '#e4e4e4';
    c.lineWidth = f.dpr;
    for (let e = LOW; e <= HIGH; ++e) {
      c.beginPath();
      c.moveTo(f.m.left, yOf(f, e));
      c.lineTo(f.m.left + f.w, yOf(f, e));
      c.stroke();
      if (e % 3 === 0) c.fillText(decade(e), f.m.left - 6 * f.dpr, yOf(f, e));
      c.textAlign = 'right';
    }
    timeAxis(c, f, canvas);
    // The cloud's diameter: the largest difference of a coordinate among its members.
    if (cloud && cloud.ready > 1) {
      c.strokeStyle = PURPLE;
      c.lineWidth = 1.5 * f.dpr;
      c.beginPath();
      for (let k = 1; k < cloud.ready; ++k) {
        const px = f.x(k * cloud.stride * STEP), py = yOf(f, level(cloud.diameter[k]));
        if (k === 1) c.moveTo(px, py); else c.lineTo(px, py);
      }
      c.stroke();
    }
    // The Lyapunov guide, through the middle of the two marks on the log scale.
    const mid = Number.isNaN(marks.unit) ? 24.175 : (marks.milli + marks.unit) / 2;
    c.save();
    c.beginPath();
    c.rect(f.m.left, f.m.top, f.w, f.h);
    c.clip();
    c.strokeStyle = GREEN;
    c.lineWidth = 2 * f.dpr;
    c.setLineDash([2 * f.dpr, 4 * f.dpr]);
    c.beginPath();
    c.moveTo(f.x(0), yOf(f, -1.5 + LYAPUNOV * (0 - mid) / Math.LN10));
    c.lineTo(f.x(T_END), yOf(f, -1.5 + LYAPUNOV * (T_END - mid) / Math.LN10));
    c.stroke();
    c.restore();
    c.strokeStyle = '#303030';
    c.lineWidth = f.dpr;
    c.beginPath();
    for (let r = 0; r < rows; ++r) {
      const px = f.x(r * STEP), py = yOf(f, level(separation[r]));
      if (r === 0) c.moveTo(px, py); else c.lineTo(px, py);
    }
    c.stroke();
    c.fillStyle = RED;
    c.textAlign = 'right';
    c.textBaseline = 'bottom';
    for (const [t, e, text] of [[marks.milli, -3, `0.001 at t = ${marks.milli.toFixed(3)}`],
                                [marks.unit, 0, `1 at t = ${marks.unit.toFixed(3)}`]]) {
      if (Number.isNaN(t)) continue;
      c.beginPath();
      c.arc(f.x(t), yOf(f, e), 4.5 * f.dpr, 0, 2 * Math.PI);
      c.fill();
      c.fillStyle = '#8b1a0a';
      c.fillText(text, f.x(t) - 7 * f.dpr, yOf(f, e) - 3 * f.dpr);
      c.fillStyle = RED;
    }
  }

  const cursor = canvas.parentElement.querySelector('.cursor');
  const marker = canvas.parentElement.querySelector('.marker');
  marker.hidden = false;  // hidden in the page until the chart has a point for it
  function draw(r) {
    if (!frame) drawCache();
    const f = frame;
    cursor.style.top = `${f.m.top / f.dpr}px`;
    cursor.style.height = `${f.h / f.dpr}px`;
    cursor.style.transform = `translateX(${f.x(r * STEP) / f.dpr}px)`;
    marker.style.transform = `translate(${f.x(r * STEP) / f.dpr}px, ${yOf(f, level(separation[r])) / f.dpr}px)`;
  }


  return { canvas, draw, time: (px) => chartFrame(canvas, { left: 48, right: 12, top: 10, bottom: 22 }).time(px),
           invalidate: () => { frame = null; } };
}

function setupStrip(data) {
  const canvas = $('strip');
  const cache = canvas;  // drawn once; the cursor is an element over it
  const margins = { left: 48, right: 12, top: 8, bottom: 22 };
  let frame = null;
  const { values, rows } = data;
  const yOf = (f, x) => f.m.top + f.h * (22 - x) / 44;

  function drawCache() {
    cache.width = canvas.width;
    cache.height = canvas.height;
    const c = cache.getContext('2d');
    const f = frame = chartFrame(canvas, margins);
    c.font = `${11 * f.dpr}px system-ui, sans-serif`;
    c.strokeStyle = '#e4e4e4';
    c.fillStyle = '#595959';
    c.textAlign = 'right';
    c.textBaseline = 'middle';
    c.lineWidth = f.dpr;
    for (const x of [-20, -10, 0, 10, 20]) {
      c.beginPath();
      c.moveTo(f.m.left, yOf(f, x));
      c.lineTo(f.m.left + f.w, yOf(f, x));
      c.stroke();
      c.fillText(String(x), f.m.left - 6 * f.dpr, yOf(f, x));
    }
    c.save();
    c.translate(12 * f.dpr, f.m.top + f.h / 2);
    c.rotate(-Math.PI / 2);
    c.textAlign = 'center';
    c.fillText('x', 0, 0);
    c.restore();
    timeAxis(c, f, canvas);
    for (const [offset, color] of [[1, BLUE], [4, RED]]) {
      c.strokeStyle = color;
      c.globalAlpha = 0.8;
      c.lineWidth = 1.2 * f.dpr;
      c.beginPath();
      for (let r = 0; r < rows; ++r) {
        const px = f.x(r * STEP), py = yOf(f, values[r * COLUMNS + offset]);
        if (r === 0) c.moveTo(px, py); else c.lineTo(px, py);
      }
      c.stroke();
    }
    c.globalAlpha = 1;
  }

  const cursor = canvas.parentElement.querySelector('.cursor');
  function draw(r) {
    if (!frame) drawCache();
    const f = frame;
    cursor.style.top = `${f.m.top / f.dpr}px`;
    cursor.style.height = `${f.h / f.dpr}px`;
    cursor.style.transform = `translateX(${f.x(r * STEP) / f.dpr}px)`;
  }

  return { canvas, draw, time: (px) => chartFrame(canvas, margins).time(px), invalidate: () => { frame = null; } };
}

// --- the starting difference ------------------------------------------------------

// Δy from its decimal text, and the second start: the double nearest 1 + Δy
// (as 1.000001 is in the program), from the exact decimal sum.
function parseDy(text) {
  const m = /^\s*(\d*)(?:\.(\d*))?(?:[eE]([+-]?\d+))?\s*$/.exec(text);
  if (!m || (m[1] === '' && (m[2] === undefined || m[2] === ''))) return { error: `“${text}” is not a decimal number` };
  const digits = (m[1] + (m[2] || '')).replace(/^0+/, '') || '0';
  const exponent = Number(m[3] || 0) - (m[2] || '').length;
  if (digits === '0') return { error: 'Δy must be above 0' };
  if (Math.abs(exponent) > 400) return { error: `${text} is outside what a double holds` };
  const dy = Number(`${digits}e${exponent}`);
  let sum;  // 1 + Δy, exactly, as decimal text
  if (exponent >= 0) {
    sum = (BigInt(digits) * 10n ** BigInt(exponent) + 1n).toString();
  } else {
    const places = -exponent;
    const whole = (10n ** BigInt(places) + BigInt(digits)).toString();
    sum = `${whole.slice(0, whole.length - places)}.${whole.slice(whole.length - places)}`;
  }
  const y1 = Number(sum);
  if (!Number.isFinite(y1) || !Number.isFinite(dy)) return { error: `${text} is outside what a double holds` };
  if (y1 === 1) return { error: `1 + ${text} is 1 as a double: the two starts would be the same`, dy, y1 };
  return { text: text.trim(), dy, y1 };
}

const PROGRAM_Y1 = 1.000001;

function firstReaching(separation, limit) {
  for (let r = 0; r < separation.length; ++r) if (separation[r] >= limit) return r * STEP;
  return NaN;
}

const timeText = (t) => (Number.isNaN(t) ? 'not within t = 70' : t.toFixed(3));

function moduleMessage(inlineId, file) {
  const inline = $(inlineId);
  return inline ? { base64: inline.textContent.trim() } : { url: new URL(file, location.href).href };
}

function explorerWorker() {
  const inline = $('twinflux-explore-worker');
  const worker = inline
    ? new Worker(URL.createObjectURL(new Blob([inline.textContent], { type: 'text/javascript' })))
    : new Worker('explore_worker.js');
  worker.postMessage({ job: 'load', ...moduleMessage('twinflux-explore-wasm', 'twinflux_explore.wasm') });
  return worker;
}

// --- the page once the table is there -------------------------------------------

// The digest and the download, as soon as the worker has hashed the table.
function showDigest(digest, table) {
  $('sha256').textContent = digest;
  const verdict = $('verdict');
  verdict.textContent = digest === TABLE_SHA256 ? '✓ the same bytes as twinflux writes on every machine'
                                               : '✗ not the bytes twinflux writes elsewhere';
  verdict.className = digest === TABLE_SHA256 ? '' : 'wrong';
  const link = $('download');
  link.href = URL.createObjectURL(new Blob([table], { type: 'application/octet-stream' }));
  link.removeAttribute('aria-disabled');
  $('size').textContent = `(${table.length.toLocaleString('en')} bytes)`;
}

function show(tableData) {
  for (const id of CONTROLS) $(id).disabled = false;
  const decoder = new TextDecoder();
  const slider = $('time');
  const play = $('play');
  const speed = $('speed');
  tableData.exact = false;
  tableData.dy = 1e-6;
  tableData.marks = { milli: firstReaching(tableData.separation, 0.001), unit: firstReaching(tableData.separation, 1) };
  const marks = tableData.marks;

  let data = null;
  let view = null;
  let sepChart = null;
  let strip = null;
  let cloud = null;
  let row = 0;
  let simTime = 0;
  let playing = false;
  let last = null;
  let pending = false;
  let current = parseDy('1e-6');
  let linkNote = '';  // what was wrong with the link's dy

  // The views follow data: the table's, or a pair run for another Δy.
  function useData(d) {
    data = d;
    view = setupView(d, view ? view.angles() : DEFAULT_VIEW);
    sepChart = setupSeparation(d, d.marks, cloud);
    strip = setupStrip(d);
    slider.max = String(d.rows - 1);
    $('mark-milli').textContent = timeText(d.marks.milli);
    $('mark-unit').textContent = timeText(d.marks.unit);
    $('sep-note').textContent = d.exact
      ? 'Measured on the stored doubles of this run, not on printed digits.'
      : "Here as the table prints them: below 10⁻⁶, its last digit, the two print alike (grey band).";
    $('row-note').textContent = d.exact
      ? `No table is written for Δy = ${current.text}: the row's time and the two states one step later, as stored doubles.`
      : 'The row at this time, as its bytes: the time, then x, y, z of trajectory 0 and of trajectory 1 one step ' +
        "later, each followed by a space, and the line's end, carriage return and line feed.";
    $('row-eol').hidden = d.exact;
    resize();
    setRow(Math.min(row, d.rows - 1));
  }

  let textAt = -Infinity;  // when the words were last written while playing

  function setRow(r) {
    row = Math.min(data.rows - 1, Math.max(0, r));
    request();
    // Playing, the words follow ten times a second: each change costs a repaint, and nobody reads faster.
    const now = performance.now();
    if (playing && now - textAt < 100) return;
    textAt = now;
    const values = data.values;
    const t = values[row * COLUMNS];
    slider.value = String(row);
    slider.setAttribute('aria-valuetext', `t = ${t.toFixed(3)}`);
    $('now').textContent = threeDigits(t);
    const d = data.separation[row];
    $('apart').textContent = d === 0 && !data.exact ? "under 10⁻⁶, alike to the table's last digit" : threeDigits(d);
    $('row-text').textContent = data.exact
      ? Array.from(values.subarray(row * COLUMNS, row * COLUMNS + COLUMNS), String).join(' ')
      : decoder.decode(data.table.subarray(data.starts[row], data.starts[row + 1] - 2));
    // What only a still picture needs waits for the pause.
    if (!playing) {
      showCloudStates();
      updateLink();
    }
  }

  function jump(t) {
    simTime = Math.min((data.rows - 1) * STEP, Math.max(0, t));
    setRow(Math.round(simTime / STEP));
  }

  function render(now) {
    pending = false;
    if (playing) {
      if (last !== null) simTime += Math.min(0.1, (now - last) / 1000) * Number(speed.value);
      last = now;
      if (simTime >= (data.rows - 1) * STEP) {
        simTime = (data.rows - 1) * STEP;
        setPlaying(false);
      }
      const r = Math.round(simTime / STEP);
      if (r !== row) setRow(r);
    }
    view.draw(row, $('cloud-toggle').checked ? cloud : null);
    sepChart.draw(row);
    strip.draw(row);
    if (playing) request();
  }

  function request() {
    if (!pending) {
      pending = true;
      requestAnimationFrame(render);
    }
  }

  function setPlaying(on) {
    playing = on;
    last = null;
    play.textContent = on ? 'Pause' : 'Play';
    if (on) {
      if (row >= data.rows - 1) jump(0);
      request();
    } else {
      setRow(row);
    }
  }

  // A link to this view: Δy, the time, the cloud.
  function updateLink() {
    const query = new URLSearchParams();
    if (current.y1 !== PROGRAM_Y1) query.set('dy', current.text);
    query.set('t', (row * STEP).toFixed(3));
    if ($('cloud-toggle').checked) query.set('cloud', '1');
    query.set('pause', '');
    $('share').href = `?${query.toString().replace(/pause=$/, 'pause')}`;
  }

  play.addEventListener('click', () => setPlaying(!playing));
  slider.addEventListener('input', () => { simTime = Number(slider.value) * STEP; setRow(Number(slider.value)); });
  $('reset-view').addEventListener('click', () => { view.reset(); request(); });

  // Turning the view: drag with mouse, pen or finger; arrow keys.
  const canvas = $('view');
  let drag = null;
  canvas.addEventListener('pointerdown', (e) => {
    drag = { x: e.clientX, y: e.clientY };
    canvas.setPointerCapture(e.pointerId);
  });
  canvas.addEventListener('pointermove', (e) => {
    if (!drag) return;
    view.turn(-(e.clientY - drag.y) * 0.4, (e.clientX - drag.x) * 0.4);
    drag = { x: e.clientX, y: e.clientY };
    request();
  });
  const endDrag = () => { drag = null; };
  canvas.addEventListener('pointerup', endDrag);
  canvas.addEventListener('pointercancel', endDrag);
  canvas.addEventListener('keydown', (e) => {
    const turns = { ArrowLeft: [0, -5], ArrowRight: [0, 5], ArrowUp: [-5, 0], ArrowDown: [5, 0] };
    if (turns[e.key]) {
      view.turn(...turns[e.key]);
    } else if (e.key === 'Home') {
      view.reset();
    } else if (e.key === ' ') {
      setPlaying(!playing);
    } else {
      return;
    }
    e.preventDefault();
    request();
  });

  for (const id of ['separation', 'strip']) {
    const chart = $(id);
    chart.addEventListener('click', (e) => {
      const box = chart.getBoundingClientRect();
      const dpr = chart.width / box.width;
      jump((id === 'separation' ? sepChart : strip).time((e.clientX - box.left) * dpr));
    });
  }

  function resize() {
    view.resize();
    for (const c of [$('separation'), $('strip'), $('law-chart')]) {
      const dpr = window.devicePixelRatio || 1;
      c.width = Math.round(c.clientWidth * dpr) || c.width;
      c.height = Math.round(c.clientHeight * dpr) || c.height;
    }
    sepChart.invalidate();
    strip.invalidate();
    drawLaw();
    request();
  }
  new ResizeObserver(() => resize()).observe(canvas);

  // --- the explorer: other Δy, the law, the cloud ---
  let pairWorker = null;
  let pairId = 0;
  let cloudId = 0;
  const law = [];  // per decade: { milli, unit, apart }
  let lawMs = 0;
  try {
    pairWorker = explorerWorker();
  } catch (e) {
    $('dy-note').textContent = `The explorer could not start here: ${e.message}`;
  }

  function explorerFailed(text) {
    $('dy-note').textContent = `The explorer stopped with an error: ${text}`;
    $('law-progress').textContent = 'Without the explorer the law cannot be computed here.';
    $('parting-times').textContent = 'times the explorer could not compute';
    for (const cell of $('law').querySelectorAll('td[colspan]')) cell.textContent = 'not computed';
  }

  if (pairWorker) {
    pairWorker.onerror = (e) => { e.preventDefault(); explorerFailed(e.message || 'its worker failed to load'); };
    pairWorker.onmessage = (event) => {
      const m = event.data;
      if (m.kind === 'error') {
        explorerFailed(m.text);
      } else if (m.kind === 'loaded') {
        const starts = [];
        for (let k = 1; k <= 15; ++k) starts.push(parseDy(`1e-${k}`).y1);
        pairWorker.postMessage({ job: 'law', id: 1, starts });
        $('law-progress').textContent = 'Computing the law…';
      } else if (m.kind === 'pair' && m.id === pairId) {
        const times = { milli: m.milli, unit: m.unit };
        $('parting-times').textContent = `0.001 at ${timeText(times.milli)}, 1 at ${timeText(times.unit)}`;
        if (current.y1 !== PROGRAM_Y1) {
          useData({ values: m.values, rows: m.rows, separation: m.separation, exact: true, dy: current.dy, marks: times });
        }
        current.times = times;
        $('dy-note').textContent = (current.y1 === PROGRAM_Y1
          ? 'Δy = 10⁻⁶ is the program\'s own pair: the views show its table.'
          : `Δy = ${current.text}: the second start is y = ${current.y1}, the double nearest 1 + Δy.`) +
          (linkNote ? ` ${linkNote}` : '');
        linkNote = '';
        drawLaw();
      } else if (m.kind === 'law') {
        law[m.decade - 1] = m;
        lawMs = m.ms;
        $('law-progress').textContent = m.decade < 15 ? `Computing the law: ${m.decade} of 15 decades…`
          : `All 15 decades computed in ${(m.ms / 1000).toFixed(1)} s.`;
        fillLawTable();
        drawLaw();
      }
    };
  }

  function fillLawTable() {
    const body = $('law').tBodies[0];
    body.textContent = '';
    for (let k = 1; k <= 15; ++k) {
      const p = law[k - 1];
      const tr = body.insertRow();
      tr.insertCell().textContent = `1e-${k}`;
      if (!p) {
        const cell = tr.insertCell();
        cell.colSpan = 2;
        cell.textContent = 'computing…';
      } else if (!p.apart) {
        const cell = tr.insertCell();
        cell.colSpan = 2;
        cell.textContent = '1 + Δy is 1 as a double';
      } else {
        tr.insertCell().textContent = timeText(p.milli);
        tr.insertCell().textContent = timeText(p.unit);
      }
      if (current.y1 === parseDy(`1e-${k}`).y1) tr.className = 'current';
    }
  }

  function drawLaw() {
    const c = $('law-chart');
    const ctx = c.getContext('2d');
    const dpr = c.width / c.clientWidth || 1;
    const m = { left: 48 * dpr, right: 16 * dpr, top: 12 * dpr, bottom: 30 * dpr };
    const w = c.width - m.left - m.right, h = c.height - m.top - m.bottom;
    const xOf = (k) => m.left + w * (k - 0.5) / 15;
    const yOf = (t) => m.top + h * (1 - t / 70);
    ctx.clearRect(0, 0, c.width, c.height);
    ctx.font = `${11 * dpr}px system-ui, sans-serif`;
    ctx.strokeStyle = '#e4e4e4';
    ctx.fillStyle = '#595959';
    ctx.lineWidth = dpr;
    ctx.textAlign = 'right';
    ctx.textBaseline = 'middle';
    for (let t = 0; t <= 70; t += 10) {
      ctx.beginPath();
      ctx.moveTo(m.left, yOf(t));
      ctx.lineTo(m.left + w, yOf(t));
      ctx.stroke();
      ctx.fillText(String(t), m.left - 6 * dpr, yOf(t));
    }
    ctx.textAlign = 'center';
    ctx.textBaseline = 'top';
    // Every decade labelled where there is room, every other one on a phone.
    const every = w / 15 < 30 * dpr ? 2 : 1;
    for (let k = 1; k <= 15; k += every) ctx.fillText(decade(-k), xOf(k), m.top + h + 4 * dpr);
    ctx.fillText('Δy', m.left + w / 2, m.top + h + 17 * dpr);
    ctx.save();
    ctx.translate(10 * dpr, m.top + h / 2);
    ctx.rotate(-Math.PI / 2);
    ctx.fillText('time', 0, 0);
    ctx.restore();
    // The theory's slope, ln 10 / 0.906 per decade, through the points' mean.
    const slope = Math.LN10 / LYAPUNOV;
    const known = law.map((p, i) => [i + 1, p]).filter(([, p]) => p && p.apart && !Number.isNaN(p.unit));
    if (known.length) {
      const offset = known.reduce((sum, [k, p]) => sum + p.unit - slope * k, 0) / known.length;
      ctx.strokeStyle = '#9a9a9a';
      ctx.lineWidth = 2 * dpr;
      ctx.beginPath();
      ctx.moveTo(xOf(0.5), yOf(offset + slope * 0.5));
      ctx.lineTo(xOf(15.5), yOf(offset + slope * 15.5));
      ctx.stroke();
    }
    ctx.textBaseline = 'bottom';
    for (let k = 1; k <= 15; ++k) {
      const p = law[k - 1];
      if (!p) continue;
      if (!p.apart || Number.isNaN(p.unit)) {
        ctx.fillStyle = '#595959';
        ctx.save();
        ctx.translate(xOf(k), yOf(35));
        ctx.rotate(-Math.PI / 2);
        ctx.fillText(!p.apart ? '1 + Δy = 1' : 'no parting by 70', 0, 0);
        ctx.restore();
      }
      for (const [t, color] of [[p.milli, '#e08a00'], [p.unit, RED]]) {
        if (!p.apart || Number.isNaN(t)) continue;
        ctx.fillStyle = color;
        ctx.beginPath();
        ctx.arc(xOf(k), yOf(t), 4 * dpr, 0, 2 * Math.PI);
        ctx.fill();
      }
    }
    // The current Δy, ringed, where its pair has been run.
    if (current.times && !Number.isNaN(current.times.unit)) {
      const k = -Math.log10(current.dy);
      if (k >= 0.5 && k <= 15.5) {
        ctx.strokeStyle = '#0b57d0';
        ctx.lineWidth = 2 * dpr;
        for (const t of [current.times.milli, current.times.unit]) {
          if (Number.isNaN(t)) continue;
          ctx.beginPath();
          ctx.arc(xOf(k), yOf(t), 8 * dpr, 0, 2 * Math.PI);
          ctx.stroke();
        }
      }
    }
  }

  function applyDy(text) {
    const parsed = parseDy(text);
    const input = $('dy');
    if (parsed.error) {
      input.setAttribute('aria-invalid', 'true');
      $('dy-note').textContent = parsed.error;
      return;
    }
    input.removeAttribute('aria-invalid');
    input.value = parsed.text;
    current = parsed;
    $('start-1').textContent = String(parsed.y1);
    const k = Math.round(-Math.log10(parsed.dy));
    $('dy-decade').value = String(Math.min(15, Math.max(1, k)));
    $('dy-decade').setAttribute('aria-valuetext', decade(-Number($('dy-decade').value)));
    $('parting-times').textContent = '…';
    if (parsed.y1 === PROGRAM_Y1 && data !== tableData) useData(tableData);
    if (pairWorker) {
      $('dy-note').textContent = `Running the pair for Δy = ${parsed.text}…`;
      pairWorker.postMessage({ job: 'pair', id: ++pairId, y1: parsed.y1 });
    }
    if ($('cloud-toggle').checked) startCloud();
    fillLawTable();
    updateLink();
  }

  // --- the cloud ---
  // Its members are shared among a few workers, each running the explorer.
  const cloudWorkers = [];
  const CLOUD_MEMBERS = 257;

  function cloudMessage(event) {
    const m = event.data;
    if (m.kind === 'error') {
      $('cloud-progress').textContent = `The cloud stopped with an error: ${m.text}`;
      return;
    }
    if (m.kind !== 'cloud' || m.id !== cloudId) return;
    if (!cloud || cloud.id !== m.id) {
      cloud = { id: m.id, members: m.members, stride: m.stride, total: m.total, ready: 0, parts: new Map(),
                states: new Float64Array(m.total * m.members * 3), diameter: new Float64Array(m.total) };
    }
    const width = (m.hi - m.lo) * 3;
    for (let n = 0; n < m.count; ++n) {
      cloud.states.set(m.states.subarray(n * width, (n + 1) * width), ((m.from + n) * m.members + m.lo) * 3);
    }
    cloud.parts.set(m.lo, m.from + m.count);
    cloud.ms = Math.max(cloud.ms || 0, m.ms);
    const ready = cloudWorkers.length === cloud.parts.size ? Math.min(...cloud.parts.values()) : 0;
    for (let s = cloud.ready; s < ready; ++s) {
      let d = 0;
      for (let axis = 0; axis < 3; ++axis) {
        let lo = Infinity, hi = -Infinity;
        for (let k = 0; k < m.members; ++k) {
          const v = cloud.states[(s * m.members + k) * 3 + axis];
          lo = Math.min(lo, v);
          hi = Math.max(hi, v);
        }
        d = Math.max(d, hi - lo);
      }
      cloud.diameter[s] = d;
    }
    if (ready === cloud.ready) return;
    cloud.ready = ready;
    const upTo = (cloud.ready - 1) * cloud.stride * STEP;
    $('cloud-progress').textContent = cloud.ready < cloud.total
      ? `computing: up to t = ${upTo.toFixed(1)} of 70…`
      : `${cloud.members} starts, computed in ${(cloud.ms / 1000).toFixed(1)} s by ${cloudWorkers.length} worker${cloudWorkers.length > 1 ? 's' : ''}.`;
    $('cloud-progress').dataset.done = String(cloud.ready === cloud.total);
    sepChart = setupSeparation(data, data.marks, cloud);
    if (!playing) showCloudStates();
    request();
  }

  function startCloud() {
    if (!cloudWorkers.length) {
      const count = Math.min(4, Math.max(1, (navigator.hardwareConcurrency || 2) - 1));
      try {
        for (let i = 0; i < count; ++i) {
          const worker = explorerWorker();
          worker.onerror = (e) => { e.preventDefault(); $('cloud-progress').textContent = `The cloud stopped: ${e.message}`; };
          worker.onmessage = cloudMessage;
          cloudWorkers.push(worker);
        }
      } catch (e) {
        $('cloud-progress').textContent = `The cloud could not start: ${e.message}`;
        return;
      }
    }
    cloud = null;
    $('cloud-progress').dataset.done = 'false';
    $('cloud-progress').textContent = 'computing…';
    ++cloudId;
    cloudWorkers.forEach((worker, i) => {
      const lo = Math.floor(CLOUD_MEMBERS * i / cloudWorkers.length);
      const hi = Math.floor(CLOUD_MEMBERS * (i + 1) / cloudWorkers.length);
      worker.postMessage({ job: 'cloud', id: cloudId, dy: current.dy, lo, hi });
    });
  }

  // The members' stored state nearest this time, as text: the cloud's text alternative.
  function showCloudStates() {
    const body = $('cloud-table').tBodies[0];
    const box = $('cloud-states');
    if (!cloud || !$('cloud-toggle').checked) {
      box.hidden = true;
      return;
    }
    const snapshot = Math.round((row + 1) / cloud.stride);
    box.hidden = false;
    if (snapshot >= cloud.ready) {
      $('cloud-when').textContent = 'not computed yet for this time';
      body.textContent = '';
      return;
    }
    $('cloud-when').textContent = `after ${snapshot * cloud.stride} steps, t = ${(snapshot * cloud.stride * STEP).toFixed(3)}`;
    body.textContent = '';
    for (let k = 0; k < cloud.members; ++k) {
      const tr = body.insertRow();
      tr.insertCell().textContent = String(k);
      const b = (snapshot * cloud.members + k) * 3;
      for (let axis = 0; axis < 3; ++axis) tr.insertCell().textContent = String(cloud.states[b + axis]);
    }
  }

  $('cloud-toggle').addEventListener('change', () => {
    if ($('cloud-toggle').checked) {
      if (!cloud) startCloud();
    } else {
      $('cloud-states').hidden = true;
    }
    sepChart = setupSeparation(data, data.marks, $('cloud-toggle').checked ? cloud : null);
    resize();
    updateLink();
  });
  $('dy-decade').addEventListener('change', () => applyDy(`1e-${$('dy-decade').value}`));
  $('dy-decade').addEventListener('input', () => {
    $('dy-decade').setAttribute('aria-valuetext', decade(-Number($('dy-decade').value)));
    $('dy').value = `1e-${$('dy-decade').value}`;
  });
  $('dy-apply').addEventListener('click', () => applyDy($('dy').value));
  $('dy').addEventListener('keydown', (e) => { if (e.key === 'Enter') applyDy($('dy').value); });

  useData(tableData);
  if (params.get('cloud') === '1') $('cloud-toggle').checked = true;
  // A link's Δy that cannot be a start: said, and the program's pair shown.
  const asked = params.get('dy');
  if (asked !== null && parseDy(asked).error) linkNote = `The link's dy=${asked} cannot be used: ${parseDy(asked).error}.`;
  applyDy(asked !== null && !linkNote ? asked : '1e-6');
  const t = Number.parseFloat(params.get('t'));
  jump(Number.isFinite(t) ? t : 0);
  $('status').textContent = `The table is ready: ${tableData.rows.toLocaleString('en')} rows, computed here in ` +
    `${Math.round(tableData.runMs)} ms. ` + (marks.milli ? `The two first differ by 0.001 at t = ${marks.milli.toFixed(3)} ` +
    `and by 1 at t = ${marks.unit.toFixed(3)}.` : '');
  setPlaying(!params.has('pause') && !reducedMotion);
}

// The engine's messages: the table's bytes as soon as the run ends, then
// what the worker read from them.
let tableBytes = null;
const slow = setTimeout(() => {
  $('status').textContent = "Still computing the table… (if nothing happens, this browser may be blocking the page's worker)";
}, 8000);
window.twinfluxEngine.listen((message) => {
  if (message.kind === 'error') {
    clearTimeout(slow);
    fail(message.engine ? `The engine stopped with an error, so there is no table to show: ${message.text}`
                        : message.text);
  } else if (message.kind === 'table') {
    tableBytes = message.table;
    $('status').textContent = `Computed the table in ${Math.round(message.runMs)} ms; reading it…`;
  } else if (message.kind === 'digest') {
    showDigest(message.digest, tableBytes);
  } else {
    clearTimeout(slow);
    show({ ...message, table: tableBytes });
  }
});
