// A small static file server for the page's tests and benchmark, on
// 127.0.0.1 only. As a command: node serve.mjs <folder> [port].
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { argv, exit } from 'node:process';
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

// Serves root on port, or on a port the kernel picks when port is 0 (so
// that tests running side by side never meet); resolves to { port, close }.
export async function serve(root, port = 0) {
  const handler = async (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    } catch {
      response.writeHead(400, { 'Content-Type': 'text/plain' }).end('bad request\n');
      return;
    }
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
      // A file removed between the stat and the read (a test's folder going
      // while its page still loads) ends that response, not the server.
      else createReadStream(file).on('error', () => response.destroy()).pipe(response);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    }
  };
  const server = createServer(handler);
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  return {
    port: server.address().port,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

if (argv[1] === fileURLToPath(import.meta.url)) {
  const [folder, port] = [argv[2], Number(argv[3] || 8180)];
  const fail = (why) => {
    console.error(`serve.mjs: ${why}`);
    exit(1);
  };
  if (!folder) fail('usage: node serve.mjs <folder> [port]');
  if (!Number.isInteger(port) || port < 0 || port > 65535) fail(`not a port: ${argv[3]}`);
  try {
    if (!(await stat(folder)).isDirectory()) fail(`not a folder: ${folder}`);
  } catch {
    fail(`no such folder: ${folder}`);
  }
  try {
    const served = await serve(resolve(folder), port);
    console.log(`serving ${folder} on http://127.0.0.1:${served.port}/`);
  } catch (e) {
    fail(e.code === 'EADDRINUSE' ? `port ${port} is taken; give another: node serve.mjs ${folder} <port>`
                                 : `cannot serve on port ${port}: ${e.message}`);
  }
}
