// The explorer, its page side: the pair for the Δy and the parameters chosen, the
// law's fifteen decades and the cloud for those parameters, each run by the
// explorer's workers, their results put into the page's state.
import { moduleSource, startWorker } from '../shared/load.js';
import { DECADES } from '../shared/table.js';
import { diameter, dyRefusal, isProgramPair, parseDy, parseParameters, sameParams } from './numbers.js';
import { words } from './words.js';

const CLOUD_MEMBERS = 257;
const $ = (id) => document.getElementById(id);

// What a run is, its Δy and its parameters, as a key to compare runs by.
const runKey = (run) => `${run.dy} ${run.params.sigma} ${run.params.rho} ${run.params.beta}`;

function explorerWorker() {
  const worker = startWorker('twinflux-explore-worker', 'explore_worker.js');
  const url = new URL('twinflux_explore.wasm', location.href).href;  // the worker's own base is not the page's
  worker.postMessage({ job: 'load', ...moduleSource('twinflux-explore-wasm', url) });
  return worker;
}

// The law's fifteen decades for the parameters given, run by the pair's
// worker; a new law stops the one before, whose late decades are dropped.
function createLaw(store, pairWorker) {
  let lawId = 0;
  let lawFor = null;  // the parameters of the law last started
  return {
    start(params) {
      lawFor = params;
      const starts = [];
      for (let k = 1; k <= DECADES; ++k) starts.push(parseDy(`1e-${k}`).y1);
      pairWorker.postMessage({ job: 'law', id: ++lawId, starts, params });
      store.set({ law: [], lawNote: words.lawStarted, lawParams: params, precision: null, precisionNote: words.precisionWaiting });
    },
    isCurrent: (id) => id === lawId,
    startedFor: () => lawFor,
  };
}

// The precision variants of the program's start for the parameters given,
// run by the pair's worker once the law for them is done (they take as long
// as a few of its decades); a later start drops an earlier one's result.
function createPrecision(store, pairWorker) {
  let precisionId = 0;
  return {
    start(params) {
      pairWorker.postMessage({ job: 'precision', id: `precision ${++precisionId}`, params });
      store.set({ precisionNote: words.precisionStarted });
    },
    isCurrent: (id) => id === `precision ${precisionId}`,
  };
}

// The largest Lyapunov exponent for the parameters of the pair shown, run by
// the pair's worker once it is shown; until it comes the words say so.
function createLyapunov(store, pairWorker) {
  let lyapunovId = 0;
  let askedFor = null;
  return {
    follow(params) {
      if (askedFor && sameParams(askedFor, params)) return;
      askedFor = params;
      pairWorker.postMessage({ job: 'lyapunov', id: `lyapunov ${++lyapunovId}`, params });
      store.set({ lyapunov: null });
    },
    isCurrent: (id) => id === `lyapunov ${lyapunovId}`,
  };
}

// The pair worker's messages: the law once the module is there, the pairs
// and the law's decades as they come, then the precision variants.
function listenToPairs(store, pairWorker, isCurrent, shown, csvs) {
  const law = createLaw(store, pairWorker);
  const precision = createPrecision(store, pairWorker);
  const lyapunov = createLyapunov(store, pairWorker);
  // What was asked and not shown is dropped: the controls go back to what the views show.
  const failed = (text) => {
    store.set({ dyNote: words.explorerStopped(text, store.state.current), lawNote: words.lawWithoutExplorer,
                precisionNote: words.precisionWithoutExplorer, explorerFailed: true, pending: null, invalidField: null });
  };
  pairWorker.onerror = (e) => { e.preventDefault(); failed(e.message || 'its worker failed to load'); };
  pairWorker.onmessage = ({ data: message }) => {
    const csv = csvs.get(message.id);
    if (csv) {
      csvs.delete(message.id);
      if (message.kind === 'csv') csv.resolve(message.bytes); else csv.reject(new Error(message.text));
    } else if (message.kind === 'error') {
      failed(message.text);
    } else if (message.kind === 'loaded') {
      law.start((store.state.pending ?? store.state.current).params);
    } else if (message.kind === 'pair' && !isCurrent(message.id)) {
      $('dy-note').dataset.dropped = String(message.id);  // for the tests: a late result heard and dropped
    } else if (message.kind === 'pair' && !Number.isNaN(message.overflow)) {
      // Said as a refusal: the views stay with the run before.
      store.set({ pending: null, dyNote: words.overflowed(store.state.pending, message.overflow, store.state.current) });
    } else if (message.kind === 'pair') {
      showPair(store, message);
      lyapunov.follow(store.state.current.params);
      if (law.startedFor() && !sameParams(law.startedFor(), store.state.current.params)) {
        law.start(store.state.current.params);
      }
      shown();
    } else if (message.kind === 'law' && law.isCurrent(message.id)) {
      const law = store.state.law.slice();
      law[message.decade - 1] = message;
      store.set({ law, lawNote: words.lawProgress(message.decade, message.ms) });
      if (message.decade === DECADES) precision.start(store.state.lawParams);
    } else if (message.kind === 'lyapunov' && lyapunov.isCurrent(message.id)) {
      store.set({ lyapunov: message });
    } else if (message.kind === 'precision' && precision.isCurrent(message.id) && sameParams(message.params, store.state.lawParams)) {
      store.set({ precision: { params: message.params, variants: message.variants },
                  precisionNote: words.precisionDone(message.ms) });
    }
  };
}

// The pair asked for, now shown: its times, and its run in the views (the
// program's table for the program's pair).
function showPair(store, message) {
  const state = store.state;
  const current = state.pending;
  const times = { milli: message.milli, unit: message.unit };
  const data = isProgramPair(current) ? state.table
    : { values: message.values, rows: message.rows, separation: message.separation, exact: true, dy: current.dy, marks: times };
  store.set({ current, pending: null, times, data, row: Math.min(state.row, data.rows - 1),
              dyNote: words.pairShown(current) + (state.linkNote ? ` ${state.linkNote}` : ''), linkNote: '' });
}

export function createExplorer(store) {
  let pairWorker = null;
  let pairId = 0;
  const cloud = createCloud(store);
  const csvs = new Map();  // the CSVs asked for and not yet written, by their job's id
  let csvId = 0;
  // The cloud follows the pair shown.
  const shown = () => { if (store.state.cloudShown && cloud.startedFor() !== runKey(store.state.current)) cloud.start(); };
  try {
    pairWorker = explorerWorker();
    listenToPairs(store, pairWorker, (id) => id === pairId, shown, csvs);
  } catch (e) {
    store.set({ dyNote: words.explorerCannotStart(e) });
  }

  // Runs the pair of the Δy and the parameters asked (texts; what is not
  // given stays as last asked), then shows it: until then the views, the
  // legend and the link stay with what is shown. A refusal drops the run
  // asked before it, so that no late result hides its words. Whether a run
  // is shown or under way.
  function apply(asked) {
    const last = store.state.pending ?? store.state.current;
    const parsed = parseDy(asked.dy ?? last.text);
    const params = parseParameters({ ...last.params.texts, ...asked });
    const refusal = dyRefusal(parsed);
    if (refusal || params.error) {
      ++pairId;
      store.set({ invalidField: refusal ? 'dy' : params.field, pending: null,
                  dyNote: words.refused(refusal ?? params.error, store.state.current) });
      return false;
    }
    const run = { ...parsed, params };
    if (!pairWorker) {
      // Without the explorer only the program's own pair can be shown.
      if (isProgramPair(run)) store.set({ invalidField: null, current: run, data: store.state.table });
      else store.set({ invalidField: 'dy', dyNote: words.refused(words.explorerCannotRun, store.state.current) });
      return isProgramPair(run);
    }
    store.set({ invalidField: null, pending: run, dyNote: words.running(run) });
    pairWorker.postMessage({ job: 'pair', id: ++pairId, y1: run.y1, params });
    return true;
  }

  // Shows or hides the cloud, run for the current pair if it was not.
  function showCloud(on) {
    store.set({ cloudShown: on });
    if (on && cloud.startedFor() !== runKey(store.state.current)) cloud.start();
  }

  // The rows of values as CSV, formatted by the explorer's module as the table's fields.
  function csv(values) {
    if (!pairWorker) return Promise.reject(new Error(words.explorerCannotRun));
    return new Promise((resolve, reject) => {
      const id = `csv ${++csvId}`;
      csvs.set(id, { resolve, reject });
      pairWorker.postMessage({ job: 'csv', id, values });
    });
  }

  return { apply, showCloud, csv };
}

// Puts a worker's stored states into the cloud; returns how many stored
// states are ready: those every worker has sent, with their diameters.
function addPart(parts, message, workers) {
  const width = (message.hi - message.lo) * 3;
  for (let n = 0; n < message.count; ++n) {
    parts.states.set(message.states.subarray(n * width, (n + 1) * width), ((message.from + n) * message.members + message.lo) * 3);
  }
  parts.upTo.set(message.lo, message.from + message.count);
  parts.ms = Math.max(parts.ms, message.ms);
  const ready = workers === parts.upTo.size ? Math.min(...parts.upTo.values()) : 0;
  for (let s = parts.ready; s < ready; ++s) parts.diameter[s] = diameter(parts.states, s * parts.members * 3, parts.members);
  return ready;
}

// The cloud: its members shared among a few workers, each running the
// explorer; their stored states put together as they come.
function createCloud(store) {
  const workers = [];
  let cloudId = 0;
  let startedFor = null;  // the run (runKey) of the cloud last started
  let parts = null;       // the cloud being put together

  function start() {
    if (!workers.length) {
      const count = Math.min(4, Math.max(1, (navigator.hardwareConcurrency || 2) - 1));
      try {
        for (let i = 0; i < count; ++i) {
          const worker = explorerWorker();
          worker.onerror = (e) => { e.preventDefault(); store.set({ cloudNote: words.cloudStopped(e.message) }); };
          worker.onmessage = ({ data }) => received(data);
          workers.push(worker);
        }
      } catch (e) {
        store.set({ cloudNote: words.cloudCannotStart(e) });
        return;
      }
    }
    parts = null;
    const { dy, params } = store.state.current;
    startedFor = runKey(store.state.current);
    store.set({ cloud: null, cloudDone: false, cloudNote: words.cloudComputing });
    ++cloudId;
    workers.forEach((worker, i) => {
      const lo = Math.floor(CLOUD_MEMBERS * i / workers.length);
      const hi = Math.floor(CLOUD_MEMBERS * (i + 1) / workers.length);
      worker.postMessage({ job: 'cloud', id: cloudId, dy, params, lo, hi });
    });
  }

  function received(message) {
    if (message.kind === 'error') {
      store.set({ cloudNote: words.cloudError(message.text) });
      return;
    }
    if (message.kind !== 'cloud' || message.id !== cloudId) return;
    parts ??= { members: message.members, stride: message.stride, total: message.total, ready: 0, ms: 0, upTo: new Map(),
                states: new Float64Array(message.total * message.members * 3), diameter: new Float64Array(message.total) };
    const ready = addPart(parts, message, workers.length);
    if (ready === parts.ready) return;
    parts.ready = ready;
    const { members, stride, total, states, ms } = parts;
    const cloud = { members, stride, total, ready, states, diameter: parts.diameter, ms };
    store.set({ cloud, cloudDone: ready === total, cloudNote: words.cloudProgress(cloud, workers.length) });
  }

  return { start, startedFor: () => startedFor };
}
