// The page's words: every text the page writes, and the listener that
// writes those that follow the state.
import { decade } from '../shared/notation.js';
import { COLOUR_NAME, VARIANTS } from '../shared/roles.js';
import { COLUMNS, DECADES, PROGRAM_Y1, ROWS, STEP, T_END } from '../shared/table.js';
import { viewQuery } from './address.js';
import { PARAMETERS, PROGRAM_PARAMS, duration, isProgramPair, isProgramParams, paramsText, parseDy, sameParams, shortened, threeDigits, timeText } from './numbers.js';
import { PRESETS, regimeWords } from './regimes.js';
import { touched } from './state.js';
import { exponentWords, moments, momentsDefinitions, readExponent, watchWords } from './story.js';

const $ = (id) => document.getElementById(id);

// A run as the page names it: its Δy, and its parameters when not the program's.
const runName = (run) => `Δy = ${shortened(run.text)}` + (isProgramParams(run.params) ? '' : ` with ${paramsText(run.params)}`);

// A count with its thousands grouped, 995,861: toLocaleString's first call
// loads the locale's data, some 25 ms of the page's thread as the table arrives.
const grouped = (n) => String(n).replace(/\B(?=(\d{3})+$)/g, ',');

// The explorer's estimate of the exponent when it is for the parameters of the run on screen.
export const estimateFor = (state) => (state.lyapunov && sameParams(state.lyapunov.params, state.current.params) ? state.lyapunov : null);

// How many precision variants the records hold, in words.
const VARIANT_COUNT = ['two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine'][VARIANTS.length - 2] ?? String(VARIANTS.length);

export const words = {
  failed: 'The table could not be computed here.',
  stillComputing: "Still computing the table… (if nothing happens, this browser may be blocking the page's worker)",
  engineStopped: (text, rows = 0) => (rows === 0 ? `The engine stopped with an error, so there is no table to show: ${text}`
    : `The engine stopped with an error after ${grouped(rows)} of the table's ${grouped(ROWS)} rows ` +
      `(to t = ${((rows - 1) * STEP).toFixed(3)}), so the table is not whole: the views show those rows, and there is ` +
      `no digest and no download. ${text}`),
  arriving: 'Computing the table: its rows are shown as they come…',
  waiting: (t) => `t = ${t.toFixed(3)} is shown once the table has come so far.`,
  computed: (runMs) => `Computed the table in ${duration(runMs)}; hashing it…`,
  ready: (table, marks) => `The table is ready: ${grouped(table.rows)} rows, computed here in ` +
    `${duration(table.runMs)}. ` + (marks.milli ? `In the program's pair, Δy = 10⁻⁶, the two first differ by ` +
    `0.001 at t = ${marks.milli.toFixed(3)} and by 1 at t = ${marks.unit.toFixed(3)}.` : ''),
  verdict: (same) => (same ? '✓ the same bytes as twinflux writes on every machine' : '✗ not the bytes twinflux writes elsewhere'),
  size: (bytes) => `(${grouped(bytes)} bytes)`,
  partingTimes: (times) => `0.001 ${atText(times.milli)}, 1 ${atText(times.unit)}`,
  pairShown: (current) => (isProgramPair(current)
    ? 'Δy = 10⁻⁶ is the program\'s own pair: the views show its table.'
    : `${runName(current)}: the second start is y = ${current.y1}, the double nearest 1 + Δy.` +
      (isProgramParams(current.params) ? '' : ' Not the program\'s parameters: the table below is still the program\'s.')),
  running: (current) => `Running the pair for ${runName(current)}…`,
  refused: (error, current) => `${error}. The views still show ${runName(current)}.`,
  overflowed: (run, t, current) => `The run for ${runName(run)} overflows at t = ${t.toFixed(3)}: its values leave ` +
    `what a double holds. The views still show ${runName(current)}.`,
  cloudLink: (asked) => `cloud=${asked} is neither 1 nor 0; shown without the cloud.`,
  badLink: (name, asked, error) => `The link's ${name}=${asked} cannot be used: ${error}.`,
  repeatedLink: (name, values) => `The link gives ${name} ${values.length} times (${values.slice(0, 3).map((v) => `${name}=${v}`).join(', ')}` +
    `${values.length > 3 ? ', …' : ''}), so none is used: it cannot say which is meant.`,
  explorerCannotRun: 'the explorer could not start here, so only the program\'s pair can be shown',
  explorerCannotStart: (e) => `The explorer could not start here: ${e.message}`,
  explorerStopped: (text, current) => `The explorer stopped with an error: ${text}. The views still show ${runName(current)}.`,
  csvSaved: (current) => (isProgramPair(current) ? "Saved the program's table as CSV: its rows, each field's space a comma."
    : `Saved the run for ${runName(current)} as CSV, its fields written as the table writes them.`),
  csvFailed: (text) => `The CSV could not be written: ${text}`,
  lawStarted: 'Computing the law…',
  lawProgress: (k, ms) => (k < DECADES ? `Computing the law: ${k} of ${DECADES} decades…`
    : `All ${DECADES} decades computed in ${duration(ms)}.`),
  lawWithoutExplorer: 'Without the explorer the law cannot be computed here.',
  precisionWaiting: 'Computed once the law is done…',
  precisionStarted: `Computing the ${VARIANT_COUNT} variants…`,
  precisionDone: (ms) => `The ${VARIANT_COUNT} variants computed in ${duration(ms)}.`,
  precisionWithoutExplorer: 'Without the explorer the variants cannot be computed here.',
  cloudComputing: 'computing…',
  cloudProgress: (cloud, workers) => (cloud.ready < cloud.total
    ? `computing: up to t = ${((cloud.ready - 1) * cloud.stride * STEP).toFixed(1)} of ${T_END}…`
    : `${cloud.members} starts, computed in ${duration(cloud.ms)} by ${workers} worker${workers > 1 ? 's' : ''}.`),
  cloudError: (text) => `The cloud stopped with an error: ${text}`,
  cloudStopped: (message) => `The cloud stopped: ${message}`,
  cloudCannotStart: (e) => `The cloud could not start: ${e.message}`,
};

// "at 18.425", or that there is none within the run.
const atText = (t) => (Number.isNaN(t) ? `not within t = ${T_END}` : `at ${t.toFixed(3)}`);

// The words under the charts and over the row, for the data the views show.
function writeDataWords(state) {
  const { data, current } = state;
  // A part of the table cannot tell where the separation first reaches each.
  const part = data.growing || data.failed;
  // The marks' sentence says which the run reaches by its end, and when.
  const markText = (t) => (data.failed ? 'not known' : part ? '…' : Number.isNaN(t) ? '' : t.toFixed(3));
  for (const [id, t] of [['milli', data.marks.milli], ['unit', data.marks.unit]]) {
    $(`mark-${id}`).textContent = markText(t);
    $(`mark-${id}-at`).textContent = !part && Number.isNaN(t) ? '' : ' at t = ';
  }
  const [lead, middle, tail] = part || !Number.isNaN(data.marks.unit) ? ['It first reaches', ' and', ` (${COLOUR_NAME.marks} dots);`]
    : !Number.isNaN(data.marks.milli) ? ['It first reaches', ` (a ${COLOUR_NAME.marks} dot) and does not reach`, ` by t = ${T_END};`]
      : ['It reaches neither', ' nor', ` by t = ${T_END};`];
  $('marks-lead').textContent = lead;
  $('marks-middle').textContent = middle;
  $('marks-tail').textContent = tail;
  const m = part ? null : moments(data, current.params);
  writeStory(state, m);
  $('sep-note').textContent = data.exact
    ? 'Measured on the stored doubles of this run, not on printed digits.'
    : `Here as the table prints them: below 10⁻⁶, its last digit, the two print alike (${COLOUR_NAME.floor} band).`;
  $('row-note').textContent = data.exact
    ? `No table is written for ${runName(current)}: the row's time and the two states one step later, as stored doubles.`
    : 'The row at this time, as its bytes: the time, then x, y, z of trajectory 0 and of trajectory 1 one step ' +
      "later, each followed by a space, and the line's end, carriage return and line feed.";
  $('row-eol').hidden = data.exact;
  $('table-which').hidden = !data.exact;
  // The charts' descriptions, for the run they show.
  const which = data.exact ? `for ${runName(current)}` : "of the program's table";
  const milli = timeText(data.marks.milli);
  const upTo = `, so far to t = ${((data.rows - 1) * STEP).toFixed(3)}${data.failed ? ', where the engine stopped' : ''}`;
  const reaches = (m && Number.isNaN(m.milli) ? `it does not reach 0.001 before t = ${T_END}`
    : m && Number.isNaN(m.unit) ? `it first reaches 0.001 at t = ${milli} and does not reach 1 before t = ${T_END}`
      : `it first reaches 0.001 at t = ${milli} and 1 at t = ${timeText(data.marks.unit)}`);
  $('separation').setAttribute('aria-label', part
    ? `The separation of the two trajectories ${which} against time on a logarithmic scale${upTo}.`
    : `The separation of the two trajectories ${which} against time on a logarithmic scale: ${reaches}; ` +
      `at most ${threeDigits(m.most)}, at t = ${m.mostAt.toFixed(3)}.`);
  $('strip').setAttribute('aria-label', part ? `x of both trajectories ${which} against time${upTo}.`
    : Number.isNaN(m.milli) ? `x of both trajectories ${which} against time: one line, as they never differ by 0.001 before t = ${T_END}.`
      : Number.isNaN(m.unit) ? `x of both trajectories ${which} against time: they part by 0.001 at t = ${milli} and never by 1 before t = ${T_END}, so their lines stay close.`
        : `x of both trajectories ${which} against time: one line until they part by 0.001 at t = ${milli}, then two.`);
  $('time').max = ((data.rows - 1) * STEP).toFixed(3);
}

const decoder = new TextDecoder();

// The row's time, the distance apart and the row itself.
function writeRowWords({ data, row }) {
  const values = data.values;
  const t = values[row * COLUMNS];
  const slider = $('time');
  // The time as the shortest decimal, as every browser then reads it back ("25", not "25.000").
  slider.value = String(Number((row * STEP).toFixed(3)));
  slider.setAttribute('aria-valuetext', t.toFixed(3));
  $('now').textContent = threeDigits(t);
  const d = data.separation[row];
  $('apart').textContent = d === 0 && !data.exact ? "under 10⁻⁶, alike to the table's last digit" : threeDigits(d);
  $('row-text').textContent = data.exact
    ? Array.from(values.subarray(row * COLUMNS, row * COLUMNS + COLUMNS), String).join(' ')
    : decoder.decode(data.table.subarray(data.starts[row], data.starts[row + 1] - 2));
}

// What to watch, the exponent and its guide's words, for the run on screen
// (m: its moments, null until its rows are whole): until then, and until
// its estimate is there, words that say so.
function writeStory(state, m) {
  const { data, current } = state;
  $('system-params').textContent = paramsText(current.params);
  const estimate = estimateFor(state);
  // The explorer starts once the table is whole; a table that stops short never starts it.
  const reading = !estimate && state.explorerFailed ? { kind: 'unknown', why: 'the explorer, which estimates it, could not run here' }
    : !estimate && state.table.failed ? { kind: 'unknown', why: 'the explorer, which estimates it, starts only once the table is whole' }
      : readExponent(estimate);
  $('watch-words').textContent = data.failed ? 'cannot be written: the engine stopped before the run was whole.'
    : !m ? 'is written once the run\'s rows are whole.'
      : `for ${runName(current)}${isProgramParams(current.params) ? ` with ${paramsText(current.params)}` : ''}: ` +
      watchWords(m, reading);
  $('moments-words').textContent = m ? momentsDefinitions(m) : '';
  $('exponent-words').textContent = exponentWords(estimate, reading, isProgramParams(current.params));
  $('exponent-words').dataset.kind = reading.kind;  // for the tests, with the estimate in full
  $('exponent-words').dataset.exponent = reading.exponent === undefined ? '' : String(reading.exponent);
  $('guide-words').textContent = reading.kind === 'positive'
    ? `the dotted ${COLOUR_NAME.guide} line grows as e^(${reading.value} t), at the largest Lyapunov exponent estimated for these parameters;`
    : reading.kind === 'computing' ? `the dotted ${COLOUR_NAME.guide} guide waits for the exponent's estimate;`
      : reading.kind === 'unknown' ? 'no exponential guide is drawn, as the largest Lyapunov exponent cannot be estimated here;'
        : 'no exponential guide is drawn, as the largest Lyapunov exponent is not clearly positive here;';
}

// The law's words, for the parameters of the law and their estimate.
function writeLawWords(state) {
  const estimate = state.lyapunov && sameParams(state.lyapunov.params, state.lawParams) ? state.lyapunov : null;
  const reading = readExponent(estimate);
  const known = state.law.map((p, i) => [i + 1, p]).filter(([, p]) => p && p.apart && Number.isNaN(p.overflow) && !Number.isNaN(p.unit));
  let gain = '';
  if (known.length >= 2 && state.law.filter(Boolean).length === DECADES) {
    // The least-squares slope of the times of 1 against the decade.
    const n = known.length;
    const mk = known.reduce((s, [k]) => s + k, 0) / n, mt = known.reduce((s, [, p]) => s + p.unit, 0) / n;
    const slope = known.reduce((s, [k, p]) => s + (k - mk) * (p.unit - mt), 0) / known.reduce((s, [k]) => s + (k - mk) ** 2, 0);
    gain = ` The points of 1 gain ${slope.toFixed(2)} units a decade, fitted over the ${n} decades that part by t = ${T_END}.`;
  }
  $('precision-words').textContent = reading.kind === 'positive'
    ? 'A rounding in the last digit grows like any other difference of the start, as e^(λ t).'
    : reading.kind === 'computing' || reading.kind === 'unknown' ? 'A rounding in the last digit fares like any other difference of the start.'
      : 'A rounding in the last digit fares like any other difference of the start: with these parameters it does not grow exponentially.';
  $('law-words').textContent = (reading.kind === 'positive'
    ? `Each tenfold smaller starting difference buys about ln 10 / λ ≈ ${(Math.LN10 / reading.exponent).toFixed(2)} more units of ` +
      `predictable time at the exponent estimated for these parameters, λ = ${reading.value} (${COLOUR_NAME.levels} line), irregularly: no realistic measurement lets you predict far.`
    : reading.kind === 'computing' && !state.explorerFailed && !state.table.failed ? `The ${COLOUR_NAME.levels} line of ln 10 / λ a decade waits for the exponent's estimate.`
      : reading.kind === 'computing' ? `Without the explorer the exponent, and the ${COLOUR_NAME.levels} line of ln 10 / λ a decade, cannot be computed here.`
        : reading.kind === 'unknown' ? 'Here the largest Lyapunov exponent cannot be estimated, so no slope of ln 10 / λ a decade is drawn.'
          : 'Here the largest Lyapunov exponent is not clearly positive, so no slope of ln 10 / λ a decade is drawn.') + gain;
}

// The Δy and the parameters entered, and where they show.
// The entries and the slider show the run asked for while it runs, the
// legend the one the views show; a refused entry stays as typed.
function writeDyWords({ current, pending, invalidField }) {
  $('start-1').textContent = String(current.y1);
  $('legend-params').textContent = isProgramParams(current.params) ? '' : `, ${paramsText(current.params)}`;
  $('regime-words').textContent = regimeWords(current.params);
  const asked = pending ?? current;
  const k = Math.min(DECADES, Math.max(1, Math.round(-Math.log10(asked.dy))));
  $('dy-decade').value = String(k);
  $('dy-decade').setAttribute('aria-valuetext', decade(-k));
  const fields = { dy: asked.text, ...asked.params.texts };
  for (const [id, value] of Object.entries(fields)) {
    const input = $(id);
    if (invalidField === id) {
      input.setAttribute('aria-invalid', 'true');
    } else {
      input.removeAttribute('aria-invalid');
      if (!invalidField) input.value = value;
    }
  }
}

// The law as a table, a row per decade, the current Δy's highlighted.
function writeLawTable({ law, current, explorerFailed, lawParams }) {
  $('law-params').textContent = paramsText(lawParams);
  const body = $('law').tBodies[0];
  body.textContent = '';
  for (let k = 1; k <= DECADES; ++k) {
    const p = law[k - 1];
    const tr = body.insertRow();
    tr.insertCell().textContent = `1e-${k}`;
    if (!p || !p.apart || !Number.isNaN(p.overflow)) {
      const cell = tr.insertCell();
      cell.colSpan = 2;
      cell.textContent = p && p.apart ? `overflows at t = ${p.overflow.toFixed(3)}` : p ? '1 + Δy is 1 as a double'
        : explorerFailed ? 'not computed' : 'computing…';
    } else {
      tr.insertCell().textContent = timeText(p.milli);
      tr.insertCell().textContent = timeText(p.unit);
    }
    if (current.y1 === parseDy(`1e-${k}`).y1 && sameParams(current.params, lawParams)) tr.className = 'current';
  }
}

// The precision variants as a table, a row each, the times where each first
// differs from the program's run by 0.001 and by 1 (data-sha256: its rows'
// digest, for the tests).
function writePrecisionTable({ precision, lawParams, explorerFailed }) {
  $('precision-params').textContent = paramsText(precision ? precision.params : lawParams);
  const body = $('precision-table').tBodies[0];
  body.textContent = '';
  for (const { flag: name, label } of VARIANTS) {
    const v = precision && precision.variants.find((p) => p.name === name);
    const tr = body.insertRow();
    tr.dataset.variant = name;
    const head = document.createElement('th');
    head.scope = 'row';
    const swatch = document.createElement('span');
    swatch.className = `swatch ${name}`;
    swatch.setAttribute('aria-hidden', 'true');
    head.append(swatch, label);
    tr.append(head);
    if (v) tr.dataset.sha256 = v.sha256;
    if (v && Number.isNaN(v.overflow)) {
      tr.insertCell().textContent = timeText(v.milli);
      tr.insertCell().textContent = timeText(v.unit);
    } else {
      const cell = tr.insertCell();
      cell.colSpan = 2;
      cell.textContent = v ? `overflows at t = ${v.overflow.toFixed(3)}` : explorerFailed ? 'not computed' : 'computing…';
    }
  }
  const shown = precision && precision.variants.filter((v) => Number.isNaN(v.overflow));
  $('precision-chart').setAttribute('aria-label', shown
    ? 'The separation of each variant from the program\'s run against time on a logarithmic scale: ' +
      shown.map((v) => `${VARIANTS.find((r) => r.flag === v.name).label} first differs by 0.001 at t = ${timeText(v.milli)} and by 1 at t = ${timeText(v.unit)}`).join('; ') +
      '; the table below holds the same times.'
    : 'The separation of each variant from the program\'s run against time on a logarithmic scale, once computed.');
}

// A link to this view: Δy, the parameters, the time, the cloud.
function writeLink({ current, row, cloudShown }) {
  $('share').href = viewQuery({ run: current, row, cloudShown, paused: true });
}

// The members' stored state nearest this time, as text: the cloud's text alternative.
function writeCloudStates({ cloud, cloudShown, row }) {
  const body = $('cloud-table').tBodies[0];
  const box = $('cloud-states');
  box.hidden = !cloud || !cloudShown;
  if (box.hidden) return;
  const snapshot = Math.round((row + 1) / cloud.stride);
  body.textContent = '';
  if (snapshot >= cloud.ready) {
    $('cloud-when').textContent = 'not computed yet for this time';
    return;
  }
  $('cloud-when').textContent = `after ${snapshot * cloud.stride} steps, t = ${(snapshot * cloud.stride * STEP).toFixed(3)}`;
  for (let k = 0; k < cloud.members; ++k) {
    const tr = body.insertRow();
    tr.insertCell().textContent = String(k);
    const b = (snapshot * cloud.members + k) * 3;
    for (let axis = 0; axis < 3; ++axis) tr.insertCell().textContent = String(cloud.states[b + axis]);
  }
}

// Writes the words that follow the state as it changes. Playing, the row's
// words follow ten times a second: each change costs a repaint, and nobody
// reads faster; what only a still picture needs waits for the pause.
// The presets of ρ, each a link to its run, with its regime's words.
function writePresets() {
  const list = $('regimes');
  for (const rho of PRESETS) {
    const params = { ...PROGRAM_PARAMS, rho: Number(rho), texts: { ...PROGRAM_PARAMS.texts, rho } };
    const item = document.createElement('li');
    const link = document.createElement('a');
    link.href = `?rho=${rho}`;
    link.textContent = `ρ = ${rho}`;
    item.append(link, regimeWords(params).slice(link.textContent.length));
    list.append(item);
  }
}

export function writeWords(store) {
  writePresets();
  let rowWordsAt = -Infinity;
  let late = null;  // the row's words held back while playing, written when due
  const write = (changed) => {
    const state = store.state;
    if (touched(changed, 'data', 'current', 'lyapunov', 'explorerFailed')) writeDataWords(state);
    if (touched(changed, 'law', 'lawParams', 'lyapunov', 'explorerFailed', 'table')) writeLawWords(state);
    if (touched(changed, 'current', 'pending', 'invalidField')) writeDyWords(state);
    if (touched(changed, 'linkWords', 'waitingFor')) {
      $('link-note').textContent = [state.linkWords, state.waitingFor === null ? '' : words.waiting(state.waitingFor)]
        .filter(Boolean).join(' ');
    }
    if (touched(changed, 'dyNote')) $('dy-note').textContent = state.dyNote;
    if (touched(changed, 'times', 'explorerFailed')) {
      $('parting-times').textContent = state.explorerFailed ? 'times the explorer could not compute'
        : state.times ? words.partingTimes(state.times) : '…';
    }
    if (touched(changed, 'law', 'current', 'explorerFailed', 'lawParams')) writeLawTable(state);
    if (touched(changed, 'lawNote')) $('law-progress').textContent = state.lawNote;
    if (touched(changed, 'precision', 'lawParams', 'explorerFailed')) writePrecisionTable(state);
    if (touched(changed, 'precisionNote')) $('precision-progress').textContent = state.precisionNote;
    if (touched(changed, 'cloudNote')) $('cloud-progress').textContent = state.cloudNote;
    if (touched(changed, 'cloudDone') && state.cloudDone !== null) $('cloud-progress').dataset.done = String(state.cloudDone);
    const now = performance.now();
    const rowChanged = touched(changed, 'row', 'data', 'playing');
    const rowWords = rowChanged && (!state.playing || now - rowWordsAt >= 100);
    if (rowWords) {
      rowWordsAt = now;
      clearTimeout(late);
      late = null;
      writeRowWords(state);
    } else if (rowChanged && late === null) {
      // Held at the last row there is while the table grows, the player changes nothing more to write them.
      late = setTimeout(() => { late = null; write(new Set(['row'])); }, rowWordsAt + 100 - now);
    }
    const still = touched(changed, 'row', 'playing') && !state.playing;
    if (still || rowWords || touched(changed, 'current', 'cloudShown')) writeLink(state);
    if ((still || touched(changed, 'cloud', 'cloudShown')) && (!state.playing || !state.cloudShown || !state.cloud)) {
      writeCloudStates(state);
    }
  };
  store.listen(write);
  write(new Set(Object.keys(store.state)));
}
