// Runs the program's own WebAssembly module under a small WASI of our own
// that keeps the one file it writes, the table, in memory.
import { TABLE_NAME } from '../shared/table.js';

// WASI's error numbers that the program can meet.
const ERRNO_BADF = 8;
const ERRNO_NOENT = 44;
const ERRNO_SPIPE = 70;
const PREOPEN = 3;  // the one directory, "."

class Exit {
  constructor(status) { this.status = status; }
}

// A file that grows as it is written.
class GrowingFile {
  constructor() {
    this.bytes = new Uint8Array(1 << 20);
    this.size = 0;
  }

  append(data) {
    if (this.size + data.length > this.bytes.length) {
      const grown = new Uint8Array(Math.max(this.bytes.length * 2, this.size + data.length));
      grown.set(this.bytes.subarray(0, this.size));
      this.bytes = grown;
    }
    this.bytes.set(data, this.size);
    this.size += data.length;
  }
}

// The process's side of the ten calls the program makes: stdout and stderr
// as text, the table as a file, stdin empty.
class Process {
  constructor(written) {
    this.written = written;  // called with the table's file after each write to it
    this.memory = null;
    this.table = new GrowingFile();
    this.tableFd = -1;
    this.nextFd = PREOPEN + 1;
    this.text = { 1: '', 2: '' };
    this.decoder = new TextDecoder();
  }

  view() { return new DataView(this.memory.buffer); }
  bytes() { return new Uint8Array(this.memory.buffer); }

  append(fd, data) {
    if (fd === this.tableFd) this.table.append(data);
    else this.text[fd] += this.decoder.decode(data);
  }

  fd_write(fd, iovs, count, written) {
    if (fd !== 1 && fd !== 2 && fd !== this.tableFd) return ERRNO_BADF;
    const v = this.view();
    let total = 0;
    for (let i = 0; i < count; ++i) {
      const base = v.getUint32(iovs + 8 * i, true);
      const length = v.getUint32(iovs + 8 * i + 4, true);
      this.append(fd, this.bytes().subarray(base, base + length));
      total += length;
    }
    v.setUint32(written, total, true);
    if (fd === this.tableFd && this.written) this.written(this.table);
    return 0;
  }

  fd_read(fd, iovs, count, read) {
    if (fd !== 0) return ERRNO_BADF;
    this.view().setUint32(read, 0, true);
    return 0;
  }

  fd_seek(fd, offset, whence, position) {
    if (fd !== this.tableFd) return fd <= 2 ? ERRNO_SPIPE : ERRNO_BADF;
    this.view().setBigUint64(position, BigInt(this.table.size), true);
    return 0;
  }

  fd_close(fd) {
    return fd === this.tableFd || fd <= PREOPEN ? 0 : ERRNO_BADF;
  }

  fd_fdstat_get(fd, stat) {
    const kinds = { 0: 2, 1: 2, 2: 2, [PREOPEN]: 3, [this.tableFd]: 4 };  // character device, directory, file
    if (!(fd in kinds)) return ERRNO_BADF;
    const v = this.view();
    v.setUint8(stat, kinds[fd]);
    v.setUint16(stat + 2, 0, true);
    v.setBigUint64(stat + 8, 0xFFFFFFFFFFFFFFFFn, true);
    v.setBigUint64(stat + 16, 0xFFFFFFFFFFFFFFFFn, true);
    return 0;
  }

  fd_fdstat_set_flags(fd) {
    return fd === this.tableFd || fd <= 2 ? 0 : ERRNO_BADF;
  }

  fd_prestat_get(fd, prestat) {
    if (fd !== PREOPEN) return ERRNO_BADF;
    const v = this.view();
    v.setUint8(prestat, 0);  // a directory
    v.setUint32(prestat + 4, 1, true);
    return 0;
  }

  fd_prestat_dir_name(fd, path, length) {
    if (fd !== PREOPEN || length < 1) return ERRNO_BADF;
    this.bytes()[path] = 0x2e;  // "."
    return 0;
  }

  path_open(dir, dirflags, path, length, oflags, rightsBase, rightsInheriting, fdflags, opened) {
    if (dir !== PREOPEN) return ERRNO_BADF;
    const name = this.decoder.decode(this.bytes().slice(path, path + length));
    if (name !== TABLE_NAME) return ERRNO_NOENT;
    this.tableFd = this.nextFd++;
    this.table.size = 0;  // created or truncated
    this.view().setUint32(opened, this.tableFd, true);
    return 0;
  }

  proc_exit(status) {
    throw new Exit(status & 255);  // as a process's exit status
  }

  // The calls as the module imports them.
  imports() {
    const calls = {};
    for (const name of ['fd_write', 'fd_read', 'fd_seek', 'fd_close', 'fd_fdstat_get', 'fd_fdstat_set_flags',
                        'fd_prestat_get', 'fd_prestat_dir_name', 'path_open', 'proc_exit']) {
      calls[name] = this[name].bind(this);
    }
    return { wasi_snapshot_preview1: calls };
  }
}

// Runs the module's _start with no arguments, no environment and one
// directory, "."; returns what it wrote to the table, stdout and stderr.
// written(file), if given, hears of each write to the table while it runs:
// file.bytes up to file.size is the table so far.
export function runProgram(module, written) {
  const process = new Process(written);
  const instance = new WebAssembly.Instance(module, process.imports());
  process.memory = instance.exports.memory;
  let status = 0;
  try {
    instance.exports._start();
  } catch (e) {
    if (!(e instanceof Exit)) throw e;
    status = e.status;
  }
  return { table: process.table.bytes.slice(0, process.table.size), status, stdout: process.text[1], stderr: process.text[2] };
}
