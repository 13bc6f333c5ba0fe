// For the classroom: the picture presented on the whole screen with its
// readouts, the views saved as PNG, and the run on screen saved as CSV.
import { STEP, TABLE_NAME, VERSION } from '../shared/table.js';
import { PARAMETERS, isProgramPair } from './numbers.js';
import { words } from './words.js';

const $ = (id) => document.getElementById(id);
const CSV_HEADER = 't,x0,y0,z0,x1,y1,z1\r\n';

// A run in a file's name: its parameters that are not the program's, then
// its Δy, as entered (rho35-dy1e-9); only what every system takes in a name.
const named = (text) => String(text).replace(/[^0-9A-Za-z.+-]/g, '_').slice(0, 24);
const paramsPart = (params) => PARAMETERS.filter((q) => params[q.name] !== q.value).map((q) => `${q.name}${named(params.texts[q.name])}`);
const runPart = (run) => [...paramsPart(run.params), `dy${named(run.text)}`].join('-');

// The CSV's first line: the program, its version and the run, in one field
// that a spreadsheet shows as a cell above the columns and that readers
// taking # for a comment skip.
const csvTitle = (run) => `# twinflux ${VERSION}${isProgramPair(run) ? ` ${TABLE_NAME}` : ''} dy=${run.text} y1=${run.y1} ` +
  PARAMETERS.map((q) => `${q.name}=${run.params.texts[q.name]}`).join(' ') + ` start=(0 1 1) step=${STEP}\r\n`;

// Hands blob to the browser as a download named name.
function save(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// Pictures one above the other on white, as one PNG; each picture is its
// canvases drawn over each other (the attractor's view over its backdrop).
function savePng(pictures, name) {
  const out = document.createElement('canvas');
  out.width = Math.max(...pictures.map((p) => p[0].width));
  out.height = pictures.reduce((h, p) => h + p[0].height, 0);
  const c = out.getContext('2d');
  c.fillStyle = '#fff';
  c.fillRect(0, 0, out.width, out.height);
  let y = 0;
  for (const layers of pictures) {
    for (const canvas of layers) c.drawImage(canvas, 0, y);
    y += layers[0].height;
  }
  out.toBlob((blob) => save(blob, name), 'image/png');
}

// The program's rows as CSV: each field's following space a comma, the
// last one dropped. The bytes are the table's own otherwise.
function tableAsCsv(table) {
  const out = new Uint8Array(table.length);
  let n = 0;
  for (let i = 0; i < table.length; ++i) {
    if (table[i] === 0x20 && table[i + 1] === 0x0d) continue;
    out[n++] = table[i] === 0x20 ? 0x2c : table[i];
  }
  return out.subarray(0, n);
}

// Presenting: the picture, play and the readouts filling the screen (full
// screen where the browser allows it); Escape or the button ends it.
function listenToPresenting() {
  const root = document.documentElement;
  const button = $('present');
  const set = (on) => {
    root.classList.toggle('presenting', on);
    button.textContent = on ? 'End presenting' : 'Present';
    button.setAttribute('aria-pressed', String(on));
  };
  button.addEventListener('click', () => {
    const on = !root.classList.contains('presenting');
    set(on);
    if (on && root.requestFullscreen) root.requestFullscreen().catch(() => {});
    else if (!on && document.fullscreenElement) document.exitFullscreen().catch(() => {});
    $('view').focus();
  });
  // Leaving full screen (Escape included) ends presenting.
  document.addEventListener('fullscreenchange', () => { if (!document.fullscreenElement) set(false); });
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && root.classList.contains('presenting')) set(false);
  });
}

export function listenToClassroom(store, explorer) {
  listenToPresenting();
  // Each picture named by what it shows: the run and its time, or the law's parameters.
  const shown = (what) => `twinflux-${VERSION}-${what}-${runPart(store.state.current)}-t${(store.state.row * STEP).toFixed(3)}.png`;
  $('save-view-png').addEventListener('click', () => savePng([[$('attractor'), $('view')]], shown('attractor')));
  $('save-charts-png').addEventListener('click', () => savePng([[$('separation')], [$('strip')]], shown('charts')));
  $('save-law-png').addEventListener('click', () => savePng([[$('law-chart')]],
    ['twinflux', VERSION, 'law', ...paramsPart(store.state.lawParams)].join('-') + '.png'));
  $('save-csv').addEventListener('click', async () => {
    const { current, data } = store.state;
    const note = $('save-note');
    try {
      const rows = isProgramPair(current) ? tableAsCsv(data.table) : await explorer.csv(data.values);
      save(new Blob([csvTitle(current), CSV_HEADER, rows], { type: 'text/csv' }),
           isProgramPair(current) ? TABLE_NAME.replace(/\.dat$/, `-${VERSION}.csv`) : `twinflux-${VERSION}-${runPart(current)}.csv`);
      note.textContent = words.csvSaved(current);
    } catch (e) {
      note.textContent = words.csvFailed(e instanceof Error ? e.message : String(e));
    }
  });
}
