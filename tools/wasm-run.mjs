#!/usr/bin/env node
// Runs one of console_rt's WebAssembly programs under Node, as the native
// programs run: with the standard handles this process was given (files,
// pipes, a terminal), named files in the working directory, the break key
// (SIGINT), and this process's exit code the program's.
//
//   node tools/wasm-run.mjs PROGRAM.wasm
//
// The host itself (web/host.js) is the page's too; this file is its Node side.
import fs from 'node:fs';
import tty from 'node:tty';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const host = require('../web/host.js');
const { errno, filetype, rights, oflags, fdflags } = host;

if (process.argv.length !== 3) {
  process.stderr.write('usage: wasm-run.mjs PROGRAM.wasm\n');
  process.exit(2);
}

const errnoOf = (e) => ({
  EACCES: errno.ACCES, EAGAIN: errno.AGAIN, EBADF: errno.BADF, EEXIST: errno.EXIST, EFBIG: errno.FBIG,
  EINTR: errno.INTR, EINVAL: errno.INVAL, EIO: errno.IO, EISDIR: errno.ISDIR, EMFILE: errno.MFILE,
  ENAMETOOLONG: errno.NAMETOOLONG, ENFILE: errno.NFILE, ENOENT: errno.NOENT, ENOSPC: errno.NOSPC,
  ENOTDIR: errno.NOTDIR, EPERM: errno.PERM, EPIPE: errno.PIPE, EROFS: errno.ROFS, ESPIPE: errno.SPIPE,
  ETXTBSY: errno.TXTBSY, EDQUOT: errno.DQUOT,
})[e && e.code] ?? errno.IO;

const sleep = new Int32Array(new SharedArrayBuffer(4));
const pause = (ms) => Atomics.wait(sleep, 0, 0, ms);

// The descriptors the module sees: 0 to 2 this process's own, 3 the working
// directory under its absolute name (where the module starts: relative names
// are resolved there) and 4 the root, then named files (with a position of
// their own: Node has no lseek).
const table = new Map();
for (const fd of [0, 1, 2]) {
  try {
    fs.fstatSync(fd);
    table.set(fd, { node: fd, standard: true, read: true, write: true, append: false });
  } catch {
    // closed: the module finds no handle
  }
}
table.set(3, { preopen: process.cwd(), dir: process.cwd() });
table.set(4, { preopen: '/', dir: '/' });

function entry(fd) {
  const d = table.get(fd);
  return d && !d.preopen ? d : null;
}

function stat(fd) {
  const d = table.get(fd);
  if (!d) return errno.BADF;
  if (d.preopen) return { type: filetype.directory, rights: rights.all, inheriting: rights.all, flags: 0 };
  let st;
  try {
    st = fs.fstatSync(d.node);
  } catch (e) {
    return errnoOf(e);
  }
  let r = 0n;
  if (d.read) r |= rights.read;
  if (d.write) r |= rights.write;
  if (st.isFile()) return { type: filetype.regularFile, rights: r | rights.seek | rights.tell, flags: d.append ? fdflags.append : 0 };
  if (st.isCharacterDevice()) {
    // A terminal cannot seek (wasi-libc's isatty asks that); other devices can.
    const base = tty.isatty(d.node) ? r : r | rights.seek | rights.tell;
    return { type: filetype.characterDevice, rights: base, flags: 0 };
  }
  if (st.isDirectory()) return { type: filetype.directory, rights: r, flags: 0 };
  return { type: filetype.unknown, rights: r, flags: 0 }; // a pipe or socket
}

// Rights of a handle as opened: all but those its access mode denies.
function maskRights(st, d) {
  if (typeof st === 'number') return st;
  let r = st.rights;
  if (!d.read) r &= ~rights.read;
  if (!d.write) r &= ~rights.write;
  return { type: st.type, rights: r, flags: st.flags };
}

function readSyncOnce(d, n) {
  const buf = Buffer.alloc(n);
  for (;;) {
    try {
      const got = fs.readSync(d.node, buf, 0, n, d.standard ? null : d.pos);
      if (!d.standard) d.pos += got;
      return new Uint8Array(buf.buffer, buf.byteOffset, got);
    } catch (e) {
      if (e.code === 'EAGAIN') { pause(5); continue; }
      return errnoOf(e);
    }
  }
}

// A pipe or FIFO waits in the event loop too, so that a signal comes through
// while the program waits for its data or for room: it is read and written
// through a description of its own (/proc/self/fd/N opened anew), non-blocking
// without changing the shared one, tried again every few milliseconds while
// it would wait. Where that cannot be opened (a socket), it blocks.
function ownPipe(d, write) {
  const key = write ? 'pipeOut' : 'pipeIn';
  if (d[key] === undefined) {
    d[key] = null;
    try {
      // Only in the direction the shared description allows.
      const flags = /^flags:\s*([0-7]+)/m.exec(fs.readFileSync(`/proc/self/fdinfo/${d.node}`, 'latin1'));
      const mode = flags ? parseInt(flags[1], 8) & 3 : -1;
      if (fs.fstatSync(d.node).isFIFO() && (mode === 2 || mode === (write ? 1 : 0))) {
        const c = fs.constants;
        d[key] = fs.openSync(`/proc/self/fd/${d.node}`, (write ? c.O_WRONLY : c.O_RDONLY) | c.O_NONBLOCK);
      }
    } catch {
      // blocks as before
    }
  }
  return d[key];
}

let waiting = null; // {cancelled, write} of the call that waits in the loop
const retry = 3;    // ms between tries

// `attempt` tried again in the event loop until it gives a result (not
// null); a wait that the break key ends (io.cancel) tries no more.
function retried(attempt, write) {
  const w = (waiting = { cancelled: false, write });
  return new Promise((resolve) => {
    const again = () => {
      if (w.cancelled) return;
      const r = attempt();
      if (r === null) { setTimeout(again, retry); return; }
      waiting = null;
      resolve(r);
    };
    setTimeout(again, retry);
  });
}

function readPipe(fd, n) {
  const buf = Buffer.alloc(n);
  const once = () => {
    try {
      return new Uint8Array(buf.buffer, buf.byteOffset, fs.readSync(fd, buf, 0, n, null));
    } catch (e) {
      return e.code === 'EAGAIN' ? null : errnoOf(e);
    }
  };
  const got = once();
  return got !== null ? got : retried(once, false);
}

function writePipe(fd, data) {
  let done = 0;
  const more = () => { // null: it would wait; else the count, or {errno}
    while (done < data.length) {
      try {
        done += fs.writeSync(fd, data, done, data.length - done);
      } catch (e) {
        if (e.code === 'EAGAIN') return null;
        return done > 0 ? done : { errno: errnoOf(e) };
      }
    }
    return done;
  };
  const r = more();
  return r !== null ? r : retried(more, true);
}

// A terminal is read through Node's own terminal stream, in the event loop:
// a read in Node's thread pool would keep the process from exiting while it
// waits. The stream hands over whole typed lines; what the program has not
// asked for yet waits here.
const terminals = new Map(); // node fd -> {stream, held, ended, waiter}
function terminal(fd) {
  let t = terminals.get(fd);
  if (t) return t;
  t = { stream: new tty.ReadStream(fd), held: [], ended: false, waiter: null };
  const wake = () => {
    if (t.waiter && (t.held.length || t.ended)) {
      const w = t.waiter;
      t.waiter = null;
      w();
    }
  };
  t.stream.on('data', (chunk) => { t.held.push(...chunk); t.stream.pause(); wake(); });
  t.stream.on('end', () => { t.ended = true; wake(); });
  t.stream.on('error', () => { t.ended = true; wake(); });
  terminals.set(fd, t);
  return t;
}
function readTerminal(d, n) {
  const t = terminal(d.node);
  const take = () => {
    const got = Uint8Array.from(t.held.splice(0, n));
    if (got.length === 0 && t.ended) t.ended = false; // the end of data counts once, as a terminal's does
    return got;
  };
  if (t.held.length) return take();
  t.stream.resume();
  return new Promise((resolve) => { t.waiter = () => resolve(take()); });
}

let breakKey = null;
const io = {
  stat(fd) {
    const d = entry(fd);
    return d ? maskRights(stat(fd), d) : stat(fd);
  },
  read(fd, n) {
    const d = entry(fd);
    if (!d) return errno.BADF;
    if (!d.read) return errno.BADF;
    const st = stat(fd);
    if (typeof st === 'number') return st;
    // A terminal is read while the event loop runs, so that the break key
    // (SIGINT) comes through while the program waits for a line. Anything
    // else is read at once, blocking as a native program's read blocks: Node
    // takes a signal only between its callbacks, so a break typed while a
    // pipe's read waits is taken once the read returns.
    if (st.type === filetype.characterDevice && tty.isatty(d.node)) return readTerminal(d, n);
    const pipe = d.standard ? ownPipe(d, false) : null;
    return pipe !== null ? readPipe(pipe, n) : readSyncOnce(d, n);
  },
  write(fd, data) {
    const d = entry(fd);
    if (!d || !d.write) return { errno: errno.BADF };
    const pipe = d.standard ? ownPipe(d, true) : null;
    if (pipe !== null) return writePipe(pipe, data);
    let done = 0;
    while (done < data.length) {
      try {
        let at = d.standard ? null : d.pos;
        if (d.append) at = fs.fstatSync(d.node).size;
        const k = fs.writeSync(d.node, data, done, data.length - done, at);
        if (!d.standard) d.pos = at + k;
        if (k === 0) break;
        done += k;
      } catch (e) {
        if (e.code === 'EAGAIN') { pause(1); continue; }
        if (done > 0) break;
        return { errno: errnoOf(e) };
      }
    }
    return done;
  },
  seek(fd, offset, whence) {
    const d = entry(fd);
    if (!d) return errno.BADF;
    if (d.standard) return errno.SPIPE; // Node cannot move a shared offset
    let base = 0n;
    if (whence === 1) base = BigInt(d.pos);
    if (whence === 2) base = BigInt(fs.fstatSync(d.node).size);
    const to = base + offset;
    if (to < 0n) return errno.INVAL;
    if (to > BigInt(Number.MAX_SAFE_INTEGER)) return errno.OVERFLOW; // beyond Node's positions
    d.pos = Number(to);
    return to;
  },
  tell(fd) {
    const d = entry(fd);
    if (!d) return errno.BADF;
    if (!d.standard) return BigInt(d.pos);
    // A standard handle's offset is the process's own: Linux shows it.
    try {
      const pos = /^pos:\s*(\d+)/m.exec(fs.readFileSync(`/proc/self/fdinfo/${d.node}`, 'latin1'));
      return pos ? BigInt(pos[1]) : errno.SPIPE;
    } catch {
      return errno.SPIPE;
    }
  },
  truncate(fd, size) {
    const d = entry(fd);
    if (!d) return errno.BADF;
    try {
      fs.ftruncateSync(d.node, Number(size));
      return 0;
    } catch (e) {
      return errnoOf(e);
    }
  },
  open(dirfd, name, of, base, ff) {
    const dir = table.get(dirfd);
    if (!dir || !dir.preopen) return { errno: errno.BADF };
    const wantRead = (base & rights.read) !== 0n;
    const wantWrite = (base & rights.write) !== 0n;
    const c = fs.constants;
    let flags = wantRead && wantWrite ? c.O_RDWR : wantWrite ? c.O_WRONLY : c.O_RDONLY;
    if (of & oflags.creat) flags |= c.O_CREAT;
    if (of & oflags.trunc) flags |= c.O_TRUNC;
    if (of & oflags.excl) flags |= c.O_EXCL;
    if (of & oflags.directory) flags |= c.O_DIRECTORY;
    let node;
    try {
      // The name's bytes go to the system as they are (a code page's too).
      node = fs.openSync(Buffer.concat([Buffer.from(dir.dir + '/'), name]), flags, 0o666);
    } catch (e) {
      return { errno: errnoOf(e) };
    }
    let fd = 4;
    while (table.has(fd)) fd++;
    table.set(fd, { node, standard: false, pos: 0, read: wantRead || !wantWrite, write: wantWrite, append: (ff & fdflags.append) !== 0 });
    return fd;
  },
  close(fd) {
    const d = entry(fd);
    if (!d) return errno.BADF;
    table.delete(fd);
    if (!d.standard) fs.closeSync(d.node);
    return 0;
  },
  renumber(from, to) {
    const d = table.get(from);
    if (!d) return errno.BADF;
    if (table.has(to) && to !== from) io.close(to);
    table.delete(from);
    table.set(to, d);
    return 0;
  },
  preopen(fd) {
    const d = table.get(fd);
    return d && d.preopen ? d.preopen : null;
  },
  onBreak(fn) { breakKey = fn; },
  cancel() {
    if (waiting) waiting.cancelled = true;
    waiting = null;
  },
  // No break vector: the process ends of the signal, as a native one would.
  unarmedBreak() { die(ending || 'SIGINT'); },
};

function die(sig) {
  process.removeAllListeners(sig);
  process.kill(process.pid, sig);
}

// SIGTERM and SIGHUP end the run as the break key does, once, and the
// process then dies of the signal, so that its parent sees how it ended.
let ending = null;
process.on('SIGINT', () => { if (breakKey) breakKey(); });
for (const sig of ['SIGTERM', 'SIGHUP']) {
  process.on(sig, () => {
    if (ending) return;
    ending = sig;
    // A write that waits for room ends at once: what is written stays so.
    if (waiting && waiting.write) die(sig);
    if (breakKey) breakKey();
  });
}

const bytes = fs.readFileSync(process.argv[2]);
let code;
try {
  code = await host.run(bytes, io);
} catch (e) {
  process.stderr.write(`wasm-run: ${e && e.stack ? e.stack : e}\n`);
  code = 134;
}
// A signal that came during the last read or write is taken before the end.
await new Promise((resolve) => setImmediate(resolve));
if (ending) die(ending);
process.exit(code);
