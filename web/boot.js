// Starts the engine before the rest of the page is parsed; app.js listens.
'use strict';

window.twinfluxEngine = (() => {
  const queue = [];
  let listener = null;
  const deliver = (message) => (listener ? listener(message) : queue.push(message));
  const engine = {
    listen(f) {
      listener = f;
      for (const message of queue.splice(0)) f(message);
    },
  };
  if (typeof WebAssembly !== 'object' || typeof Worker !== 'function') {
    deliver({ kind: 'error', text: 'This browser has no WebAssembly' + (typeof Worker === 'function' ? '' : ' or no Web Workers') +
             ', which the page needs to compute the table. Any current Firefox, Chrome, Edge or Safari has both.' });
    return engine;
  }
  const fromFile = location.protocol === 'file:';
  const inlineWorker = document.getElementById('twinflux-worker');
  const inlineModule = document.getElementById('twinflux-wasm');
  let worker;
  try {
    worker = inlineWorker
      ? new Worker(URL.createObjectURL(new Blob([inlineWorker.textContent], { type: 'text/javascript' })))
      : new Worker('worker.js');
  } catch (e) {
    deliver({ kind: 'error', text: fromFile
      ? 'This browser starts no worker for a page opened from a file. Open twinflux.html, the one-file form of ' +
        'this page, or serve this folder with any web server.'
      : `The page's worker could not start: ${e.message}` });
    return engine;
  }
  worker.onmessage = (event) => {
    if (event.data.kind === 'table') performance.mark('twinflux-table-ready');  // for the benchmark
    if (event.data.kind === 'analysis' || event.data.kind === 'error') worker.terminate();
    deliver(event.data);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    deliver({ kind: 'error', text: `The engine could not run: ${event.message || 'its worker failed to load'}` +
             (fromFile ? '. Open twinflux.html, the one-file form of this page.' : '.') });
  };
  worker.postMessage(inlineModule
    ? { base64: inlineModule.textContent.trim() }
    : { url: new URL('twinflux.wasm', location.href).href });
  return engine;
})();
