// Layout of the memory shared between the main thread and the board's worker thread: a few
// 32-bit control words, a ring of received bytes, and beside it the time at which each byte has
// fully arrived over the (possibly paced) line, in milliseconds since the epoch. The ring's read
// and write positions are free-running counters; a position in the ring is the counter modulo
// the ring size.

export const CTL = {
  WRITE: 0,        // bytes ever put into the ring (main thread)
  READ: 1,         // bytes ever taken from the ring (worker)
  OUT_PENDING: 2,  // bytes the worker has posted that the main thread has not yet sent on
  OUT_LIMIT: 3,    // the worker waits while OUT_PENDING is above this
  FOREVER: 4,      // never changes; a word to wait on
};
const CTL_WORDS = 16;
export const RING_SIZE = 1 << 16;
export const RING_MASK = RING_SIZE - 1;

export function createShared() {
  return new SharedArrayBuffer(CTL_WORDS * 4 + RING_SIZE * 8 + RING_SIZE);
}
export function ctlView(sab) {
  return new Int32Array(sab, 0, CTL_WORDS);
}
export function dueView(sab) {
  return new Float64Array(sab, CTL_WORDS * 4, RING_SIZE);
}
export function ringView(sab) {
  return new Uint8Array(sab, CTL_WORDS * 4 + RING_SIZE * 8, RING_SIZE);
}
// A clock both threads share (performance.now() counts from each thread's own start).
export function nowMs() {
  return performance.timeOrigin + performance.now();
}

// How a board starts, as the main thread tells a waiting worker: a start mode, with START_RAW
// added when the raw REPL (not the friendly prompt) is to follow.
//   boot   power-up or machine.reset()
//   soft   soft reset (Ctrl-D, sys.exit(), machine.soft_reset())
//   quiet  a fresh interpreter in place of one that a Ctrl-C could not reach: no banner
export const START_MODES = [null, 'boot', 'soft', 'quiet'];
export const START_RAW = 16;
