// The page: a program picked, run in a terminal as a console runs it. The
// terminal (xterm.js) shows what the program writes, read as code page 866,
// and keeps a console's line: what is typed is echoed, Backspace takes back a
// character, Enter hands the line to the program with CR LF, Ctrl-C is the
// break key, and Ctrl-D or Ctrl-Z at the start of a line ends the input.
// The modules (MODULES, base64), the host (ConsoleRtHost) and the terminal
// (Terminal, FitAddon) are inlined into the page by web/make_page.py, with the code page
// (CP866_HIGH, the characters of bytes 80h to FFh).
(function () {
  'use strict';
  const host = window.ConsoleRtHost;
  const { errno, filetype, rights } = host;

  const decodeTable = Array.from(CP866_HIGH);
  const encodeTable = new Map(decodeTable.map((ch, i) => [ch, 0x80 + i]));
  const decode = (bytes) => {
    let s = '';
    for (const b of bytes) s += b < 0x80 ? String.fromCharCode(b) : decodeTable[b - 0x80];
    return s;
  };
  // A character the code page lacks cannot be typed.
  const encodeChar = (ch) => (ch.charCodeAt(0) < 0x80 ? ch.charCodeAt(0) : encodeTable.get(ch));

  // A module's bytes, decoded when it first runs.
  const decoded = {};
  const moduleBytes = (name) => {
    if (!decoded[name]) {
      const bin = atob(MODULES[name]);
      const bytes = new Uint8Array(bin.length);
      for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
      decoded[name] = bytes;
    }
    return decoded[name];
  };

  const screen = document.getElementById('screen');
  const picker = document.getElementById('program');
  const runButton = document.getElementById('run');
  const status = document.getElementById('status');

  const term = new Terminal({
    convertEol: false, cursorBlink: true, scrollback: 1000,
    fontFamily: 'DejaVu Sans Mono, Menlo, Consolas, monospace', fontSize: 15,
    theme: { background: '#000000', foreground: '#c0c0c0' },
  });
  // As many columns and rows as the screen holds, a phone's too.
  const fitter = new FitAddon.FitAddon();
  term.loadAddon(fitter);
  term.open(screen);
  const fit = () => fitter.fit();
  window.addEventListener('resize', fit);

  // One run's console: the typed line, the lines handed over and not yet
  // read, and the read that waits for one.
  let run = null;

  function newConsole() {
    return {
      line: [],          // characters typed on the current line
      queue: [],         // bytes handed over, not yet read
      ended: false,      // the input was ended (Ctrl-D, Ctrl-Z)
      waiting: null,     // {n, resolve} of a read that waits
      breakKey: null,    // the host's break key
      tail: '',          // the last of the output, for the report line
      finished: false,
    };
  }

  function give(c) {
    if (!c.waiting || (c.queue.length === 0 && !c.ended)) return;
    const { n, resolve } = c.waiting;
    c.waiting = null;
    resolve(Uint8Array.from(c.queue.splice(0, n)));
  }

  function typed(c, data) {
    for (const ch of data) {
      if (c.finished) return;
      if (ch === '\r' || ch === '\n') {
        term.write('\r\n');
        for (const x of c.line) c.queue.push(encodeChar(x));
        c.queue.push(0x0d, 0x0a);
        c.line = [];
        give(c);
      } else if (ch === '\x7f' || ch === '\b') {
        if (c.line.length) {
          c.line.pop();
          // Reverse wraparound for the erase only: at the start of a wrapped
          // row the cursor goes back to the end of the row above.
          term.write('\x1b[?45h\b \b\x1b[?45l');
        }
      } else if (ch === '\x03') {
        term.write('^C\r\n');
        c.line = [];
        c.queue = [];
        c.waiting = null;
        if (c.breakKey) c.breakKey();
      } else if (ch === '\x04' || ch === '\x1a') {
        if (c.line.length === 0) {
          c.ended = true;
          give(c);
        }
      } else if (ch >= ' ' && encodeChar(ch) !== undefined) {
        c.line.push(ch);
        term.write(ch);
      }
    }
  }

  term.onData((data) => {
    if (data.startsWith('\x1b')) return; // arrows and other keys a console line ignores
    if (run) typed(run, data);
  });

  function consoleIo(c) {
    const device = (r) => ({ type: filetype.characterDevice, rights: r, flags: 0 });
    return {
      stat: (fd) => (fd === 0 ? device(rights.read) : fd === 1 || fd === 2 ? device(rights.write) : errno.BADF),
      read(fd, n) {
        if (fd !== 0) return errno.BADF;
        if (c.queue.length || c.ended) return Uint8Array.from(c.queue.splice(0, n));
        return new Promise((resolve) => { c.waiting = { n, resolve }; });
      },
      write(fd, bytes) {
        if (fd !== 1 && fd !== 2) return { errno: errno.BADF };
        if (window.consoleRtFirstOutput === undefined) window.consoleRtFirstOutput = performance.now();
        const text = decode(bytes);
        c.tail = (c.tail + text).slice(-200);
        term.write(text);
        return bytes.length;
      },
      seek: () => errno.SPIPE,
      tell: () => errno.SPIPE,
      truncate: () => errno.INVAL,
      open: () => ({ errno: errno.NOENT }),
      close: () => 0,
      renumber: () => errno.BADF,
      preopen: () => null,
      onBreak: (fn) => { c.breakKey = fn; },
      unarmedBreak: () => finish(c, 255),
    };
  }

  function finish(c, code) {
    if (c.finished) return;
    c.finished = true;
    const report = /Runtime error \d{3} at [0-9A-F]{4}:[0-9A-F]{4}!/.exec(c.tail);
    status.textContent = `Exit code ${code}` + (report ? ` · ${report[0]}` : '');
    status.dataset.exitCode = String(code);
    status.dataset.report = report ? report[0] : '';
    document.body.dataset.state = 'ended';
    runButton.textContent = 'Run again';
    runButton.disabled = false;
    term.write('\r\n');
  }

  function start() {
    const name = picker.value;
    if (run && !run.finished) run.finished = true; // a waiting read is dropped with it
    term.reset();
    fit();
    location.hash = name;
    status.textContent = `Running ${name}…`;
    status.dataset.exitCode = '';
    status.dataset.report = '';
    document.body.dataset.state = 'running';
    runButton.textContent = 'Restart';
    const c = newConsole();
    run = c;
    term.focus();
    host.run(moduleBytes(name), consoleIo(c)).then(
      (code) => { if (run === c) finish(c, code); },
      (e) => { if (run === c) { finish(c, 'none'); status.textContent = `The module failed: ${e}`; } });
  }

  runButton.addEventListener('click', start);
  picker.addEventListener('change', start);
  screen.addEventListener('click', () => term.focus());

  // The terminal's text, line by line, for a reader of the page (the tests).
  window.consoleRtScreen = () => {
    const b = term.buffer.active;
    const lines = [];
    for (let i = 0; i < b.length; i++) lines.push(b.getLine(i).translateToString(true));
    while (lines.length && lines[lines.length - 1] === '') lines.pop();
    return lines.join('\n');
  };

  const wanted = location.hash.slice(1);
  if (Object.hasOwn(MODULES, wanted)) picker.value = wanted;
  start();
})();
