#pragma once

// The board's raw REPL and its raw-paste mode, through which whole programs reach the board at the
// line's rate instead of being typed at the prompt line by line:
//
//   Ctrl-A at an empty prompt   "\r\n" (shown), "raw REPL; CTRL-B to exit\r\n", ">"
//   "\x05A\x01"                 "R\x01", the window (16 bits, little-endian) and "\x01": the host
//                               may send a window's worth, plus one more for every "\x01" after
//                               it; "R\x00" (or anything else) refuses
//   the program, "\x04"         "\x04" (taken), the program's output, "\x04", the error text,
//                               "\x04", ">"; a board that stops reading early sends its "\x04"
//                               first and waits for the host's
//   Ctrl-C while pasting        ends the paste; the same framing follows with a KeyboardInterrupt
//   Ctrl-B                      "\r\n", the banner, "Type ...", ">>> " (the friendly prompt)
//
// The object keeps the board's side of that dialogue: Input takes every received byte, removes the
// framing the terminal must not show and moves the state on; the serial worker asks it whether a
// prompt chunk may go now and hands it programs to paste. Whether the board takes raw-paste is
// learnt once per connection, at the first program, and traced.
// Threading: Input runs on the port's reader thread; Paste and Gate on the serial worker; Abort,
// Reset, Disable and the getters on any thread. FMutex guards every field; FChanged wakes the
// worker whenever Input or Abort changes something it waits for.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace board {

class TRawRepl {
 public:
  // What is known of the board on this connection.
  enum class TMode { Unknown, RawPaste, Prompt };
  enum class TState {
    Friendly,   // the friendly prompt or a program started from it: bytes pass unchanged
    Entering,   // Ctrl-A sent, waiting for the raw REPL's header and ">"
    Idle,       // at the raw REPL's ">"
    Requested,  // raw-paste asked for, waiting for the answer
    Pasting,    // sending the program within the granted window
    Ending,     // "\x04" or Ctrl-C sent, waiting for the board's "\x04"
    Output,     // the program runs; its output passes
    Error,      // the error text passes
    Closing,    // waiting for the raw REPL's ">"
    Leaving,    // Ctrl-B sent; the banner is dropped up to the friendly prompt
    Late,       // Ctrl-A went unanswered: bytes pass, but a late raw REPL header is taken out
    Draining,   // the raw REPL answered late: everything is dropped until the board is quiet
  };
  // NoAnswer: a busy board did not answer Ctrl-A; it has been sent a Ctrl-C, and a late answer is
  // taken care of (see Settle); the program did not run.
  enum class TPasteResult { Sent, Fallback, Aborted, NoAnswer };
  // What the worker does with a prompt chunk now.
  enum class TGate { Send, Drop, Wait };
  using TWrite = std::function<void(const std::string& ABytes)>;

  static constexpr const char* kHeader = "raw REPL; CTRL-B to exit\r\n";

  // ATimeout bounds each wait for an answer of the board.
  explicit TRawRepl(std::chrono::milliseconds ATimeout = std::chrono::milliseconds(2000)) : FTimeout(ATimeout) {}

  // Removes the framing from received bytes, in place. True when the board has moved on (a
  // program's end, a prompt), so that the worker may take its next step at once rather than at its
  // next tick.
  bool Input(std::string& ABytes);

  // Hands AProgram to the board through raw-paste, entering the raw REPL first when needed.
  // Fallback: the board does not take raw-paste (it is back at its friendly prompt, or was never
  // away from it), so the program must be typed. Aborted: Abort, or the board restarted, ended it.
  // AStopFirst: a Ctrl-C goes ahead of the Ctrl-A (see MayStopAndPaste).
  TPasteResult Paste(const std::string& AProgram, const TWrite& AWrite, bool AStopFirst = false, bool ATakesInput = true);
  // Whether a Ctrl-C may go in one write with what starts a paste: the board takes raw-paste and
  // idles at its friendly prompt, where Ctrl-C only prints a fresh prompt.
  bool MayStopAndPaste();
  // Whether a program may be pasted now: the board waits at a prompt.
  bool ReadyForProgram();
  // Whether a pasted program has ended and the raw REPL is still to be left.
  bool ProgramDone();
  // Whether a prompt chunk may go now. A board whose pasted program has ended is sent back to its
  // friendly prompt first (also while it still prints the error text, which Ctrl-B then follows):
  // AWriteFirst is set to the Ctrl-B to write, and the chunk waits. A Ctrl-C for a board that runs
  // nothing is dropped. AIsStop: the chunk is the lone Ctrl-C. AForPrompt: the
  // chunk is for the prompt and waits while a pasted program runs.
  TGate Gate(bool AIsStop, bool AForPrompt, std::string& AWriteFirst);

  // Called by the worker at every tick: brings a board whose raw REPL answered late back to its
  // friendly prompt once it is quiet (AWrite gets the Ctrl-C and Ctrl-B to write), and stops
  // watching for a late answer after a while. True when AWrite is to be written.
  bool Settle(std::string& AWrite);
  // Counts the prompts the board has shown (">>> " or the raw REPL's ">"), so that a Stop can tell
  // whether the board answered it.
  uint64_t Prompts() const;
  // The board waits at a prompt now, as far as its last bytes tell.
  bool AtPrompt() const;

  // Ends a paste under way at once (a Stop, or a new program replacing the queued ones).
  void Abort();
  // The port has opened: the board is at its friendly prompt and nothing is known of it.
  void Reset();
  // Programs are always typed at the prompt on this connection.
  void Disable();

  TMode Mode() const;
  TState State() const;
  // The window the board announced; 0 until then.
  int Window() const;

 private:
  using TClock = std::chrono::steady_clock;
  void SetState(TState AState);
  // Removes the raw REPL's header from the held bytes; returns the bytes to show.
  std::string TakeHeader(char AByte);
  void Decide(TMode AMode, const std::string& AReason);
  bool WaitUntil(std::unique_lock<std::mutex>& ALock, const std::function<bool()>& ADone,
                 std::chrono::milliseconds ATimeout);

  const std::chrono::milliseconds FTimeout;
  mutable std::mutex FMutex;
  std::condition_variable FChanged;
  TMode FMode = TMode::Unknown;
  TState FState = TState::Friendly;
  TClock::time_point FSince = TClock::now();  // when FState last changed
  uint64_t FChanges = 0;  // counts the changes of FState
  std::string FHeld;       // bytes that may begin the header, the answer, or the friendly prompt
  bool FHeaderSeen = false;
  bool FRequestFollows = false;  // the raw-paste request went out with the Ctrl-A
  bool FLeaveAfterPrompt = false;  // Ctrl-B went out before the raw REPL's ">"
  bool FRefused = false;   // the answer to the last raw-paste request
  int FWindow = 0;
  int64_t FCredit = 0;     // bytes the board will still take
  uint64_t FAborts = 0;    // counts Abort calls; a paste ends when it changes
  bool FInterrupted = false;  // a Ctrl-C went to the running program
  bool FTakesInput = true;    // the running program may read typed lines (input())
  std::string FLineStart;  // the start of the line being received, to notice a restart's banner
  std::string FTail;       // the last bytes received at the friendly prompt
  uint64_t FPrompts = 0;   // prompts seen (see Prompts)
  TClock::time_point FLastInput = TClock::now();  // when the last bytes arrived
};

}  // namespace board
