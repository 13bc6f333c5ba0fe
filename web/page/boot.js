// Starts the engine before the rest of the page is parsed: the build puts
// this script inline at the top of the page. Its messages wait in a queue
// until the page listens (main.js).
import { moduleBytes, moduleSource, startWorker } from '../shared/load.js';

const queue = [];
let listener = null;
const deliver = (message) => {
  reveal();
  if (listener) listener(message); else queue.push(message);
};

// The engine's messages, those that came before included.
export function listen(f) {
  listener = f;
  for (const message of queue.splice(0)) f(message);
}

// The views are laid out once the module is handed to the worker (or after
// 300 ms), the header at once: their layout, its fonts above all, takes the
// thread for some 15 to 60 ms. Laid out then, while the worker starts and
// runs the program, they are ready for its first rows.
const root = document.documentElement;
function reveal() {
  if (!root.classList.contains('engine-starting')) return;
  root.classList.remove('engine-starting');
  if (document.body) void document.body.offsetHeight;
}
setTimeout(reveal, 300);
root.classList.add('engine-starting');

const fromFile = location.protocol === 'file:';
const oneFileHint = 'Open twinflux.html, the one-file form of this page, or serve this folder with any web server.';

// The worker, or the words that say why there is none.
function engineWorker() {
  if (typeof WebAssembly !== 'object' || typeof Worker !== 'function') {
    return { why: 'This browser has no WebAssembly' + (typeof Worker === 'function' ? '' : ' or no Web Workers') +
                  ', which the page needs to compute the table. Any current Firefox, Chrome, Edge or Safari has both.' };
  }
  if (fromFile && !document.getElementById('twinflux-wasm')) {
    // A page opened from a file may fetch nothing: the folder's page needs a server.
    return { why: `This page was opened from a file, where a browser lets it load nothing more. ${oneFileHint}` };
  }
  try {
    return { worker: startWorker('twinflux-worker', 'worker.js') };
  } catch (e) {
    return { why: fromFile ? `This browser starts no worker for a page opened from a file. ${oneFileHint}`
                           : `The page's worker could not start: ${e.message}` };
  }
}

const { worker, why } = engineWorker();
if (why) {
  deliver({ kind: 'error', text: why });
} else {
  worker.onmessage = (event) => {
    // For the benchmark: the first rows here, and the whole table.
    if (event.data.kind === 'rows' && event.data.first === 0) performance.mark('twinflux-first-rows');
    if (event.data.kind === 'table') performance.mark('twinflux-table-ready');
    if (event.data.kind === 'digest' || event.data.kind === 'error') worker.terminate();
    deliver(event.data);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    deliver({ kind: 'error', text: `The engine could not run: ${event.message || 'its worker failed to load'}` +
             (fromFile ? '. Open twinflux.html, the one-file form of this page.' : '.') });
  };
  // The module is fetched (or unpacked) and compiled here, while the worker
  // starts; the worker gets it compiled.
  moduleBytes(moduleSource('twinflux-wasm', 'twinflux.wasm')).then((b) => WebAssembly.compile(b)).then(
    (module) => { worker.postMessage({ module }); reveal(); },
    (e) => { worker.terminate(); deliver({ kind: 'error', engine: true, text: `${e.name}: ${e.message}` }); });
}
