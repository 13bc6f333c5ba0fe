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

const $ = (id) => document.getElementById(id);
const params = new URLSearchParams(location.search);
const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)').matches;

function fail(reason) {
  $('status').textContent = 'The table could not be computed here.';
  const box = $('failure');
  box.textContent = reason;
  box.hidden = false;
  $('play').disabled = true;
  $('time').disabled = true;
}

// --- numbers in words -----------------------------------------------------

const SUPERSCRIPT = { '-': '⁻', 0: '⁰', 1: '¹', 2: '²', 3: '³', 4: '⁴', 5: '⁵', 6: '⁶', 7: '⁷', 8: '⁸', 9: '⁹' };

// Three significant digits; small values as a power of ten.
function threeDigits(v) {
  if (v === 0) return '0';
  if (Math.abs(v) >= 0.001 && Math.abs(v) < 1e6) return v.toPrecision(3);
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

function setupView(data) {
  const canvas = $('view');
  const ctx = canvas.getContext('2d');
  const cache = $('attractor');
  let drawn = null;  // what the last frame covered
  const state = { ...DEFAULT_VIEW, sx: 1, sy: 1, cx: 0, cy: 0, dirty: true };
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

  function draw(r) {
    if (state.dirty) drawCache();
    const dpr = canvas.width / canvas.clientWidth || 1;
    const m = viewMatrix(state.rotX, state.rotZ);
    // Only what the last frame drew is cleared.
    if (drawn) ctx.clearRect(drawn.x0, drawn.y0, drawn.x1 - drawn.x0, drawn.y1 - drawn.y0);
    else ctx.clearRect(0, 0, canvas.width, canvas.height);
    const box = { x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity };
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

  return { canvas, draw, resize, turn, reset };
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

function setupSeparation(data, marks) {
  const canvas = $('separation');
  const cache = canvas;  // drawn once; the cursor is an element over it
  const LOW = -7, HIGH = 3;  // decades shown
  const FLOOR = -6;          // the table's last digit
  let frame = null;
  const { separation, rows } = data;

  const yOf = (f, e) => f.m.top + f.h * (HIGH - e) / (HIGH - LOW);
  // Floored at the table's last digit, where the two print alike.
  const level = (d) => Math.log10(Math.max(d, 1e-6));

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
    c.fillText("below the table's last digit: the two print alike", f.m.left + f.w - 6 * f.dpr,
               (yOf(f, FLOOR) + yOf(f, LOW)) / 2);
    c.strokeStyle = '#e4e4e4';
    c.lineWidth = f.dpr;
    for (let e = LOW; e <= HIGH; ++e) {
      c.beginPath();
      c.moveTo(f.m.left, yOf(f, e));
      c.lineTo(f.m.left + f.w, yOf(f, e));
      c.stroke();
      if (e % 3 === 0) c.fillText(decade(e), f.m.left - 6 * f.dpr, yOf(f, e));
    }
    timeAxis(c, f, canvas);
    // The Lyapunov guide, through the middle of the two marks on the log scale.
    const mid = (marks.milli + marks.unit) / 2;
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

// --- the page once the table is there -------------------------------------------

function firstReaching(separation, limit) {
  for (let r = 0; r < separation.length; ++r) if (separation[r] >= limit) return r * STEP;
  return NaN;
}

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

function show(data) {
  const { table, values, starts, rows, separation, digest } = data;
  const decoder = new TextDecoder();
  const marks = { milli: firstReaching(separation, 0.001), unit: firstReaching(separation, 1) };
  $('mark-milli').textContent = marks.milli.toFixed(3);
  $('mark-unit').textContent = marks.unit.toFixed(3);


  const view = setupView(data);
  const sepChart = setupSeparation(data, marks);
  const strip = setupStrip(data);
  const slider = $('time');
  const play = $('play');
  const speed = $('speed');
  slider.max = String(rows - 1);

  let row = 0;
  let simTime = 0;
  let playing = false;
  let last = null;
  let pending = false;

  function setRow(r) {
    row = Math.min(rows - 1, Math.max(0, r));
    const t = values[row * COLUMNS];
    slider.value = String(row);
    slider.setAttribute('aria-valuetext', `t = ${t.toFixed(3)}`);
    $('now').textContent = threeDigits(t);
    const d = separation[row];
    $('apart').textContent = d === 0 ? "under 10⁻⁶, alike to the table's last digit" : threeDigits(d);
    $('row-text').textContent = decoder.decode(table.subarray(starts[row], starts[row + 1] - 2));
    request();
  }

  function jump(t) {
    simTime = Math.min((rows - 1) * STEP, Math.max(0, t));
    setRow(Math.round(simTime / STEP));
  }

  function render(now) {
    pending = false;
    if (playing) {
      if (last !== null) simTime += Math.min(0.1, (now - last) / 1000) * Number(speed.value);
      last = now;
      if (simTime >= (rows - 1) * STEP) {
        simTime = (rows - 1) * STEP;
        setPlaying(false);
      }
      const r = Math.round(simTime / STEP);
      if (r !== row) setRow(r);
    }
    view.draw(row);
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
      if (row >= rows - 1) jump(0);
      request();
    }
  }

  play.addEventListener('click', () => setPlaying(!playing));
  slider.addEventListener('input', () => { simTime = Number(slider.value) * STEP; setRow(Number(slider.value)); });
  $('reset-view').addEventListener('click', () => { view.reset(); request(); });

  // Turning the view: drag with mouse, pen or finger; arrow keys.
  const canvas = view.canvas;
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

  for (const chart of [sepChart, strip]) {
    chart.canvas.addEventListener('click', (e) => {
      const box = chart.canvas.getBoundingClientRect();
      const dpr = chart.canvas.width / box.width;
      jump(chart.time((e.clientX - box.left) * dpr));
    });
  }

  function resize() {
    view.resize();
    for (const c of [sepChart.canvas, strip.canvas]) {
      const dpr = window.devicePixelRatio || 1;
      c.width = Math.round(c.clientWidth * dpr) || c.width;
      c.height = Math.round(c.clientHeight * dpr) || c.height;
    }
    sepChart.invalidate();
    strip.invalidate();
    request();
  }
  new ResizeObserver(resize).observe(canvas);
  resize();

  const t = Number.parseFloat(params.get('t'));
  jump(Number.isFinite(t) ? t : 0);
  $('status').textContent = `The table is ready: ${rows.toLocaleString('en')} rows, computed here in ` +
    `${Math.round(data.runMs)} ms. ` + (marks.milli ? `The two first differ by 0.001 at t = ${marks.milli.toFixed(3)} ` +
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
