// The page: listens to the engine started by boot.js, shows the views from
// the table's first rows on, and what needs the whole table once it is whole:
// the marks, the explorer, then the digest and the download.
import { DEFAULT_VIEW } from '../draw/attractor.js';
import { ROWS, STEP, TABLE_SHA256 } from '../shared/table.js';
import { followAddress } from './address.js';
import { createArrival } from './arrival.js';
import { listen } from './boot.js';
import { CONTROLS, listenToControls, listenToWholeControls } from './controls.js';
import { listenToClassroom } from './classroom.js';
import { createExplorer } from './explorer_client.js';
import { listenToLesson } from './lesson.js';
import { PARAMETERS, PROGRAM_PARAMS, dyRefusal, linkTime, parseDy, parseParameter, shortened } from './numbers.js';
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
  // No rows at all: no view, and none of the words that would describe one.
  if (!page) document.documentElement.classList.add('no-table');
  // Rows shown before it stopped stay, still, said to be a part.
  if (page) page.store.set({ playing: false, waitingFor: null, table: { ...page.store.state.table, failed: true },
                             data: { ...page.store.state.data, failed: true } });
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

// A parameter of the link, or null; one given more than once is not used,
// and said (into said): the link cannot say which it means.
function linkValue(params, name, said) {
  const all = params.getAll(name);
  if (all.length < 2) return all.length ? all[0] : null;
  said.push(words.repeatedLink(name, all.map(shortened)));
  return null;
}

// The state the page opens in, from the first rows and the link's parameters.
// What the link asks that the page cannot show as asked is shown as near as
// it can, and said (linkWords); a time whose rows have not arrived waits for them.
function openingState(table, params) {
  const linkWords = [];
  const { time, note } = linkTime(linkValue(params, 't', linkWords), (ROWS - 1) * STEP);
  const cloud = linkValue(params, 'cloud', linkWords);
  linkWords.push(note);
  if (cloud !== null && cloud !== '1' && cloud !== '0') linkWords.push(words.cloudLink(shortened(cloud)));
  const row = Math.min(Math.round(time / STEP), table.rows - 1);
  const waiting = row < Math.round(time / STEP);
  return {
    table, data: table, row, time: waiting ? row * STEP : time, waitingFor: waiting ? time : null,
    playing: false, speed: Number($('speed').value),
    angles: DEFAULT_VIEW, current: { ...parseDy(PROGRAM_DY_TEXT), params: PROGRAM_PARAMS }, pending: null, times: null,
    invalidField: null, lawParams: PROGRAM_PARAMS, precision: null, precisionNote: '',
    dyNote: '', linkNote: '', law: [], lawNote: '', explorerFailed: false, cloudShown: cloud === '1', cloud: null,
    cloudNote: '', cloudDone: null, lyapunov: null, linkWords: linkWords.filter(Boolean).join(' '),
  };
}

// The element the address's #fragment names, scrolled to once the views are
// laid out (before, it had no place to scroll to).
function scrollToFragment() {
  let id = location.hash.slice(1);
  try {
    id = decodeURIComponent(id);
  } catch {
    // A malformed escape (#%, #%zz) names no element but by its own text.
  }
  const target = id !== '' && document.getElementById(id);
  if (target) target.scrollIntoView();
}

// The views, the player and the time's controls, from the first rows on.
function showRows(table) {
  const params = new URLSearchParams(location.search);
  const store = createStore(openingState(table, params));
  writeWords(store);
  const player = createPlayer(store, (state) => pictures.drawFrame(state));
  const pictures = createPictures(store, player.request);
  listenToControls(store, { player, pictures });
  $('status').textContent = words.arriving;
  const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)').matches;
  player.setPlaying(!params.has('pause') && !reducedMotion);
  requestAnimationFrame(scrollToFragment);
  return { store, params, player };
}

// More rows: the views' data grows, and a link's time waits until its row is there.
function grow(data) {
  const { store } = page;
  const state = store.state;
  const changes = { table: data };
  if (state.data === state.table) changes.data = data;
  if (state.waitingFor !== null) {
    const asked = Math.round(state.waitingFor / STEP);
    const row = Math.min(asked, data.rows - 1);
    Object.assign(changes, { row, time: row === asked ? state.waitingFor : row * STEP, waitingFor: row === asked ? null : state.waitingFor });
  }
  store.set(changes);
}

// The table whole: what needs all of it, the explorer and the classroom,
// started after the next frame, which shows the whole table first (or
// after 100 ms: a page behind another tab draws no frames).
function showWhole(data) {
  grow(data);
  let started = false;
  const start = () => {
    if (started) return;
    started = true;
    startExplorer();
  };
  requestAnimationFrame(() => setTimeout(start));
  setTimeout(start, 100);
}

function startExplorer() {
  const { store, params, player } = page;
  const explorer = createExplorer(store);
  listenToWholeControls(store, explorer);
  listenToClassroom(store, explorer);
  listenToLesson(store, { explorer, player });
  // A link's Δy or parameter that cannot be used: said, and the program's value used instead.
  const bad = [];
  const asked = linkValue(params, 'dy', bad);
  const error = asked === null ? undefined : dyRefusal(parseDy(asked));
  if (error) bad.push(words.badLink('dy', shortened(asked), error));
  const run = { dy: asked !== null && !error ? asked : PROGRAM_DY_TEXT };
  for (const { name } of PARAMETERS) {
    const text = linkValue(params, name, bad);
    const parsed = text === null ? null : parseParameter(name, text);
    if (parsed && parsed.error) bad.push(words.badLink(name, shortened(text), parsed.error));
    else if (parsed) run[name] = text;
  }
  if (bad.length) store.set({ linkNote: bad.join(' ') });
  explorer.apply(run);
  followAddress(store, { apply: explorer.apply, showCloud: explorer.showCloud, jump: player.jump, setPlaying: player.setPlaying });
}

// On a phone the system's words open folded (a tap opens them), so that the
// picture is on the first screen.
if (matchMedia('(max-width: 599px), (max-height: 560px)').matches) $('system').open = false;

// The engine's messages: the rows as the program writes them, then that the
// table is whole, then its digest.
const arrival = createArrival();
let page = null;  // the views, once the first rows are there
let stopped = false;
const slow = setTimeout(() => { $('status').textContent = words.stillComputing; }, 8000);
listen((message) => {
  if (stopped) return;
  if (message.kind === 'error') {
    clearTimeout(slow);
    stopped = true;
    const text = message.engine ? words.engineStopped(message.text, arrival.rows) : message.text;
    fail(text);
  } else if (message.kind === 'rows') {
    clearTimeout(slow);
    arrival.add(message);
    if (page) grow(arrival.data(false));
    else page = showRows(arrival.data(false));
  } else if (message.kind === 'table') {
    if (message.size !== arrival.size || !page) {
      stopped = true;
      fail(words.engineStopped(`the rows came to ${arrival.size} bytes of the table's ${message.size}`, arrival.rows));
      return;
    }
    $('status').textContent = words.computed(message.runMs);
    showWhole(arrival.data(true, message.runMs));
  } else if (message.kind === 'digest') {
    const table = page.store.state.table;
    showDigest(message.digest, table.table);
    $('status').textContent = words.ready(table, table.marks);
  }
});
