// The board itself: one MicroPython interpreter running in a worker thread.
//
// The worker never returns to its event loop once the interpreter has started: it reads the
// serial input synchronously from a ring in shared memory (filled by the main thread) and blocks
// with Atomics.wait, so the interpreter can run Python code synchronously just like the firmware
// of a real board. A reset is carried out by the main thread, which ends this worker and starts
// a fresh one.

import { workerData, parentPort } from 'node:worker_threads';
import fs from 'node:fs';
import path from 'node:path';
import { CTL, RING_MASK, ctlView, ringView, dueView, nowMs, START_MODES, START_RAW } from './shared.mjs';
import { rawRepl } from './raw_repl.mjs';

const { sab, go, flashDir, firmwareDir, model, firmware, rawPaste } = workerData;
const goWord = new Int32Array(go);
// The maker's firmware prints the marker lines the host acts on and keeps every typed character;
// stock firmware does neither.
const maker = firmware === 'maker';
let mode = null;     // how this start came about, once the main thread has made this the board
let rawMode = false; // whether the raw REPL (rather than the friendly prompt) has the line
const ctl = ctlView(sab);
const ring = ringView(sab);
const due = dueView(sab);
const FLASH = '/flash';
const CTRL_A = 1, CTRL_B = 2, CTRL_C = 3, CTRL_D = 4, CTRL_E = 5, BS = 8, DEL = 127, ESC = 27;

let Module = null;   // the emscripten module, once loaded
let mp = null;       // the MicroPython API object

// ---------------------------------------------------------------------------------------------
// Serial output. Bytes are gathered here and posted to the main thread in batches; the count of
// bytes the main thread has not yet passed on is kept in shared memory, so that a program that
// prints faster than the line can carry blocks, as it would on a real UART.

let outBuf = new Uint8Array(4096);
let outLen = 0;
let lastFlush = 0;
let lastByteWasCR = false;

function outByte(b) {
  if (outLen === outBuf.length) flushOut();
  outBuf[outLen++] = b;
}

function outRaw(text) {
  for (const b of Buffer.from(text, 'utf8')) outByte(b);
}

// Python's output is cooked as MicroPython does on a UART: every line feed goes out as CR LF.
function outCooked(b) {
  if (b === 10) outByte(13);
  outByte(b);
}

function flushOut() {
  if (outLen === 0) return;
  const limit = Atomics.load(ctl, CTL.OUT_LIMIT);
  while (Atomics.load(ctl, CTL.OUT_PENDING) > limit) {
    pump();
    const pending = Atomics.load(ctl, CTL.OUT_PENDING);
    if (pending > limit) Atomics.wait(ctl, CTL.OUT_PENDING, pending, 20);
  }
  const chunk = outBuf.slice(0, outLen);
  outLen = 0;
  Atomics.add(ctl, CTL.OUT_PENDING, chunk.length);
  parentPort.postMessage({ t: 'out', data: chunk }, [chunk.buffer]);
  lastFlush = performance.now();
}

function flushSoon() {
  if (outLen > 0 && (outLen >= 512 || performance.now() - lastFlush > 2)) flushOut();
}

// ---------------------------------------------------------------------------------------------
// Serial input. `pump` moves bytes from the shared ring into `inq`. While Python code runs and
// the interrupt character is enabled, that character is taken out of the stream and schedules a
// KeyboardInterrupt, exactly like the UART receive interrupt of the firmware.

const inq = [];
let inHead = 0;
let kbdScheduled = false;

function pump() {
  const w = Atomics.load(ctl, CTL.WRITE);
  let r = Atomics.load(ctl, CTL.READ);
  if (w === r) return;
  const ic = Module ? Module._mp_hal_get_interrupt_char() : -1;
  const now = nowMs();
  while (r !== w) {
    if (due[r & RING_MASK] > now) break;  // still on its way over a paced line
    const b = ring[r & RING_MASK];
    r = (r + 1) | 0;
    if (b === ic) {
      Module._mp_sched_keyboard_interrupt();
      kbdScheduled = true;
    } else {
      inq.push(b);
    }
  }
  Atomics.store(ctl, CTL.READ, r);
}

function inAvailable() {
  return inq.length - inHead;
}

function takeByte() {
  const b = inq[inHead++];
  if (inHead > 4096 && inHead * 2 > inq.length) {
    inq.splice(0, inHead);
    inHead = 0;
  }
  return b;
}

// Waits until input arrives or `ms` milliseconds have passed. Output is flushed first, so that
// whoever is waiting on the other side sees everything up to this point.
function waitInput(ms) {
  flushOut();
  const w = Atomics.load(ctl, CTL.WRITE);
  const r = Atomics.load(ctl, CTL.READ);
  if (w === r) {
    Atomics.wait(ctl, CTL.WRITE, w, ms);
  } else {
    const wait = Math.min(ms, due[r & RING_MASK] - nowMs());
    if (wait > 0) Atomics.wait(ctl, CTL.FOREVER, 0, wait);
  }
  pump();
}

// Reads one byte for the REPL; blocks without limit.
function readByte() {
  for (;;) {
    pump();
    if (inAvailable() > 0) return takeByte();
    waitInput(50);
  }
}

// Called from inside running Python code (clock reads, output): lets a Ctrl-C in and keeps
// output flowing while a program runs without waiting for input.
function hook() {
  if (mode === null) return;
  pump();
  flushSoon();
}

// ---------------------------------------------------------------------------------------------
// The flash: MicroPython sees the emscripten folder /flash as its root file system. The folder is
// filled from the flash folder on the host when the board starts, and every change made by the
// board is written through to the host folder at once.

function hostPath(p) {
  if (p !== FLASH && !p.startsWith(FLASH + '/')) return null;
  return path.join(flashDir, p.slice(FLASH.length));
}

function loadFlash(hostDir, memDir) {
  for (const entry of fs.readdirSync(hostDir, { withFileTypes: true })) {
    const h = path.join(hostDir, entry.name);
    const m = memDir + '/' + entry.name;
    if (entry.isDirectory()) {
      Module.FS.mkdir(m);
      loadFlash(h, m);
    } else if (entry.isFile()) {
      Module.FS.writeFile(m, fs.readFileSync(h));
    }
  }
}

function mirror(what, fn) {
  try {
    fn();
  } catch (e) {
    log(`flash ${what}: ${e.message}`);
  }
}

function hookFileSystem() {
  const FS = Module.FS;
  const { close, unlink, rmdir, mkdir, rename } = FS;
  FS.close = function (stream) {
    const result = close.call(FS, stream);
    const h = stream && stream.path ? hostPath(stream.path) : null;
    if (h && (stream.flags & 3) !== 0) {
      mirror('write', () => fs.writeFileSync(h, FS.readFile(stream.path)));
    }
    return result;
  };
  FS.unlink = function (p) {
    const result = unlink.call(FS, p);
    const h = hostPath(p);
    if (h) mirror('remove', () => fs.rmSync(h, { force: true }));
    return result;
  };
  FS.rmdir = function (p) {
    const result = rmdir.call(FS, p);
    const h = hostPath(p);
    if (h) mirror('rmdir', () => fs.rmSync(h, { recursive: true, force: true }));
    return result;
  };
  FS.mkdir = function (p, m) {
    const result = mkdir.call(FS, p, m);
    const h = hostPath(p);
    if (h) mirror('mkdir', () => fs.mkdirSync(h, { recursive: true }));
    return result;
  };
  FS.rename = function (from, to) {
    const result = rename.call(FS, from, to);
    const hf = hostPath(from), ht = hostPath(to);
    if (hf && ht) mirror('rename', () => fs.renameSync(hf, ht));
    return result;
  };
}

function formatFlash() {
  const FS = Module.FS;
  const removeTree = (dir) => {
    for (const name of FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const p = dir + '/' + name;
      if (FS.isDir(FS.stat(p).mode)) {
        removeTree(p);
        FS.rmdir(p);
      } else {
        FS.unlink(p);
      }
    }
  };
  removeTree(FLASH);
  // Anything the board did not know about goes as well: a formatted flash is empty.
  for (const name of fs.readdirSync(flashDir)) fs.rmSync(path.join(flashDir, name), { recursive: true, force: true });
}

// ---------------------------------------------------------------------------------------------
// Functions the firmware's Python code calls (module `_bs`).

function log(text) {
  parentPort.postMessage({ t: 'log', text });
}

function requestReset(soft) {
  flushOut();
  // A soft reset keeps the REPL's mode; a hard one always comes back to the friendly prompt.
  parentPort.postMessage({ t: 'reset', soft, raw: soft && rawMode });
  // The main thread ends this worker; until then nothing else may run.
  for (;;) Atomics.wait(ctl, CTL.FOREVER, 0, 50);
}

function sleepMs(ms) {
  const end = performance.now() + Math.max(0, Number(ms) || 0);
  for (;;) {
    pump();
    if (kbdScheduled) return true;
    const left = end - performance.now();
    if (left <= 0) return false;
    waitInput(Math.min(left, 50));
  }
}

// Waits a number of microseconds: short waits spin on the clock, as the firmware's own busy-wait
// does, so that they keep to the asked time; a Ctrl-C ends them early (true).
function sleepUs(us) {
  const wait = Math.max(0, Number(us) || 0) / 1000;
  const end = performance.now() + wait;
  // Waking from a wait takes up to a millisecond or so: the last of it is spun.
  if (wait > 2 && sleepMs(wait - 1.5)) return true;
  while (performance.now() < end) {
    pump();
    if (kbdScheduled) return true;
  }
  return false;
}

// Reads the next byte for sys.stdin (no echo, as on the board). null means end of input, which
// is what a pending Ctrl-C turns the read into.
function stdinByte() {
  for (;;) {
    pump();
    if (inAvailable() > 0) return takeByte();
    if (kbdScheduled) return null;
    waitInput(50);
  }
}

// The simulated push button is pressed for half a second out of every three.
function buttonValue() {
  return (Date.now() % 3000) < 500 ? 1 : 0;
}

const callbacks = {};

const bsModule = {
  model: () => model,
  firmware: () => firmware,
  source: (name) => fs.readFileSync(path.join(firmwareDir, name + '.py'), 'utf8'),
  register: (name, fn) => { callbacks[name] = fn; },
  sleep_ms: (ms) => sleepMs(ms),
  sleep_us: (us) => sleepUs(us),
  ticks_us: () => Math.floor((performance.timeOrigin + performance.now()) * 1000) % 1073741824,
  readline: (prompt) => readLine(String(prompt ?? ''), { input: true }),
  ack: () => { kbdScheduled = false; },
  reset: (soft) => requestReset(!!soft),
  format: () => formatFlash(),
  button: () => buttonValue(),
  log: (text) => log(String(text)),
};

// ---------------------------------------------------------------------------------------------
// The line editor and the interactive prompt. It behaves like MicroPython's own REPL on a UART
// (echo, ">>> " and "... " prompts, auto-indent, Ctrl-A raw REPL, Ctrl-B banner, Ctrl-C, Ctrl-D,
// Ctrl-E paste mode). The maker's firmware keeps UTF-8 text; stock firmware's line editor takes
// printable ASCII only and drops every other byte unechoed, at the prompt and in input().

// Returns the line as text, or one of the control bytes CTRL_C/CTRL_D/CTRL_E when that ends the
// line. For input() (`opts.input`), null stands for a pending Ctrl-C.
function readLine(prompt, opts = {}) {
  outRaw(prompt);
  const line = [];
  if (opts.indent) {
    for (let i = 0; i < opts.indent; i++) line.push(32);
    outRaw(' '.repeat(opts.indent));
  }
  for (;;) {
    let b;
    if (opts.input) {
      pump();
      if (inAvailable() === 0) {
        if (kbdScheduled) return null;
        waitInput(50);
        continue;
      }
      b = takeByte();
    } else {
      b = readByte();
    }
    if (b === 13) {
      outRaw('\r\n');
      return Buffer.from(line).toString('utf8');
    }
    if (b === 10) continue;
    if (b === CTRL_C && !opts.input) return CTRL_C;
    if ((b === CTRL_D || b === CTRL_E || b === CTRL_A || b === CTRL_B) && !opts.input && line.length === 0) return b;
    if (b === BS || b === DEL) {
      if (line.length > 0) {
        // One character may be several UTF-8 bytes.
        while (line.length > 0 && (line[line.length - 1] & 0xc0) === 0x80) line.pop();
        line.pop();
        outRaw('\b \b');
      }
      continue;
    }
    if (b === ESC) {
      // Cursor keys and the like: read the sequence and ignore it (no history on this board).
      const b2 = readByte();
      if (b2 === 91 || b2 === 79) {
        let b3;
        do { b3 = readByte(); } while (b3 >= 0x30 && b3 <= 0x3f);
      }
      continue;
    }
    if (b === 9) {
      // Tab completion is not offered; at the start of a line a tab indents.
      if (line.every((c) => c === 32)) {
        for (let i = 0; i < 4; i++) line.push(32);
        outRaw('    ');
      }
      continue;
    }
    if (b < 32) continue;
    if (b >= 0x80 && !maker) continue;
    line.push(b);
    outByte(b);
  }
}

const COMPOUND = ['@', 'if', 'while', 'for', 'try', 'with', 'def', 'class', 'async'];

// Whether the REPL should ask for another line before compiling, as MicroPython decides it.
function continueWithInput(src) {
  if (src.length === 0) return false;
  const first = src.match(/^[A-Za-z_@]+/);
  const compound = first && COMPOUND.some((k) => first[0] === k || (k === '@' && src.startsWith('@')));
  let paren = 0;
  let quote = null;  // "'" or '"' or "'''" or '"""'
  for (let i = 0; i < src.length; i++) {
    const c = src[i];
    if (quote) {
      if (c === '\\') { i++; continue; }
      if (quote.length === 3) {
        if (src.startsWith(quote, i)) { quote = null; i += 2; }
      } else if (c === quote) {
        quote = null;
      } else if (c === '\n') {
        quote = null;  // an unterminated one-line string is a syntax error, not a continuation
      }
      continue;
    }
    if (c === '#') {
      while (i < src.length && src[i] !== '\n') i++;
    } else if (c === "'" || c === '"') {
      quote = src.startsWith(c.repeat(3), i) ? c.repeat(3) : c;
      if (quote.length === 3) i += 2;
    } else if ('([{'.includes(c)) {
      paren++;
    } else if (')]}'.includes(c)) {
      paren--;
    }
  }
  if (quote && quote.length === 3) return true;
  if (paren > 0) return true;
  if (src.endsWith('\\')) return true;
  if (compound && !src.endsWith('\n')) return true;
  return false;
}

function leadingSpaces(s) {
  const m = s.match(/^ */);
  return m ? m[0].length : 0;
}

const RESULTS = ['ok', 'exit', 'error'];

// Runs source text as the prompt would; returns 'ok', 'exit' (the code asked for a soft reset)
// or 'error' (an uncaught exception was printed). For the raw REPL (`raw`) a "\x04" goes out
// between the program's output and the traceback.
function execute(src, filename, mode, raw = false) {
  // The echo goes out before the code runs: code that never waits would otherwise hold it back.
  flushOut();
  kbdScheduled = false;
  let result = 0;
  try {
    result = callbacks.run(src, filename, mode, raw);
  } catch (e) {
    // A failure of the firmware's own glue; show it rather than lose it.
    if (raw) outByte(4);
    outRaw(`\r\n${e.message}\r\n`.replace(/(?<!\r)\n/g, '\r\n'));
    result = 2;
  }
  kbdScheduled = false;
  flushOut();
  return RESULTS[result] ?? 'ok';
}

function pasteMode() {
  outRaw('\r\npaste mode; Ctrl-C to cancel, Ctrl-D to finish\r\n=== ');
  const bytes = [];
  for (;;) {
    const b = readByte();
    if (b === CTRL_C) { outRaw('\r\n'); return null; }
    if (b === CTRL_D) { outRaw('\r\n'); return Buffer.from(bytes).toString('utf8'); }
    if (b === 13) { bytes.push(10); outRaw('\r\n=== '); continue; }
    if (b === 10) continue;
    bytes.push(b);
    outByte(b);
  }
}

function banner() {
  outRaw(bannerText() + '\r\nType "help()" for more information.\r\n');
}

// The friendly prompt; returns when Ctrl-A asks for the raw REPL.
function friendlyRepl(showBanner) {
  if (showBanner) banner();
  for (;;) {
    let line = readLine('>>> ');
    if (line === CTRL_C) { outRaw('\r\n'); continue; }
    if (line === CTRL_D) {
      outRaw('\r\n');
      requestReset(true);
    }
    if (line === CTRL_E) {
      const src = pasteMode();
      if (src !== null && execute(src, '<stdin>', 'exec') === 'exit') requestReset(true);
      continue;
    }
    if (line === CTRL_A) {
      outRaw('\r\n');
      return;
    }
    if (line === CTRL_B) {
      outRaw('\r\n');
      banner();
      continue;
    }
    if (line.trim() === '') continue;
    let src = line;
    let cancelled = false;
    let prev = line;
    while (continueWithInput(src)) {
      let indent = prev.trim() === '' ? 0 : leadingSpaces(prev);
      if (prev.trimEnd().endsWith(':')) indent += 4;
      const more = readLine('... ', { indent });
      if (more === CTRL_C) { outRaw('\r\n'); cancelled = true; break; }
      if (typeof more !== 'string') continue;
      // A line holding nothing but the automatic indent ends the block, as an empty one does.
      const text = more.trim() === '' ? '' : more;
      src += '\n' + text;
      prev = text;
    }
    if (cancelled) continue;
    if (execute(src, '<stdin>', 'single') === 'exit') requestReset(true);
  }
}

const rawIo = {
  readByte,
  write: (data) => { for (const b of typeof data === 'string' ? Buffer.from(data, 'latin1') : data) outByte(b); },
  flush: flushOut,
  run: (src) => execute(src, '<stdin>', 'exec', true),
  softReset: () => requestReset(true),
  log,
};

// The board's main loop swaps between the two REPLs as MicroPython's does. The main thread is
// told of every swap, so that an interpreter it has to replace resumes in the same one.
function repl(raw, first) {
  for (;;) {
    rawMode = raw;
    parentPort.postMessage({ t: 'repl', raw });
    if (raw) {
      rawRepl(rawIo, { rawPaste, header: first });
    } else {
      friendlyRepl(first);
    }
    raw = !raw;
    first = true;
  }
}

// ---------------------------------------------------------------------------------------------
// Start-up.

function bannerText() {
  // sys.version reads "3.4.0; MicroPython v1.27.0 on 2025-12-10".
  const mpVersion = String(mp.pyimport('sys').version).replace(/^.*?MicroPython /, '');
  const board = model === 'kal' ? 'Kal module with Kal' : 'ESP32 module with ESP32';
  return `MicroPython ${mpVersion}; ${board}`;
}

async function start() {
  // Every reading of the clock from inside the interpreter is a chance to take in a Ctrl-C,
  // also in loops that wait by polling the clock.
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = (bin, imports) => {
    for (const name of ['mp_js_ticks_ms', 'mp_js_time_ms']) {
      const f = imports.env[name];
      imports.env[name] = (...a) => { hook(); return f(...a); };
    }
    return instantiate(bin, imports);
  };
  const { loadMicroPython } = await import('@micropython/micropython-webassembly-pyscript');
  let outCount = 0;
  const onOut = (data) => {
    for (const b of data) outCooked(b);
    outCount += data.length;
    if (outCount >= 64) { outCount = 0; hook(); }
  };
  mp = await loadMicroPython({ stdout: onOut, stderr: onOut, stdin: stdinByte, linebuffer: false, heapsize: 1024 * 1024 });
  Module = mp._module;
  WebAssembly.instantiate = instantiate;

  // A worker is started ahead of need, so that a reset does not wait for the interpreter to
  // load; it stays here until the main thread makes it the board.
  while (Atomics.load(goWord, 0) === 0) Atomics.wait(goWord, 0, 0, 1000);
  const goValue = Atomics.load(goWord, 0);
  mode = START_MODES[goValue & ~START_RAW];
  const raw = (goValue & START_RAW) !== 0;

  Module.FS.mkdir(FLASH);
  loadFlash(flashDir, FLASH);
  hookFileSystem();
  if (!Module.FS.analyzePath(FLASH + '/system.run.temp.py').exists) {
    Module.FS.writeFile(FLASH + '/system.run.temp.py', '');
    fs.writeFileSync(path.join(flashDir, 'system.run.temp.py'), '');
  }

  mp.registerJsModule('_bs', bsModule);
  mp.runPython(fs.readFileSync(path.join(firmwareDir, '_init.py'), 'utf8'));
  parentPort.postMessage({ t: 'ready' });

  // The order of a start is MicroPython's: "MPY: soft reboot" after a soft reset, boot.py,
  // main.py (only when the friendly prompt is to follow), then the banner as the friendly prompt
  // begins. The maker's firmware adds its marker lines after boot.py, and at power-up and after
  // machine.reset() prints the banner first, so that the host knows the version before it hears
  // that the board has started.
  const quiet = mode === 'quiet';
  const bannerFirst = maker && mode === 'boot';
  if (mode === 'soft') outRaw('MPY: soft reboot\r\n');
  if (bannerFirst) banner();
  const flashHas = (name) => Module.FS.analyzePath(FLASH + '/' + name).exists;
  if (flashHas('boot.py')) execute(null, 'boot.py', 'file');
  if (maker && !quiet) outRaw('### System.Started\r\n');
  if (!quiet && !raw && flashHas('main.py')) {
    if (maker) outRaw('### System.MainIsRunning\r\n');
    if (execute(null, 'main.py', 'file') === 'exit') requestReset(true);
  }
  flushOut();
  repl(raw, !quiet && !bannerFirst);
}

start().catch((e) => {
  log(`board failed: ${e.stack || e}`);
  flushOut();
  process.exit(1);
});
