// The page tests' own tools as a user meets them: the static server's answers
// to bad requests and its words when it cannot serve, and the explorer's
// native twin's refusal of bad arguments. One case per run:
//   node tools_test.mjs <case> [twinflux_parting_times]
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { argv } from 'node:process';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';

// How long any wait for a process or a server may take: generous, for a loaded machine.
const WAIT = 60000;
const [name, toolArg] = argv.slice(2);
const serveScript = join(fileURLToPath(new URL('.', import.meta.url)), 'serve.mjs');

// Runs a command to its end, or kills it at the deadline; its status and output.
function run(command, args) {
  return new Promise((done) => {
    const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let [out, err] = ['', ''];
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    const timer = setTimeout(() => child.kill('SIGKILL'), WAIT);
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      done({ status, signal, out, err });
    });
  });
}

// A request sent as these very bytes (no client tidies the path), and the
// status line of the answer.
function rawRequest(port, path) {
  return new Promise((done, fail) => {
    const socket = connect(port, '127.0.0.1');
    let answer = '';
    socket.setTimeout(WAIT, () => { socket.destroy(); fail(new Error(`no answer to ${path}`)); });
    socket.on('connect', () => socket.write(`GET ${path} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`));
    socket.on('data', (d) => { answer += d; });
    socket.on('end', () => done(answer.split('\r\n')[0]));
    socket.on('error', fail);
  });
}

function withFolder(body) {
  const folder = mkdtempSync(join(tmpdir(), 'twinflux-tools-'));
  writeFileSync(join(folder, 'index.html'), '<p>here</p>\n');
  return Promise.resolve(body(folder)).finally(() => rmSync(folder, { recursive: true, force: true }));
}

const cases = {
  // Malformed escapes are the client's fault: 400, and the server serves on.
  'serve-bad-escapes': () => withFolder(async (folder) => {
    const server = await serve(folder);
    try {
      for (const path of ['/%', '/%zz', '/%C0%AF', '/a%2', '/%E2%82']) {
        assert.equal(await rawRequest(server.port, path), 'HTTP/1.1 400 Bad Request', path);
      }
      assert.equal(await rawRequest(server.port, '/'), 'HTTP/1.1 200 OK');
      assert.equal(await rawRequest(server.port, '/..%2f..%2fetc%2fpasswd'), 'HTTP/1.1 403 Forbidden');
    } finally {
      await server.close();
    }
  }),
  // A port that another server holds: one line at once, status 1.
  'serve-port-taken': () => withFolder(async (folder) => {
    const holder = createServer();
    await new Promise((done) => holder.listen(0, '127.0.0.1', done));
    try {
      const port = holder.address().port;
      const r = await run(process.execPath, [serveScript, folder, String(port)]);
      assert.equal(r.signal, null, 'ended at the deadline');
      assert.equal(r.status, 1);
      assert.equal(r.err, `serve.mjs: port ${port} is taken; give another: node serve.mjs ${folder} <port>\n`);
    } finally {
      holder.close();
    }
  }),
  // A folder that is not there, or not a folder: said, status 1, nothing served.
  'serve-missing-folder': () => withFolder(async (folder) => {
    const gone = join(folder, 'gone');
    let r = await run(process.execPath, [serveScript, gone, '0']);
    assert.deepEqual([r.status, r.err, r.out], [1, `serve.mjs: no such folder: ${gone}\n`, '']);
    const file = join(folder, 'index.html');
    r = await run(process.execPath, [serveScript, file, '0']);
    assert.deepEqual([r.status, r.err, r.out], [1, `serve.mjs: not a folder: ${file}\n`, '']);
  }),
  // Every number the twin reads is read whole or refused, with status 2 and
  // a line that names it, and before anything is computed or allocated.
  'twin-bad-arguments': async () => {
    const tool = resolve(toolArg);
    const refused = [
      [['1e-99999999999999999999'], /not a Δy .*: 1e-99999999999999999999\n$/],
      [['1e-2147483649'], /not a Δy .*: 1e-2147483649\n$/],
      [['1e-400'], /not a Δy/],
      [['0.' + '0'.repeat(400) + '1'], /not a Δy/],
      [['1e -6'], /not a Δy/],
      [['1e-6x'], /not a Δy/],
      [['1e'], /not a Δy/],
      [['abc'], /not a Δy/],
      [['0'], /not a Δy/],
      // Beyond the page's largest, 10.
      [['10.5'], /not a Δy/],
      [['11'], /not a Δy/],
      [['1e2'], /not a Δy/],
      [['--cloud', '1e-9', 'abc', '0'], /not a number of steps: abc\n$/],
      [['--cloud', '1e-9', '-1', '0'], /not a number of steps: -1\n$/],
      [['--cloud', '1e-9', '2147483648', '0'], /not a number of steps: 2147483648\n$/],
      [['--cloud', '1e-9', '', '0'], /not a number of steps: \n$/],
      [['--cloud', '1e-9', '10', '257'], /no member 257 \(0 to 256\)\n$/],
      [['--cloud', '1e-9', '10', '0', '-1'], /no member -1 /],
      [['--cloud', '1e-9', '10', 'x'], /no member x /],
      [['--cloud', '1e-9', '10', '4294967296'], /no member 4294967296 /],
      [['--table', '1e-99999999999999999999', '/dev/null'], /not a Δy/],
      [['--doubles', 'abc', '/dev/null'], /not a Δy/],
      [['--lyapunov', 'extra'], /usage/],
    ];
    for (const [args, message] of refused) {
      const r = await run(tool, args);
      assert.equal(r.signal, null, `${args}: killed by ${r.signal}`);
      assert.equal(r.status, 2, `${args}: ${r.err}`);
      assert.match(r.err, message, args.join(' '));
      assert.equal(r.out, '', args.join(' '));
    }
    // What it takes, still.
    assert.deepEqual(await run(tool, ['1e-6']), { status: 0, signal: null, out: '0.001 at 18.425, 1 at 23.925\n', err: '' });
    assert.equal((await run(tool, ['--cloud', '1e-9', '0', '256'])).out, '256 1.0000000000000001e-09 1 1\n');
    // Up to the page's largest Δy, as the page runs them.
    for (const dy of ['1', '2.5', '10', '1e1', '0.10e2']) {
      const r = await run(tool, [dy]);
      assert.deepEqual([r.status, r.err], [0, ''], dy);
    }
  },
  // A table or an answer that cannot be written: said, status 1.
  'twin-write-fails': async () => {
    const tool = resolve(toolArg);
    for (const mode of ['--table', '--doubles']) {
      const r = await run(tool, [mode, '1e-6', '/dev/full']);
      assert.deepEqual([r.status, r.err], [1, '/dev/full: No space left on device\n'], mode);
    }
    let r = await run(tool, ['--doubles', '1e-6', '/nonexistent/pair']);
    assert.deepEqual([r.status, r.err], [1, '/nonexistent/pair: No such file or directory\n']);
    r = await run('sh', ['-c', `exec "$0" 1e-6 >/dev/full`, tool]);
    assert.equal(r.status, 1);
    assert.match(r.err, /: standard output: No space left on device\n$/);
  },
};

if (!cases[name]) throw new Error(`no case ${name}; the cases: ${Object.keys(cases).join(' ')}`);
await cases[name]();
console.log(`${name}: as it should be`);
