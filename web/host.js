// The host of console_rt's WebAssembly programs, the same in a browser and
// under Node (tools/wasm-run.mjs): WASI preview 1 as far as the platform layer
// (dos/wasi) uses it, the layer's own imports (the break key, code locations),
// Asyncify's suspension while a read waits, and the divide-error trap.
//
// ConsoleRtHost.run(bytes, io) runs one module to its end and resolves to its
// exit code. `io` is the environment: the descriptors and what they are.
//   io.stat(fd)            {type, rights, inheriting, flags} or a WASI errno
//   io.read(fd, n)         Uint8Array, or a Promise of one
//   io.write(fd, bytes)    the count written, or {errno}, or a Promise of either
//   io.cancel()            (optional) the break key ended the Promise's wait:
//                          it is to take or give nothing more
//   io.seek(fd, offset, whence) / io.tell(fd) / io.truncate(fd, size)
//   io.open(dirfd, path, oflags, rights, fdflags)  a new fd, or {errno}; the
//                          path is the name's bytes (a Uint8Array), undecoded
//   io.close(fd), io.renumber(from, to), io.preopen(fd) (a name or null)
//   io.unarmedBreak()      the break key with no break vector installed
// Errors come back as numbers (WASI errno values) or {errno}. A read or write
// that waits returns its Promise; the module then unwinds (Asyncify), the host
// waits, and the module rewinds into the same call, which then completes (with
// EINTR if the break key ended the wait).
//
// Code locations are byte offsets in the module's code section, where its
// DWARF line table counts from: `llvm-symbolizer --obj=NAME.wasm 0xL`, with
// L = segment * 16 + offset of the report, names the source line of the byte
// before L (inside the call instruction; for a divide error, the instruction
// before the division).
(function (root) {
  'use strict';

  const errno = {
    SUCCESS: 0, ACCES: 2, AGAIN: 6, BADF: 8, EXIST: 20, FBIG: 22, INTR: 27, INVAL: 28, IO: 29,
    ISDIR: 31, MFILE: 33, NAMETOOLONG: 37, NFILE: 41, NOENT: 44, NOSPC: 51, NOSYS: 52,
    NOTDIR: 54, OVERFLOW: 61, PERM: 63, PIPE: 64, ROFS: 69, SPIPE: 70, TXTBSY: 74, DQUOT: 19, NOTCAPABLE: 76,
  };
  const filetype = { unknown: 0, characterDevice: 2, directory: 3, regularFile: 4, socketStream: 6 };
  const rights = {
    read: 1n << 1n, seek: 1n << 2n, tell: 1n << 5n, write: 1n << 6n,
    all: (1n << 30n) - 1n,
  };
  const oflags = { creat: 1, directory: 2, excl: 4, trunc: 8 };
  const fdflags = { append: 1 };

  // The module's exit, thrown through its frames by proc_exit.
  class Exit {
    constructor(code) { this.code = code; }
  }

  // Where the code section's contents start: locations count from there.
  function codeSectionStart(bytes) {
    const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    let i = 8;
    const leb = () => {
      let r = 0, shift = 0, byte;
      do { byte = b[i++]; r += (byte & 0x7f) * 2 ** shift; shift += 7; } while (byte & 0x80);
      return r;
    };
    while (i < b.length) {
      const id = b[i++];
      const size = leb();
      if (id === 10) return i;
      i += size;
    }
    throw new Error('the module has no code section');
  }

  // The module offsets of the WebAssembly frames of a stack, innermost first.
  function wasmOffsets(stack) {
    const found = [];
    for (const m of String(stack).matchAll(/wasm-function\[\d+\]:0x([0-9a-f]+)/g)) {
      found.push(parseInt(m[1], 16));
    }
    return found;
  }

  // The end of the call instruction at module offset `at`: call (10h) with a
  // function index, or call_indirect (11h) with a type index and a table.
  function afterCall(b, at) {
    const skipLeb = (i) => { while (b[i] & 0x80) i++; return i + 1; };
    if (b[at] === 0x10) return skipLeb(at + 1);
    if (b[at] === 0x11) return skipLeb(skipLeb(at + 1));
    return at + 1;
  }

  const divideTrap = /divide by zero|remainder by zero|divide result unrepresentable/;

  const asyncBytes = 16384; // Asyncify's record of the unwound frames

  async function run(bytes, io) {
    const module = await WebAssembly.compile(bytes);
    const code = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const codeStart = codeSectionStart(code);
    let exp = null;
    let view = () => new DataView(exp.memory.buffer);
    let u8 = () => new Uint8Array(exp.memory.buffer);
    let armed = false;
    let breaks = 0;
    let pending = null;       // the Promise a suspended read waits for
    let resumed = undefined;  // what it gave, for the read rewound into
    let wake = null;          // ends the waiting read early (the break key)
    let asyncData = 0;

    const fail = (r) => (typeof r === 'number' ? r : r && typeof r === 'object' && 'errno' in r ? r.errno : null);

    function iovecs(iovs, count) {
      const v = view();
      const list = [];
      for (let k = 0; k < count; k++) {
        list.push([v.getUint32(iovs + 8 * k, true), v.getUint32(iovs + 8 * k + 4, true)]);
      }
      return list;
    }

    function scatter(list, data) {
      const m = u8();
      let at = 0;
      for (const [ptr, len] of list) {
        if (at >= data.length) break;
        const k = Math.min(len, data.length - at);
        m.set(data.subarray(at, at + k), ptr);
        at += k;
      }
      return at;
    }

    function finishRead(list, nreadPtr, got) {
      if (got === null) return errno.INTR;
      const e = fail(got);
      if (e !== null) return e;
      view().setUint32(nreadPtr, scatter(list, got), true);
      return 0;
    }

    function finishWrite(nwrittenPtr, r) {
      if (r === null) return errno.INTR;
      const e = fail(r && typeof r === 'object' ? r : null);
      if (e !== null) return e;
      view().setUint32(nwrittenPtr, r, true);
      return 0;
    }

    // A read or write that waits: the module unwinds, and rewinds into the
    // same call once `promise` gives its result (null if the break key ends
    // the wait first).
    function suspend(promise) {
      pending = new Promise((resolve) => {
        wake = () => resolve(null);
        promise.then(resolve, (e) => resolve({ errno: e && e.errno ? e.errno : errno.IO }));
      });
      exp.asyncify_start_unwind(asyncData);
    }

    const wasi = {
      fd_read(fd, iovs, count, nreadPtr) {
        const list = iovecs(iovs, count);
        if (exp.asyncify_get_state() === 2) { // rewinding into the read that waited
          exp.asyncify_stop_rewind();
          const got = resumed;
          resumed = undefined;
          return finishRead(list, nreadPtr, got);
        }
        const want = list.reduce((s, [, len]) => s + len, 0);
        if (armed && breaks > 0 && io.stat(fd).type !== filetype.regularFile) {
          return errno.INTR;
        }
        const got = io.read(fd, want);
        if (got && typeof got.then === 'function') {
          suspend(got);
          return 0;
        }
        return finishRead(list, nreadPtr, got);
      },
      fd_write(fd, iovs, count, nwrittenPtr) {
        if (exp.asyncify_get_state() === 2) { // rewinding into the write that waited
          exp.asyncify_stop_rewind();
          const got = resumed;
          resumed = undefined;
          return finishWrite(nwrittenPtr, got);
        }
        const m = u8();
        const parts = iovecs(iovs, count).map(([ptr, len]) => m.slice(ptr, ptr + len));
        const total = parts.reduce((s, p) => s + p.length, 0);
        const data = new Uint8Array(total);
        let at = 0;
        for (const p of parts) { data.set(p, at); at += p.length; }
        const r = io.write(fd, data);
        if (r && typeof r.then === 'function') {
          suspend(r);
          return 0;
        }
        return finishWrite(nwrittenPtr, r);
      },
      fd_fdstat_get(fd, ptr) {
        const st = io.stat(fd);
        if (typeof st === 'number') return st;
        const v = view();
        v.setUint8(ptr, st.type);
        v.setUint16(ptr + 2, st.flags || 0, true);
        v.setBigUint64(ptr + 8, st.rights, true);
        v.setBigUint64(ptr + 16, st.inheriting || 0n, true);
        return 0;
      },
      fd_seek(fd, offset, whence, ptr) {
        const r = io.seek(fd, offset, whence);
        if (typeof r === 'number') return r;
        view().setBigUint64(ptr, r, true);
        return 0;
      },
      fd_tell(fd, ptr) {
        const r = io.tell(fd);
        if (typeof r === 'number') return r;
        view().setBigUint64(ptr, r, true);
        return 0;
      },
      fd_filestat_set_size(fd, size) { return io.truncate(fd, size); },
      fd_close(fd) { return io.close(fd); },
      fd_renumber(from, to) { return io.renumber(from, to); },
      fd_prestat_get(fd, ptr) {
        const name = io.preopen(fd);
        if (name === null) return errno.BADF;
        const v = view();
        v.setUint8(ptr, 0);
        v.setUint32(ptr + 4, new TextEncoder().encode(name).length, true);
        return 0;
      },
      fd_prestat_dir_name(fd, ptr, len) {
        const name = io.preopen(fd);
        if (name === null) return errno.BADF;
        u8().set(new TextEncoder().encode(name).subarray(0, len), ptr);
        return 0;
      },
      path_open(dirfd, _lookup, pathPtr, pathLen, of, base, _inheriting, ff, fdPtr) {
        const path = u8().slice(pathPtr, pathPtr + pathLen); // the name's bytes, as the program gave them
        const r = io.open(dirfd, path, of, base, ff);
        if (typeof r !== 'number' || r < 0) return fail(r) ?? errno.IO;
        view().setUint32(fdPtr, r, true);
        return 0;
      },
      proc_exit(code) { throw new Exit(code); },
    };
    // Anything else WASI has is not implemented here.
    const wasiImports = new Proxy(wasi, { get: (t, name) => t[name] || (() => errno.NOSYS) });

    const own = {
      break_armed(on) { armed = on !== 0; },
      take_break() {
        if (breaks === 0) return 0;
        breaks--;
        return 1;
      },
      // Called by an entry of the run-time: the frame above the entry's is the
      // program's call, and the location is where that call instruction ends
      // (its return point; the byte before it lies inside the call).
      return_point() {
        const offsets = wasmOffsets(new Error().stack);
        return offsets.length > 1 ? afterCall(code, offsets[1]) - codeStart : 0;
      },
    };

    const instance = await WebAssembly.instantiate(module, {
      wasi_snapshot_preview1: wasiImports, console_rt_wasi: own,
    });
    exp = instance.exports;
    // The unwound frames go to the top of memory, grown for them.
    const pages = exp.memory.grow(1);
    asyncData = pages * 65536;
    view().setUint32(asyncData, asyncData + 8, true);
    view().setUint32(asyncData + 4, asyncData + asyncBytes, true);

    const breakKey = () => {
      if (!armed) { io.unarmedBreak(); return; }
      breaks++;
      if (wake) {
        if (io.cancel) io.cancel(); // what the wait would still take stays for the next call
        wake();
      }
    };
    if (io.onBreak) io.onBreak(breakKey);

    let entry = () => exp._start();
    for (;;) {
      try {
        entry();
      } catch (e) {
        if (e instanceof Exit) return e.code;
        if (e instanceof WebAssembly.RuntimeError && divideTrap.test(e.message) && exp.asyncify_get_state() === 0) {
          const offsets = wasmOffsets(e.stack);
          const at = offsets.length ? offsets[0] - codeStart : 0;
          entry = () => exp.dos_wasi_divide_error(at);
          try {
            entry();
          } catch (again) {
            if (again instanceof Exit) return again.code;
            throw again;
          }
          if (exp.asyncify_get_state() !== 1) throw e; // no divide-error vector: the trap ends the run
          // (a read while the run ends: waits as below)
        } else {
          throw e;
        }
      }
      if (exp.asyncify_get_state() !== 1) return 0; // _start returned
      exp.asyncify_stop_unwind();
      resumed = await pending;
      pending = null;
      wake = null;
      exp.asyncify_start_rewind(asyncData);
    }
  }

  const api = { run, errno, filetype, rights, oflags, fdflags, codeSectionStart };
  root.ConsoleRtHost = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis === 'object' ? globalThis : this);
