// Starts the engine before the rest of the page is parsed; app.js listens.
'use strict';

window.twinfluxEngine = (() => {
  const queue = [];
  let listener = null;
  // The views are laid out once the table is there (or after 300 ms), the
  // header at once: their layout, its fonts above all, takes the thread that
  // starts the worker and then receives the table for some 30 to 60 ms.
  const root = document.documentElement;
  const reveal = () => root.classList.remove('engine-starting');
  setTimeout(reveal, 300);
  root.classList.add('engine-starting');
  const deliver = (message) => {
    reveal();
    if (listener) listener(message); else queue.push(message);
  };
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
  if (fromFile && !inlineModule) {
    // A page opened from a file may fetch nothing: the folder's page needs a server.
    deliver({ kind: 'error', text: 'This page was opened from a file, where a browser lets it load nothing more. ' +
             'Open twinflux.html, the one-file form of this page, or serve this folder with any web server.' });
    return engine;
  }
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
  // The module is fetched (or unpacked) and compiled here, while the worker
  // starts; the worker gets it compiled.
  const unpack = (base64) => {
    const binary = atob(base64);
    const gzipped = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) gzipped[i] = binary.charCodeAt(i);
    return new Response(new Blob([gzipped]).stream().pipeThrough(new DecompressionStream('gzip'))).arrayBuffer();
  };
  const bytes = inlineModule
    ? unpack(inlineModule.textContent.trim())
    : fetch('twinflux.wasm').then((response) => {
      if (!response.ok) throw new Error(`twinflux.wasm: ${response.status} ${response.statusText}`);
      return response.arrayBuffer();
    });
  bytes.then((b) => WebAssembly.compile(b)).then(
    (module) => worker.postMessage({ module }),
    (e) => { worker.terminate(); deliver({ kind: 'error', engine: true, text: `${e.name}: ${e.message}` }); });
  return engine;
})();
