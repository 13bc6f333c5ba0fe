// Starting a worker and getting a module's bytes, the same way for the
// engine and the explorer: from the page's folder, or from the one-file
// page's inline elements (a page opened from a file may fetch nothing).

// A worker from the inline script with this id, or else from its file.
export function startWorker(inlineId, file) {
  const inline = document.getElementById(inlineId);
  return inline
    ? new Worker(URL.createObjectURL(new Blob([inline.textContent], { type: 'text/javascript' })))
    : new Worker(file);
}

// Where a module's bytes are: inline, gzipped in base64, or at url.
export function moduleSource(inlineId, url) {
  const inline = document.getElementById(inlineId);
  return inline ? { base64: inline.textContent.trim() } : { url };
}

// The bytes of a module from moduleSource: unpacked, or fetched and checked.
export async function moduleBytes(source) {
  if (source.base64 === undefined) {
    const response = await fetch(source.url);
    if (!response.ok) throw new Error(`${source.url}: ${response.status} ${response.statusText}`);
    return response.arrayBuffer();
  }
  const binary = atob(source.base64);
  const gzipped = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) gzipped[i] = binary.charCodeAt(i);
  return new Response(new Blob([gzipped]).stream().pipeThrough(new DecompressionStream('gzip'))).arrayBuffer();
}
