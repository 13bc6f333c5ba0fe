// A small static file server for the page's tests and benchmark, on
// 127.0.0.1 only. As a command: node serve.mjs <folder> [port].
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, normalize, sep } from 'node:path';
import { argv } from 'node:process';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.dat': 'application/octet-stream',
};

// Serves root on the first free port of ports, waiting a while for one when
// other tests hold them all; resolves to { port, close }.
export async function serve(root, ports = [8180, 8181, 8182, 8183, 8184, 8185, 8186, 8187, 8188, 8189]) {
  const handler = async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (file !== root && !file.startsWith(root.endsWith(sep) ? root : root + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const info = await stat(file);
      if (!info.isFile()) throw new Error('not a file');
      response.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
                                'Content-Length': info.size, 'Cache-Control': 'no-store' });
      if (request.method === 'HEAD') response.end();
      else createReadStream(file).pipe(response);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    }
  };
  for (let attempt = 0; attempt < 60; ++attempt) {
    for (const port of ports) {
      const server = createServer(handler);
      const bound = await new Promise((resolve, reject) => {
        server.once('error', (e) => (e.code === 'EADDRINUSE' ? resolve(false) : reject(e)));
        server.listen(port, '127.0.0.1', () => resolve(true));
      });
      if (bound) {
        return { port, close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }) };
      }
    }
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
  throw new Error(`no free port among ${ports.join(', ')}`);
}

if (argv[1] === fileURLToPath(import.meta.url)) {
  const { port } = await serve(normalize(argv[2]), argv[3] ? [Number(argv[3])] : undefined);
  console.log(`serving ${argv[2]} on http://127.0.0.1:${port}/`);
}
