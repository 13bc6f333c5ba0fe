// The controls: what each does to the page's state, and the controls set
// from the state in turn.
import { DEFAULT_VIEW, turned } from '../draw/attractor.js';
import { DECADES, ROWS, STEP } from '../shared/table.js';
import { beforeParting, decade } from './numbers.js';
import { touched } from './state.js';

const $ = (id) => document.getElementById(id);

// The controls, disabled in the page until there is a table for them to move.
export const CONTROLS = ['play', 'to-parting', 'time', 'speed', 'dy-decade', 'dy', 'dy-apply', 'cloud-toggle'];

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

// The Δy controls: by decades, or any decimal entered; the cloud's box.
function listenToExplorer(store, explorer) {
  const slider = $('dy-decade');
  slider.addEventListener('change', () => explorer.applyDy(`1e-${slider.value}`));
  // While the slider moves, it says where it is; its Δy is run when it stops.
  slider.addEventListener('input', () => {
    slider.setAttribute('aria-valuetext', decade(-Number(slider.value)));
    $('dy').value = `1e-${slider.value}`;
  });
  $('dy-apply').addEventListener('click', () => explorer.applyDy($('dy').value));
  $('dy').addEventListener('keydown', (e) => { if (e.key === 'Enter') explorer.applyDy($('dy').value); });
  $('cloud-toggle').addEventListener('change', (e) => explorer.showCloud(e.target.checked));
}

// pictures.timeAt(id, px) is the time under a chart's point.
export function listenToControls(store, { player, pictures, explorer }) {
  for (const id of CONTROLS) $(id).disabled = false;
  const slider = $('time');
  // The ranges as the table has them (the page's own attributes hold only until now).
  slider.max = String(ROWS - 1);
  $('dy-decade').max = String(DECADES);
  $('play').addEventListener('click', () => player.toggle());
  // Plays from a little before the run on screen parts.
  $('to-parting').addEventListener('click', () => {
    player.jump(beforeParting(store.state.data.marks));
    player.setPlaying(true);
  });
  slider.addEventListener('input', () => store.set({ time: Number(slider.value) * STEP, row: Number(slider.value) }));
  $('speed').addEventListener('change', (e) => store.set({ speed: Number(e.target.value) }));
  for (const id of ['separation', 'strip']) {
    const chart = $(id);
    chart.addEventListener('click', (e) => {
      const box = chart.getBoundingClientRect();
      const dpr = chart.width / box.width;
      player.jump(pictures.timeAt(id, (e.clientX - box.left) * dpr));
    });
  }
  listenToView(store, player);
  listenToExplorer(store, explorer);
  const show = (changed) => {
    if (touched(changed, 'playing')) $('play').textContent = store.state.playing ? 'Pause' : 'Play';
    if (touched(changed, 'cloudShown')) $('cloud-toggle').checked = store.state.cloudShown;
    if (touched(changed, 'data')) $('to-parting').disabled = Number.isNaN(beforeParting(store.state.data.marks));
  };
  store.listen(show);
  show(new Set(['playing', 'cloudShown', 'data']));
}
