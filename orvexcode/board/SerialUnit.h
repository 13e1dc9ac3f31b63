#pragma once

// One connection to the board: the port, a send buffer of chunks that the worker "TSerial" writes
// one at a time, each paced by the board's echo (TSerialLock), and the receive path that decodes
// the board's UTF-8 output and hands it to the output parser. Programs and files are queued whole:
// when the board takes raw-paste (TRawRepl, learnt at the first one) the worker pastes them at the
// line's rate; otherwise they are typed at the prompt as their chunks.
// Threading: created, opened and closed on the main thread, where the receive path also runs;
// callers on any thread may queue chunks and ask Connected; the worker writes them; the pacing lock
// hears the board on the port's reader thread, and so does the raw REPL dialogue (which has its own
// lock, taken last). FCS guards the send buffer and the port but is not held while a chunk is
// written or a program pasted, so that queueing never waits for the device; FWriteCS keeps the port
// from being opened or closed under that write. Locks are taken in one order: the parser's,
// FWriteCS, FCS. The reports go to the events given at creation (see TBoardEvents for their threads).

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BoardEvents.h"
#include "PromptInput.h"
#include "RawRepl.h"
#include "SerialLineParser.h"
#include "SerialLock.h"
#include "SerialPort.h"
#include "Utf8Decoder.h"
#include "foundation/SimpleThread.h"

namespace board {

class TSerialUnit {
 public:
  explicit TSerialUnit(TBoardEvents AEvents = {});
  ~TSerialUnit();
  TSerialUnit(const TSerialUnit&) = delete;
  TSerialUnit& operator=(const TSerialUnit&) = delete;

  // Raises ESerialError when the port cannot be opened.
  void Open();
  // Stops the worker and waits for it; the connection is never used again.
  void Close();
  // At program end: as Close, but the worker is told to stop and not waited for.
  void Terminate();

  // Stops the running program: Ctrl-C, repeated until the board shows a prompt (kStopTries over
  // about a second); a program that ignores them all gets the board restarted (HardReset) and
  // StopIgnored is reported. Programs queued meanwhile wait for the prompt.
  void Stop();
  // Restarts the board (the reset line where there is one, else machine.reset() typed after a
  // Stop) and sends Ctrl-C for the first seconds of its start, until a prompt shows, so that a
  // main.py that never lets go is stopped before it takes hold.
  void Reboot();
  // Reboot, then RenameMain.
  void StopMain();
  // Renames main.py to main.py.off once a prompt is reached (MainStopped tells).
  void RenameMain();
  // Ctrl-C every kRescueEveryMs until a prompt shows, for at most kRescueMs (a board starting).
  void Rescue();
  // The board was restarted by this link within the last few seconds.
  bool RestartedRecently();
  void SetResetControl(const std::string& APath);
  void Write(const std::string& AText);
  void WriteLn(const std::string& AText);
  // As WriteLn, for the board's prompt rather than a running program's input: while a pasted
  // program runs it waits for the program's end (the board's own restart request).
  void WriteLnAtPrompt(const std::string& AText);
  void RunCode(const std::string& AText, bool ANeedStop);
  void SaveToFile(const std::string& AFilename, const std::string& AText, bool ANeedStop);
  void UploadFile(const std::string& AFilename, bool ANeedStop);
  void UploadFile(const std::string& AFilename, const std::string& AAs, bool ANeedStop);
  // Runs AProgram as it is (the library's update program); APromptInput types it at the prompt.
  void RunProgram(const std::string& AProgram, const TChunks& APromptInput);
  // Programs are typed at the prompt on this connection, whatever the board offers.
  void DisableRawPaste() { FRawRepl.Disable(); }
  const TRawRepl& RawRepl() const { return FRawRepl; }

  static constexpr int kStopTries = 4;
  static constexpr int kStopEveryMs = 250;
  static constexpr int kRescueMs = 2500;
  static constexpr int kRescueEveryMs = 100;
  // The longest a queued program waits for the board to answer a Stop or to start again.
  static constexpr int kProgramWaitMs = 6000;

  bool IsTerminated() const { return FIsTerminated.load(); }
  bool Connected() const;
  std::string Port();
  void SetPort(const std::string& APort);
  std::vector<std::string> PortList();
  TSerialLineParser& Parser() { return FSerialLineParser; }
  // The number of chunks and programs waiting to be written.
  size_t Pending();

 private:
  // One entry of the send buffer: a chunk, or a program with the chunks that type it.
  struct TItem {
    std::string Text;
    bool IsProgram = false;
    TChunks PromptInput;
    bool Continues = false;  // a further piece of the program before it (a large file)
    bool ForPrompt = false;  // a chunk that must not go to a running program
    bool TakesInput = true;  // a program that may read typed lines (input())
    std::string SaveName;    // the file a piece of a save writes
    bool Quiet = false;      // not reported when the port vanishes (the link queues it again on reconnecting)
  };
  using TClock = std::chrono::steady_clock;
  // A Stop under way: Ctrl-C repeated until the board shows a prompt.
  struct TStopping {
    bool Active = false;
    int Tries = 0;
    uint64_t Prompts = 0;  // the raw REPL's prompt count when it began
    TClock::time_point Next;
  };
  // Reports every program and save dropped from AItems (and the save under way), as not done;
  // APortGone: the port vanished, and a Quiet item is queued again on the next connection.
  // AWithPrograms: dropped programs are reported too (not when the student replaced them).
  void ReportDropped(const std::deque<TItem>& AItems, bool AWithUnderway, bool APortGone = false, bool AWithPrograms = true);
  void StartRescue(TClock::time_point AFrom);
  void NotDone(const TNotDone& AWhat);
  void StartStopping();
  // The worker's part of stopping, rescuing and restarting; adds what is to be written to AWrite.
  // True when queued programs must wait.
  bool Escalate(std::string& AWrite, bool& AReset);
  // After the worker's reset attempt (ARestarted: a line or control took it).
  void AfterReset(bool ARestarted);
  void Queue(const TChunks& AChunks, bool AClearFirst, bool AForPrompt = false);
  void QueuePrograms(std::vector<TItem> APrograms);
  void Interrupt();
  void SendNext();
  // Under FCS: the next chunk to write or program to paste, if any may go now.
  void TakeNext(bool AHold, std::string& AChunk, std::optional<TItem>& AProgram, bool& AStopFirst);
  void Paste(TItem AProgram, bool AStopFirst);
  void Execute(foundation::TSimpleThread& AThread);
  void OnReceive(const std::string& ABytes);
  void Shutdown();

  std::mutex FWriteCS;  // held while a chunk is written or a program pasted, and while the port is opened or closed
  std::recursive_mutex FCS;  // guards FSendBuffer, FComPort and FPortList
  TSerialLock FSerialLock{500};
  TSerialPort FComPort;
  std::deque<TItem> FSendBuffer;
  TRawRepl FRawRepl;
  std::atomic<bool> FPasting{false};  // the worker is pasting a program taken from FSendBuffer
  std::vector<std::string> FPortList;
  TSerialLineParser FSerialLineParser;
  TUtf8Decoder FDecoder;  // main thread only, like the parser's input
  std::atomic<bool> FIsTerminated{false};
  std::function<void()> FOnPortClosed;
  std::function<void(bool ARestarted)> FOnStopIgnored;
  std::function<void(const TNotDone& AWhat)> FOnNotDone;
  // Guarded by FCS:
  TStopping FStopping;
  bool FResetRequested = false;
  bool FTypedResetFallback = false;  // the reset request came from Reboot: type machine.reset() where no line exists
  bool FRescue = false;
  bool FRescueArmed = false;  // the rescue's prompt count has been taken
  uint64_t FRescuePrompts = 0;
  TClock::time_point FRescueUntil, FRescueNext;
  TClock::time_point FHoldUntil;  // programs wait for a prompt until then (after a restart)
  uint64_t FHoldPrompts = 0;
  TClock::time_point FRestartedAt;  // the last reset this link made
  std::string FSaveUnderway;  // the file whose save the board is writing now
  // Last, so that the worker starts once everything it touches exists.
  std::unique_ptr<foundation::TSimpleThread> FSimpleThread;
};

}  // namespace board
