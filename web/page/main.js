// The page: listens to the engine started by boot.js, shows the digest and
// the download as soon as the table is hashed, then the views.
import { DEFAULT_VIEW } from '../draw/attractor.js';
import { PROGRAM_DY, STEP, TABLE_SHA256 } from '../shared/table.js';
import { listen } from './boot.js';
import { CONTROLS, listenToControls } from './controls.js';
import { listenToClassroom } from './classroom.js';
import { createExplorer } from './explorer.js';
import { PARAMETERS, PROGRAM_PARAMS, dyRefusal, firstReaching, linkTime, parseDy, parseParameter, shortened } from './numbers.js';
import { createPictures } from './pictures.js';
import { createPlayer } from './player.js';
import { createStore } from './state.js';
import { words, writeWords } from './words.js';

const $ = (id) => document.getElementById(id);
const PROGRAM_DY_TEXT = '1e-6';  // as the page writes the program's Δy

function fail(reason) {
  $('status').textContent = words.failed;
  const box = $('failure');
  box.textContent = reason;
  box.hidden = false;
  for (const id of CONTROLS) $(id).disabled = true;
}

// The digest and the download, as soon as the worker has hashed the table.
function showDigest(digest, table) {
  $('sha256').textContent = digest;
  const verdict = $('verdict');
  verdict.textContent = words.verdict(digest === TABLE_SHA256);
  verdict.className = digest === TABLE_SHA256 ? '' : 'wrong';
  const link = $('download');
  link.href = URL.createObjectURL(new Blob([table], { type: 'application/octet-stream' }));
  link.removeAttribute('aria-disabled');
  $('size').textContent = words.size(table.length);
}

// The state the page opens in, from the table and the link's parameters.
// What the link asks that the page cannot show as asked is shown as near as
// it can, and said (linkWords).
function openingState(table, params) {
  const { time, note } = linkTime(params.get('t'), (table.rows - 1) * STEP);
  const cloud = params.get('cloud');
  const linkWords = [note];
  if (cloud !== null && cloud !== '1' && cloud !== '0') linkWords.push(words.cloudLink(shortened(cloud)));
  return {
    table, data: table, row: Math.round(time / STEP), time, playing: false, speed: Number($('speed').value),
    angles: DEFAULT_VIEW, current: { ...parseDy(PROGRAM_DY_TEXT), params: PROGRAM_PARAMS }, pending: null, times: null,
    invalidField: null, lawParams: PROGRAM_PARAMS, precision: null, precisionNote: '',
    dyNote: '', linkNote: '', law: [], lawNote: '', explorerFailed: false, cloudShown: cloud === '1', cloud: null,
    cloudNote: '', cloudDone: null, linkWords: linkWords.filter(Boolean).join(' '),
  };
}

// The element the address's #fragment names, scrolled to once the views are
// laid out (before, it had no place to scroll to).
function scrollToFragment() {
  const target = location.hash.length > 1 && document.getElementById(decodeURIComponent(location.hash.slice(1)));
  if (target) target.scrollIntoView();
}

function show(analysis, tableBytes) {
  const params = new URLSearchParams(location.search);
  const separation = analysis.separation;
  const marks = { milli: firstReaching(separation, 0.001), unit: firstReaching(separation, 1) };
  const table = { ...analysis, table: tableBytes, exact: false, dy: PROGRAM_DY, marks };
  const store = createStore(openingState(table, params));
  writeWords(store);
  const player = createPlayer(store, (state) => pictures.drawFrame(state));
  const pictures = createPictures(store, player.request);
  const explorer = createExplorer(store);
  listenToControls(store, { player, pictures, explorer });
  listenToClassroom(store, explorer);
  // A link's Δy or parameter that cannot be used: said, and the program's value used instead.
  const asked = params.get('dy');
  const error = asked === null ? undefined : dyRefusal(parseDy(asked));
  const bad = error ? [words.badLink('dy', shortened(asked), error)] : [];
  const run = { dy: asked !== null && !error ? asked : PROGRAM_DY_TEXT };
  for (const { name } of PARAMETERS) {
    const text = params.get(name);
    const parsed = text === null ? null : parseParameter(name, text);
    if (parsed && parsed.error) bad.push(words.badLink(name, shortened(text), parsed.error));
    else if (parsed) run[name] = text;
  }
  if (bad.length) store.set({ linkNote: bad.join(' ') });
  explorer.apply(run);
  $('status').textContent = words.ready(table, marks);
  const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)').matches;
  player.setPlaying(!params.has('pause') && !reducedMotion);
  requestAnimationFrame(scrollToFragment);
}

// On a phone the system's words open folded (a tap opens them), so that the
// picture is on the first screen.
if (matchMedia('(max-width: 599px), (max-height: 560px)').matches) $('system').open = false;

// The engine's messages: the table's bytes as soon as the run ends, then
// what the worker read from them.
let tableBytes = null;
const slow = setTimeout(() => { $('status').textContent = words.stillComputing; }, 8000);
listen((message) => {
  if (message.kind === 'error') {
    clearTimeout(slow);
    fail(message.engine ? words.engineStopped(message.text) : message.text);
  } else if (message.kind === 'table') {
    tableBytes = message.table;
    $('status').textContent = words.computed(message.runMs);
  } else if (message.kind === 'digest') {
    showDigest(message.digest, tableBytes);
  } else {
    clearTimeout(slow);
    show(message, tableBytes);
  }
});
