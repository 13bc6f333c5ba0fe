// The explorer's worker: the program's integrator (the core, as the module
// twinflux_explore) for other starting differences, the law of parting
// times and a cloud of starts. Separations here are on the stored doubles.
'use strict';

const COLUMNS = 7;
const DECADES = 15;     // the law: Δy = 10^-1 … 10^-15
const CLOUD_STRIDE = 10;  // steps between the cloud's stored states (0.05 units of time)
const CLOUD_CHUNK = 40;   // stored states per message

let engine = null;
let loading = null;  // the jobs wait for the module

async function moduleBytes(message) {
  if (message.base64 === undefined) {
    const response = await fetch(message.url);
    if (!response.ok) throw new Error(`${message.url}: ${response.status} ${response.statusText}`);
    return response.arrayBuffer();
  }
  const binary = atob(message.base64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'))).arrayBuffer();
}

async function load(message) {
  const module = await WebAssembly.compile(await moduleBytes(message));
  const fail = () => { throw new Error('the explorer tried to write'); };
  const instance = await WebAssembly.instantiate(module, {
    wasi_snapshot_preview1: { fd_write: fail, fd_seek: fail, fd_close: fail, proc_exit: fail },
  });
  const e = instance.exports;
  e._initialize();
  const buffer = e.explore_alloc(3 * 512);
  return {
    // count trajectories' x, y, z, advanced by steps each.
    advance(xyz, steps) {
      const view = new Float64Array(e.memory.buffer, buffer, xyz.length);
      view.set(xyz);
      e.explore_advance(buffer, xyz.length / 3, steps);
      xyz.set(new Float64Array(e.memory.buffer, buffer, xyz.length));
    },
    nextTime: e.explore_next_time,
  };
}

// The pair from (0, 1, 1) and (0, y1, 1) as the program runs it: rows of
// the time and both states one step later, as the table's columns, until
// the time reaches 70 or, with stopAtUnit, the separation reaches 1.
function runPair(y1, stopAtUnit) {
  const xyz = new Float64Array([0, 1, 1, 0, y1, 1]);
  const values = new Float64Array(14000 * COLUMNS);
  const separation = new Float64Array(14000);
  let t = 0;
  let rows = 0;
  let milli = NaN;
  let unit = NaN;
  while (t < 70) {
    engine.advance(xyz, 1);
    const b = rows * COLUMNS;
    values[b] = t;
    values.set(xyz, b + 1);
    const d = Math.max(Math.abs(xyz[3] - xyz[0]), Math.abs(xyz[4] - xyz[1]), Math.abs(xyz[5] - xyz[2]));
    separation[rows] = d;
    if (Number.isNaN(milli) && d >= 0.001) milli = t;
    if (Number.isNaN(unit) && d >= 1) unit = t;
    ++rows;
    t = engine.nextTime(t);
    if (stopAtUnit && !Number.isNaN(unit)) break;
  }
  return { values: values.slice(0, rows * COLUMNS), separation: separation.slice(0, rows), rows, milli, unit };
}

// The cloud's starts: the 257 points of the integer lattice within radius 4,
// in the order i, j, k from -4 to 4, scaled by Δy/4 and added to (0, 1, 1).
function cloudStarts(dy) {
  const q = dy / 4;
  const starts = [];
  for (let i = -4; i <= 4; ++i) for (let j = -4; j <= 4; ++j) for (let k = -4; k <= 4; ++k) {
    if (i * i + j * j + k * k <= 16) starts.push(i * q, 1 + j * q, 1 + k * q);
  }
  return new Float64Array(starts);
}

let generation = 0;
const pause = () => new Promise((resolve) => setTimeout(resolve, 0));

// Members lo to hi of the cloud (all, without them).
async function runCloud(id, dy, lo, hi) {
  const mine = ++generation;
  const all = cloudStarts(dy);
  const members = all.length / 3;
  const from_ = lo ?? 0;
  const xyz = all.slice(3 * from_, 3 * (hi ?? members));
  const total = Math.ceil(14000 / CLOUD_STRIDE);
  const begun = performance.now();
  // Stored state s is the members' state after s * CLOUD_STRIDE steps (s = 0: the starts).
  let chunk = [xyz.slice()];
  let from = 0;
  for (let s = 1; s <= total; ++s) {
    engine.advance(xyz, CLOUD_STRIDE);
    chunk.push(xyz.slice());
    if (chunk.length === CLOUD_CHUNK || s === total) {
      const states = new Float64Array(chunk.length * xyz.length);
      chunk.forEach((c, n) => states.set(c, n * xyz.length));
      self.postMessage({ kind: 'cloud', id, members, lo: from_, hi: from_ + xyz.length / 3, stride: CLOUD_STRIDE, from,
                         count: chunk.length, total: total + 1, states, ms: performance.now() - begun }, [states.buffer]);
      from += chunk.length;
      chunk = [];
      await pause();
      if (generation !== mine) return;
    }
  }
}

async function runLaw(id, starts) {
  const mine = ++generation;
  const begun = performance.now();
  for (let k = 1; k <= DECADES; ++k) {
    const y1 = starts[k - 1];
    const point = y1 === 1 ? { apart: false } : { apart: true, ...runPair(y1, true) };
    self.postMessage({ kind: 'law', id, decade: k, milli: point.milli, unit: point.unit, apart: point.apart,
                       ms: performance.now() - begun });
    await pause();
    if (generation !== mine) return;
  }
}

self.onmessage = async (event) => {
  const m = event.data;
  try {
    if (m.job === 'load') {
      loading = load(m);
      engine = await loading;
      self.postMessage({ kind: 'loaded' });
      return;
    }
    await loading;
    if (m.job === 'pair') {
      const pair = runPair(m.y1, false);
      self.postMessage({ kind: 'pair', id: m.id, ...pair }, [pair.values.buffer, pair.separation.buffer]);
    } else if (m.job === 'law') {
      await runLaw(m.id, m.starts);
    } else if (m.job === 'cloud') {
      await runCloud(m.id, m.dy, m.lo, m.hi);
    } else if (m.job === 'stop') {
      ++generation;
    }
  } catch (e) {
    self.postMessage({ kind: 'error', id: m.id, text: e instanceof Error ? `${e.name}: ${e.message}` : String(e) });
  }
};
