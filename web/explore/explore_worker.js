// The explorer's worker: jobs from the page, run one at a time. A new job
// stops the one running (each yields between its messages).
import { DECADES, ROWS, STEP } from '../shared/table.js';
import { cloudStarts, loadExplorer, runPair, runPrecision } from './worker_runs.js';

const CLOUD_STRIDE = 10;  // steps between the cloud's stored states (0.05 units of time)
const CLOUD_CHUNK = 40;   // stored states per message

let explorer = null;
let loading = null;  // the jobs wait for the module
let generation = 0;  // of the job running; a later one stops it
const pause = () => new Promise((resolve) => setTimeout(resolve, 0));

// Members lo to hi of the cloud (all, without them).
async function runCloud(id, dy, params, lo, hi) {
  const mine = ++generation;
  const all = cloudStarts(dy);
  const members = all.length / 3;
  const first = lo ?? 0;
  const xyz = all.slice(3 * first, 3 * (hi ?? members));
  const total = Math.ceil(ROWS / CLOUD_STRIDE);
  const begun = performance.now();
  // Stored state s is the members' state after s * CLOUD_STRIDE steps (s = 0: the starts).
  let chunk = [xyz.slice()];
  let sent = 0;  // stored states sent so far
  for (let s = 1; s <= total; ++s) {
    explorer.advance(xyz, CLOUD_STRIDE, params);
    if (!xyz.every(Number.isFinite)) throw new Error(`a member overflowed by t = ${(s * CLOUD_STRIDE * STEP).toFixed(3)}`);
    chunk.push(xyz.slice());
    if (chunk.length === CLOUD_CHUNK || s === total) {
      const states = new Float64Array(chunk.length * xyz.length);
      chunk.forEach((c, n) => states.set(c, n * xyz.length));
      self.postMessage({ kind: 'cloud', id, members, lo: first, hi: first + xyz.length / 3, stride: CLOUD_STRIDE,
                         from: sent, count: chunk.length, total: total + 1, states, ms: performance.now() - begun },
                       [states.buffer]);
      sent += chunk.length;
      chunk = [];
      await pause();
      if (generation !== mine) return;
    }
  }
}

// The parting times for each decade's second start.
async function runLaw(id, starts, params) {
  const mine = ++generation;
  const begun = performance.now();
  for (let k = 1; k <= DECADES; ++k) {
    const y1 = starts[k - 1];
    const point = y1 === 1 ? { apart: false } : { apart: true, ...runPair(explorer, y1, params, true) };
    self.postMessage({ kind: 'law', id, decade: k, milli: point.milli, unit: point.unit, apart: point.apart,
                       overflow: point.overflow,
                       ms: performance.now() - begun });
    await pause();
    if (generation !== mine) return;
  }
}

self.onmessage = async (event) => {
  const job = event.data;
  try {
    if (job.job === 'load') {
      loading = loadExplorer(job);
      explorer = await loading;
      self.postMessage({ kind: 'loaded' });
      return;
    }
    await loading;
    if (job.job === 'pair') {
      const pair = runPair(explorer, job.y1, job.params, false);
      self.postMessage({ kind: 'pair', id: job.id, ...pair }, [pair.values.buffer, pair.separation.buffer]);
    } else if (job.job === 'precision') {
      const begun = performance.now();
      const variants = runPrecision(explorer, job.params);
      self.postMessage({ kind: 'precision', id: job.id, params: job.params, variants, ms: performance.now() - begun },
                       variants.map((v) => v.separation.buffer));
    } else if (job.job === 'lyapunov') {
      const begun = performance.now();
      const estimate = explorer.lyapunov(job.params);
      self.postMessage({ kind: 'lyapunov', id: job.id, params: job.params, ...estimate, ms: performance.now() - begun });
    } else if (job.job === 'csv') {
      const bytes = explorer.formatRows(job.values);
      self.postMessage({ kind: 'csv', id: job.id, bytes }, [bytes.buffer]);
    } else if (job.job === 'law') {
      await runLaw(job.id, job.starts, job.params);
    } else if (job.job === 'cloud') {
      await runCloud(job.id, job.dy, job.params, job.lo, job.hi);
    } else if (job.job === 'stop') {
      ++generation;
    }
  } catch (e) {
    self.postMessage({ kind: 'error', id: job.id, text: e instanceof Error ? `${e.name}: ${e.message}` : String(e) });
  }
};
