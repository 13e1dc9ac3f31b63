// The raw REPL and its raw-paste mode: the board's interface for programs rather than people.
// Host tools that drive real boards depend on every byte of it, so it answers exactly as the
// interpreter's own firmware does:
//
//   raw REPL    ">" prompt; code bytes are taken without echo until Ctrl-D, answered by "OK";
//               then the program's output, "\x04", the uncaught exception if any, "\x04", ">".
//               Ctrl-D on an empty line answers "OK\r\n" and soft-resets; Ctrl-C empties the
//               line; Ctrl-A starts the raw REPL afresh; Ctrl-B returns to the friendly prompt.
//   raw-paste   "\x05A\x01" as a whole line is the request. The answer is "R\x01", the window
//               increment (16 bits, little-endian) and one "\x01": the window the size announces
//               plus one granted at once, as the firmware has a buffer of two windows. Every
//               window's worth of code consumed grants one more "\x01". The host ends the code
//               with "\x04", which the board acknowledges with "\x04" before the output framing of
//               the raw REPL follows. A Ctrl-C instead of the end aborts with a KeyboardInterrupt.
//               A board without raw-paste answers "R\x00" and stays in the raw REPL with an empty
//               line, so the host goes on with plain raw REPL input, as the protocol documents.

// Half of the 256-byte input buffer that the firmware keeps for raw-paste mode.
export const RAW_PASTE_WINDOW = 128;

const CTRL_A = 1, CTRL_B = 2, CTRL_C = 3, CTRL_D = 4, CTRL_E = 5;
const HEADER = 'raw REPL; CTRL-B to exit\r\n';

// Runs the raw REPL until Ctrl-B. `io` offers:
//   readByte()        the next received byte (blocks)
//   write(data)       a string or bytes for the host
//   flush()           send what was written now (the host waits for flow-control bytes)
//   run(source)       runs code as a whole file; the program's output goes out, and for an
//                     uncaught exception "\x04" and its traceback. Returns 'ok', 'error' or 'exit'.
//   softReset()       never returns
//   log(text)
// `header` is false when the REPL resumes after an interrupted program; then only ">" is printed.
export function rawRepl(io, { rawPaste, header = true }) {
  if (header) io.write(HEADER);
  io.write('>');
  let line = [];
  for (;;) {
    const c = io.readByte();
    if (c === CTRL_A) {
      if (line.length === 2 && line[0] === CTRL_E) {
        const command = line[1];
        line = [];
        if (command === 0x41 && rawPaste) {
          pasteAndRun(io);
          io.write('>');
        } else {
          io.write(Buffer.from([0x52, 0x00]));
          io.flush();
        }
        continue;
      }
      line = [];
      io.write('\r\n' + HEADER + '>');
    } else if (c === CTRL_B) {
      io.write('\r\n');
      return;
    } else if (c === CTRL_C) {
      line = [];
    } else if (c === CTRL_D) {
      io.write('OK');
      if (line.length === 0) {
        io.write('\r\n');
        io.softReset();
      }
      runFramed(io, Buffer.from(line).toString('utf8'));
      line = [];
      io.write('>');
    } else {
      line.push(c);
    }
  }
}

function runFramed(io, source) {
  const result = io.run(source);
  // After a clean run the exception part is empty; after an uncaught exception `run` has already
  // written the first "\x04" ahead of the traceback.
  io.write(result === 'error' ? '\x04' : '\x04\x04');
  if (result === 'exit') io.softReset();
}

function pasteAndRun(io) {
  const w = RAW_PASTE_WINDOW;
  io.write(Buffer.from([0x52, 0x01, w & 0xff, w >> 8, 0x01]));
  io.flush();
  const code = [];
  let remain = w;
  let granted = 2 * w;
  let overrun = false;
  for (;;) {
    const c = io.readByte();
    if (c === CTRL_D || c === CTRL_C) {
      io.write('\x04');
      if (c === CTRL_C) {
        // The interrupt ends reception before anything ran: no output, no traceback lines.
        io.write('\x04KeyboardInterrupt: \r\n\x04');
        return;
      }
      break;
    }
    code.push(c);
    if (code.length > granted && !overrun) {
      overrun = true;
      io.log(`raw-paste: the host sent more than the ${granted} bytes it was granted`);
    }
    if (--remain === 0) {
      io.write('\x01');
      io.flush();
      remain = w;
      granted += w;
    }
  }
  io.flush();
  runFramed(io, Buffer.from(code).toString('utf8'));
}
