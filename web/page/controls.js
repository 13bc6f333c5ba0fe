// The controls: what each does to the page's state, and the controls set
// from the state in turn.
import { DEFAULT_VIEW, turned } from '../draw/attractor.js';
import { decade } from '../shared/notation.js';
import { DECADES, STEP } from '../shared/table.js';
import { historyPoint } from './address.js';
import { beforeParting } from './numbers.js';
import { touched } from './state.js';

const $ = (id) => document.getElementById(id);

// The controls, disabled in the page until there is a table for them to move.
export const CONTROLS = ['play', 'to-parting', 'time', 'speed', 'dy-decade', 'dy', 'sigma', 'rho', 'beta', 'dy-apply', 'cloud-toggle',
                         'jump-milli', 'jump-unit', 'present', 'reset-all', 'save-view-png', 'save-charts-png', 'save-law-png', 'save-csv'];

// Those that work on the rows as they arrive; the others wait for the whole
// table, and the marks' for the marks.
const EARLY = ['play', 'time', 'speed'];
const MARKS = ['to-parting', 'jump-milli', 'jump-unit'];

// The time slider's keys, in rows: a step shows in the readout's three digits.
const TIME_KEYS = { ArrowLeft: -20, ArrowDown: -20, ArrowRight: 20, ArrowUp: 20, PageDown: -200, PageUp: 200 };

const presenting = () => document.documentElement.classList.contains('presenting');

// Presenting, from anywhere but a control of its own: Space plays or
// pauses, the left and right arrows step the time (Escape: classroom.js).
function listenToPresentingKeys(store, player) {
  document.addEventListener('keydown', (e) => {
    if (!presenting() || e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey) return;
    const own = e.target.closest && e.target.closest('button, input, select, a');
    if (e.key === ' ' && !own) {
      player.toggle();
    } else if ((e.key === 'ArrowLeft' || e.key === 'ArrowRight') && !(own && own.matches('input, select'))) {
      const row = Math.min(store.state.data.rows - 1, Math.max(0, store.state.row + TIME_KEYS[e.key]));
      store.set({ time: row * STEP, row, waitingFor: null });
      historyPoint('push');
    } else {
      return;
    }
    e.preventDefault();
    player.request();
  });
}

// Turning the view: drag with mouse, pen or finger; arrow keys; Home turns it back.
function listenToView(store, player) {
  const canvas = $('view');
  const turn = (dx, dz) => store.set({ angles: turned(store.state.angles, dx, dz) });
  let drag = null;  // where the pointer was
  canvas.addEventListener('pointerdown', (e) => {
    drag = { x: e.clientX, y: e.clientY };
    canvas.setPointerCapture(e.pointerId);
  });
  canvas.addEventListener('pointermove', (e) => {
    if (!drag) return;
    turn(-(e.clientY - drag.y) * 0.4, (e.clientX - drag.x) * 0.4);
    drag = { x: e.clientX, y: e.clientY };
  });
  const endDrag = () => { drag = null; };
  canvas.addEventListener('pointerup', endDrag);
  canvas.addEventListener('pointercancel', endDrag);
  canvas.addEventListener('keydown', (e) => {
    // Presenting, left and right step the time (listenToPresentingKeys).
    if (presenting() && (e.key === 'ArrowLeft' || e.key === 'ArrowRight')) return;
    const turns = { ArrowLeft: [0, -5], ArrowRight: [0, 5], ArrowUp: [-5, 0], ArrowDown: [5, 0] };
    if (turns[e.key]) {
      turn(...turns[e.key]);
    } else if (e.key === 'Home') {
      store.set({ angles: DEFAULT_VIEW });
    } else if (e.key === ' ') {
      player.toggle();
    } else {
      return;
    }
    e.preventDefault();
    player.request();
  });
  $('reset-view').addEventListener('click', () => store.set({ angles: DEFAULT_VIEW }));
}

// The Δy controls: by decades, or any decimal entered; the parameters; the cloud's box.
function listenToExplorer(store, explorer) {
  const slider = $('dy-decade');
  const run = (asked) => {
    historyPoint('asked');
    if (!explorer.apply(asked)) historyPoint('refused');
  };
  slider.addEventListener('change', () => run({ dy: `1e-${slider.value}` }));
  // While the slider moves, it says where it is; its Δy is run when it stops.
  slider.addEventListener('input', () => {
    slider.setAttribute('aria-valuetext', decade(-Number(slider.value)));
    $('dy').value = `1e-${slider.value}`;
  });
  // Run, or Enter in any of the fields, runs all four as they read.
  const entered = () => run({ dy: $('dy').value, sigma: $('sigma').value, rho: $('rho').value, beta: $('beta').value });
  $('dy-apply').addEventListener('click', entered);
  for (const id of ['dy', 'sigma', 'rho', 'beta']) {
    $(id).addEventListener('keydown', (e) => { if (e.key === 'Enter') entered(); });
  }
  $('cloud-toggle').addEventListener('change', (e) => {
    explorer.showCloud(e.target.checked);
    historyPoint('push');
  });
}

// pictures.timeAt(id, px) is the time under a chart's point.
// The slider's value is the time itself, so that it is what a screen reader
// says; its range is the rows there are (words.js).
export function listenToControls(store, { player, pictures }) {
  for (const id of EARLY) $(id).disabled = false;
  const slider = $('time');
  let dragging = false;
  $('play').addEventListener('click', () => player.toggle());
  // Plays from a little before the run on screen parts.
  $('to-parting').addEventListener('click', () => {
    player.jump(beforeParting(store.state.data.marks));
    player.setPlaying(true);
  });
  slider.addEventListener('input', () => {
    const row = Math.round(Number(slider.value) / STEP);
    store.set({ time: row * STEP, row, waitingFor: null });
    // A drag's first move a new entry, its others that entry replaced.
    historyPoint(dragging ? 'replace' : 'push');
    dragging = true;
  });
  slider.addEventListener('change', () => { dragging = false; });
  slider.addEventListener('keydown', (e) => {
    if (!(e.key in TIME_KEYS)) return;
    e.preventDefault();
    const row = Math.min(store.state.data.rows - 1, Math.max(0, store.state.row + TIME_KEYS[e.key]));
    store.set({ time: row * STEP, row, waitingFor: null });
    historyPoint('push');
  });
  // The separation's marks, from the keyboard as by a click on the chart.
  const jump = (t) => {
    player.jump(t);
    historyPoint('push');
  };
  $('jump-milli').addEventListener('click', () => jump(store.state.data.marks.milli));
  $('jump-unit').addEventListener('click', () => jump(store.state.data.marks.unit));
  $('speed').addEventListener('change', (e) => store.set({ speed: Number(e.target.value) }));
  for (const id of ['separation', 'strip']) {
    const chart = $(id);
    chart.addEventListener('click', (e) => {
      const box = chart.getBoundingClientRect();
      const dpr = chart.width / box.width;
      jump(pictures.timeAt(id, (e.clientX - box.left) * dpr));
    });
  }
  listenToView(store, player);
  listenToPresentingKeys(store, player);
  const show = (changed) => {
    if (touched(changed, 'playing')) $('play').textContent = store.state.playing ? 'Pause' : 'Play';
    if (touched(changed, 'cloudShown')) $('cloud-toggle').checked = store.state.cloudShown;
    if (touched(changed, 'data')) {
      const marks = store.state.data.marks;
      $('to-parting').disabled = Number.isNaN(beforeParting(marks));
      $('jump-milli').disabled = Number.isNaN(marks.milli);
      $('jump-unit').disabled = Number.isNaN(marks.unit);
    }
  };
  store.listen(show);
  show(new Set(['playing', 'cloudShown', 'data']));
}

// Once the table is whole: the explorer's controls and the rest.
export function listenToWholeControls(store, explorer) {
  for (const id of CONTROLS) if (!EARLY.includes(id) && !MARKS.includes(id)) $(id).disabled = false;
  $('dy-decade').max = String(DECADES);
  listenToExplorer(store, explorer);
}
