// The simulated board's main thread. It carries the serial line between standard input/output
// (connected to the pseudo-terminal by the launcher) and the board's worker thread, paces both
// directions at the configured baud rate, restarts the worker on a reset, and steps in when a
// Ctrl-C cannot reach a program that never gives the interpreter a chance to look for it.

import { Worker } from 'node:worker_threads';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { CTL, RING_SIZE, RING_MASK, createShared, ctlView, ringView, dueView, nowMs, START_MODES, START_RAW } from './shared.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.dirname(here);

function parseArgs(argv) {
  const opts = { flash: null, baud: 0, model: 'dex', blank: false, firmware: 'maker', rawPaste: true, notifyFd: -1 };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--flash') opts.flash = argv[++i];
    else if (a === '--baud') opts.baud = Number(argv[++i]);
    else if (a === '--model') opts.model = String(argv[++i]).toLowerCase();
    else if (a === '--blank') opts.blank = true;
    else if (a === '--firmware') opts.firmware = String(argv[++i]).toLowerCase();
    else if (a === '--no-raw-paste') opts.rawPaste = false;
    else if (a === '--notify-fd') opts.notifyFd = Number(argv[++i]);
    else throw new Error(`unknown argument ${a}`);
  }
  if (!opts.flash) throw new Error('--flash DIR is required');
  if (!['dex', 'kal'].includes(opts.model)) throw new Error('--model must be dex or kal');
  if (!['maker', 'stock'].includes(opts.firmware)) throw new Error('--firmware must be maker or stock');
  if (!(opts.baud >= 0)) throw new Error('--baud must be a positive number');
  return opts;
}

const opts = parseArgs(process.argv.slice(2));
const flashDir = path.resolve(opts.flash);
const bytesPerSecond = opts.baud > 0 ? opts.baud / 10 : 0;

function log(text) {
  process.stderr.write(`boardsim: ${text}\n`);
}

// A flash folder that does not exist yet or is empty is a board fresh from the factory: it gets
// the boot file and library the board ships with.
function prepareFlash() {
  const fresh = !fs.existsSync(flashDir) || fs.readdirSync(flashDir).length === 0;
  fs.mkdirSync(flashDir, { recursive: true });
  if (fresh && !opts.blank) {
    const factory = path.join(root, 'factory', opts.model === 'kal' ? 'Kal' : 'Dex');
    fs.cpSync(factory, flashDir, { recursive: true });
  }
}

const sab = createShared();
const ctl = ctlView(sab);
const ring = ringView(sab);
const due = dueView(sab);
// Without pacing the worker may run ahead of the line by a good margin; with pacing it holds
// about what a UART's transmit buffer holds, so that a Ctrl-C stops the output soon.
Atomics.store(ctl, CTL.OUT_LIMIT, bytesPerSecond > 0 ? Math.max(64, Math.round(bytesPerSecond / 50)) : 8192);

// Standard output as a non-blocking stream (process.stdout would write to a pipe synchronously
// and stall the input side whenever the launcher is busy). Output is handed to it only while its
// own buffer is small, so that a board that prints without end waits instead of piling up
// output that a Ctrl-C would then have to wait behind.
const hostOut = new net.Socket({ fd: 1, readable: false });
const HOST_OUT_BUFFER = 4096;
hostOut.on('drain', () => kick());
hostOut.on('error', (e) => { log(`output: ${e.message}`); process.exit(1); });

// ---------------------------------------------------------------------------------------------
// Pacing. Received bytes go into the ring at once, each stamped with the time at which it has
// fully arrived over a line of the given rate; the board does not see a byte before that time.
// The board waits for that moment itself, to a fraction of a millisecond. Output is paced here:
// a byte may leave when the line has had its ten bit times for it. Credit for late timer ticks
// is kept for a few milliseconds only, so the line never bursts faster than its rate.

class Pacer {
  constructor(rate) {
    this.rate = rate;
    this.credit = 0;
    this.last = performance.now();
  }
  allowance() {
    if (!this.rate) return Infinity;
    const now = performance.now();
    this.credit = Math.min(this.credit + (now - this.last) * this.rate / 1000, Math.max(1, this.rate * 0.004));
    this.last = now;
    return Math.floor(this.credit);
  }
  spend(n) {
    if (this.rate) this.credit -= n;
  }
  idle() {
    // A line that had nothing to send gathers no credit meanwhile; the first byte of the next
    // transfer may start at once.
    this.last = performance.now();
    this.credit = 1;
  }
}

let lineFree = 0;  // when the receiving line has carried everything put into the ring so far
const outPacer = new Pacer(bytesPerSecond);
const inQueue = [];   // received Buffers not yet in the ring
const outQueue = [];  // Buffers for the host not yet sent
let timer = null;

function queuedBytes(q) {
  return q.reduce((n, b) => n + b.length, 0);
}

// Takes up to n bytes off the front of a queue of Buffers.
function takeBytes(q, n) {
  const parts = [];
  while (n > 0 && q.length > 0) {
    const head = q[0];
    if (head.length <= n) {
      parts.push(head);
      q.shift();
      n -= head.length;
    } else {
      parts.push(head.subarray(0, n));
      q[0] = head.subarray(n);
      n = 0;
    }
  }
  return parts.length === 1 ? parts[0] : Buffer.concat(parts);
}

function moveInput() {
  if (inQueue.length === 0) return;
  const w = Atomics.load(ctl, CTL.WRITE);
  const free = RING_SIZE - ((w - Atomics.load(ctl, CTL.READ)) | 0);
  const n = Math.min(free, queuedBytes(inQueue));
  if (n <= 0) return;
  const data = takeBytes(inQueue, n);
  const byteTime = bytesPerSecond ? 1000 / bytesPerSecond : 0;
  let t = Math.max(lineFree, nowMs());
  let pos = w;
  for (const b of data) {
    t += byteTime;
    ring[pos & RING_MASK] = b;
    due[pos & RING_MASK] = t;
    pos = (pos + 1) | 0;
    if (b === 3) watchInterrupt(pos, t);
  }
  lineFree = t;
  Atomics.store(ctl, CTL.WRITE, pos);
  Atomics.notify(ctl, CTL.WRITE);
}

function moveOutput() {
  if (outQueue.length === 0) { outPacer.idle(); return; }
  if (hostOut.writableLength >= HOST_OUT_BUFFER) return;
  const n = Math.min(outPacer.allowance(), queuedBytes(outQueue), HOST_OUT_BUFFER);
  if (n <= 0) return;
  const data = takeBytes(outQueue, n);
  outPacer.spend(data.length);
  hostOut.write(data);
  Atomics.sub(ctl, CTL.OUT_PENDING, data.length);
  Atomics.notify(ctl, CTL.OUT_PENDING);
}

function service() {
  timer = null;
  moveInput();
  moveOutput();
  checkInterrupt();
  // Keep ticking while anything waits: paced bytes, a full ring, or a Ctrl-C being watched.
  if (inQueue.length > 0 || outQueue.length > 0 || watched !== null) schedule();
}

function schedule() {
  if (timer === null) timer = setTimeout(service, 1);
}

// New bytes to carry: whatever the line's credit allows goes at once, the rest on the next ticks.
// Serving at once (not at the next tick) matters for the echo: the host waits for it before it
// sends the next chunk.
function kick() {
  if (timer !== null) { clearTimeout(timer); timer = null; }
  service();
}

// ---------------------------------------------------------------------------------------------
// The worker (the board) and its restarts.

let board = null;     // the worker that is the board: { w, go }
let spare = null;     // a worker with the interpreter loaded, waiting to become the board;
                      // the next one is started as soon as the board is up
let ready = false;
let watched = null;   // { pos, since }: a Ctrl-C in the ring that the board has not taken yet
let raw = false;      // whether the board's raw REPL has the line

function newWorker() {
  const go = new SharedArrayBuffer(4);
  const w = new Worker(path.join(here, 'board.mjs'), {
    workerData: {
      sab, go, flashDir, firmwareDir: path.join(root, 'firmware'), model: opts.model,
      firmware: opts.firmware, rawPaste: opts.rawPaste,
    },
  });
  const entry = { w, go: new Int32Array(go) };
  w.on('message', (m) => {
    if (m.t === 'log') log(m.text);
    if (board !== entry) return;
    if (m.t === 'out') {
      outQueue.push(Buffer.from(m.data.buffer, m.data.byteOffset, m.data.length));
      kick();
    } else if (m.t === 'ready') {
      ready = true;
      if (spare === null) spare = newWorker();
    } else if (m.t === 'repl') {
      raw = m.raw;
    } else if (m.t === 'reset') {
      if (m.soft) restartBoard('soft', m.raw);
      else hardReset('software');
    }
  });
  const failed = (what) => {
    if (spare === entry) spare = null;
    if (board !== entry) return;
    log(`board ${what}; starting it again`);
    restartBoard('boot');
  };
  w.on('error', (e) => failed(`crashed: ${e.stack || e}`));
  w.on('exit', (code) => failed(`stopped (${code})`));
  return entry;
}

function startBoard(mode, inRaw = false) {
  ready = false;
  watched = null;
  raw = inRaw;
  board = spare || newWorker();
  spare = null;
  Atomics.store(board.go, 0, START_MODES.indexOf(mode) + (inRaw ? START_RAW : 0));
  Atomics.notify(board.go, 0);
}

function restartBoard(mode, inRaw = false) {
  const old = board;
  board = null;
  if (old) old.w.terminate();
  // What the board had received but not read is lost with the reset.
  Atomics.store(ctl, CTL.READ, Atomics.load(ctl, CTL.WRITE));
  // Output the old board posted but that never arrived is forgotten with it.
  Atomics.store(ctl, CTL.OUT_PENDING, queuedBytes(outQueue));
  startBoard(mode, inRaw);
}

// What the ESP32's boot ROM prints at a reset, before the firmware starts.
function romLines(cause) {
  const rst = cause === 'software' ? 'rst:0xc (SW_CPU_RESET)' : 'rst:0x1 (POWERON_RESET)';
  return `ets Jul 29 2019 12:21:46\r\n\r\n${rst},boot:0x13 (SPI_FAST_FLASH_BOOT)\r\n` +
    'configsip: 0, SPIWP:0xee\r\n' +
    'clk_drv:0x00,q_drv:0x00,d_drv:0x00,cs0_drv:0x00,hd_drv:0x00,wp_drv:0x00\r\n' +
    'mode:DIO, clock div:2\r\nload:0x3fff0030,len:4728\r\nload:0x40078000,len:14888\r\n' +
    'load:0x40080400,len:3368\r\nentry 0x400805cc\r\n';
}
// The boot ROM and the firmware's own start take this long before MicroPython runs.
const ROM_START_MS = 300;
let romTimer = null;

// Tells the launcher of a hard reset: a native-USB device vanishes and comes back.
function notifyReset() {
  if (opts.notifyFd < 0) return;
  try {
    fs.writeSync(opts.notifyFd, 'reset\n');
  } catch (e) {
    log(`notify: ${e.message}`);
  }
}

// A hard reset (the reset line, machine.reset()): the board stops at once, the boot ROM prints
// its lines, and MicroPython starts a few hundred milliseconds later. What the board received
// before and during the ROM's start is lost.
function hardReset(cause) {
  const old = board;
  board = null;
  ready = false;
  watched = null;
  if (old) old.w.terminate();
  if (romTimer !== null) clearTimeout(romTimer);
  outQueue.length = 0;
  Atomics.store(ctl, CTL.READ, Atomics.load(ctl, CTL.WRITE));
  Atomics.store(ctl, CTL.OUT_PENDING, 0);
  notifyReset();
  outQueue.push(Buffer.from(romLines(cause)));
  kick();
  romTimer = setTimeout(() => {
    romTimer = null;
    Atomics.store(ctl, CTL.READ, Atomics.load(ctl, CTL.WRITE));
    startBoard('boot');
  }, ROM_START_MS);
}

function watchInterrupt(pos, arrival) {
  if (watched === null) watched = { pos, since: arrival - performance.timeOrigin };
}

// A Ctrl-C is normally taken by the board within a millisecond. A program that neither waits,
// prints nor reads the clock (`while True: pass`) never lets the interpreter look, so after
// 200 ms the board is restarted without its banner, as if the loop had been broken.
function checkInterrupt() {
  if (watched === null) return;
  if (((Atomics.load(ctl, CTL.READ) - watched.pos) | 0) >= 0) { watched = null; return; }
  if (!ready) { watched.since = Math.max(watched.since, performance.now()); return; }
  if (performance.now() - watched.since < 200) return;
  log('the running program did not take the Ctrl-C; restarting the interpreter');
  const text = 'Traceback (most recent call last):\r\n  File "<stdin>", line 1, in <module>\r\nKeyboardInterrupt: \r\n';
  // The raw REPL frames the traceback: end of output, traceback, end of traceback.
  outQueue.push(Buffer.from(raw ? `\x04${text}\x04` : text));
  restartBoard('quiet', raw);
}

// ---------------------------------------------------------------------------------------------

prepareFlash();
startBoard('boot');

process.stdin.on('data', (data) => {
  inQueue.push(data);
  kick();
});
process.stdin.on('end', () => process.exit(0));
for (const sig of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(sig, () => process.exit(0));
// The launcher's stand-in for the reset line (EN pulled low through RTS).
process.on('SIGUSR1', () => hardReset('power'));
