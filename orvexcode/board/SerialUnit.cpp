#include "SerialUnit.h"

#include <exception>
#include <iterator>
#include <optional>

#include "PastedProgram.h"
#include "foundation/Folders.h"
#include "foundation/TextUtils.h"
#include "foundation/Trace.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/core/Loader.h"

using foundation::Trace;

namespace board {

TSerialUnit::TSerialUnit(TBoardEvents AEvents) : FOnPortClosed(std::move(AEvents.PortClosed)) {
  FComPort.OnAfterOpen = std::move(AEvents.PortOpened);
  FSerialLineParser.Events = std::move(AEvents);
  FSerialLineParser.OnWriteLn = [this](const std::string& AText) { WriteLnAtPrompt(AText); };
  FComPort.OnReceive = [this](const std::string& ABytes) { OnReceive(ABytes); };
  // The pacing lock sees the board's answer on the reader thread, so that the next chunk leaves
  // at once even while the main thread is busy. The characters it looks for are ASCII, which
  // never occur inside a UTF-8 sequence, so it needs no decoding.
  // The raw REPL's framing is taken out here, before anything else sees the bytes, as it is part
  // of the dialogue with the board and never text for the terminal.
  // The worker is woken once the pacing lock has seen the bytes too, so that a prompt among them
  // cannot release a lock set for a chunk written after them.
  FComPort.OnArrival = [this](std::string& ABytes) {
    const bool movedOn = FRawRepl.Input(ABytes);
    FSerialLock.Input(ABytes);
    if (movedOn) FSimpleThread->WakeUp();
  };
  FComPort.OnGone = [this](const std::string&) {
    FRawRepl.Abort();
    FSimpleThread->WakeUp();
  };
  FSerialLock.OnRelease = [this] { FSimpleThread->WakeUp(); };
  FSimpleThread = std::make_unique<foundation::TSimpleThread>(
      "TSerial", [this](foundation::TSimpleThread& AThread) { Execute(AThread); });
}

TSerialUnit::~TSerialUnit() {
  if (!FIsTerminated.load()) Close();
}

void TSerialUnit::Open() {
  // A write still going to an earlier opening gives up, so that FWriteCS is free soon.
  if (FComPort.IsOpen()) FComPort.Abort();
  {
    std::scoped_lock writing(FWriteCS);
    std::scoped_lock lock(FCS);
    FSendBuffer.clear();
    FDecoder.Clear();
    FRawRepl.Reset();
    FComPort.Open();
  }
  // The parser calls into the link (a restart request) while it holds its own lock, so its lock is
  // never taken inside FCS.
  FSerialLineParser.Clear();
}

void TSerialUnit::Shutdown() {
  FIsTerminated.store(true);
  // A write blocked on a device that takes no data gives up, and so does a paste waiting for the
  // board, so that FWriteCS is released.
  FComPort.Abort();
  FRawRepl.Abort();
  std::scoped_lock writing(FWriteCS);
  std::scoped_lock lock(FCS);
  FComPort.Close();
  FComPort.OnAfterOpen = nullptr;
  FComPort.OnReceive = nullptr;
  FComPort.OnArrival = nullptr;
  FComPort.OnGone = nullptr;
  FSendBuffer.clear();
}

void TSerialUnit::Close() {
  Shutdown();
  FSimpleThread->TerminateAndWait();
}

void TSerialUnit::Terminate() {
  Shutdown();
  std::scoped_lock lock(FCS);
  FSimpleThread->TerminateNow();
}

void TSerialUnit::Execute(foundation::TSimpleThread& AThread) {
  while (!AThread.Terminated()) {
    try {
      SendNext();
    } catch (const std::exception& error) {
      Trace("TSerialUnit.on_FSimpleThread_Execute - " + std::string(error.what()));
      {
        std::scoped_lock writing(FWriteCS);
        std::scoped_lock lock(FCS);
        FSendBuffer.clear();
        // A vanished device is closed here, so that it is reported once.
        if (FComPort.Gone()) FComPort.Close();
      }
      if (!FIsTerminated.load() && FOnPortClosed) FOnPortClosed();
    }
    AThread.Sleep(10);
  }
}

void TSerialUnit::SendNext() {
  std::scoped_lock writing(FWriteCS);
  std::string chunk;
  std::optional<TItem> program;
  bool stopFirst = false;
  {
    std::scoped_lock lock(FCS);
    if (!FComPort.IsOpen()) return;
    if (FComPort.Gone()) throw ESerialError(FComPort.Port() + " has gone: " + FComPort.GoneReason());
    if (FSerialLock.IsLocked()) return;
    if (FSendBuffer.empty()) {
      // A board left idle in the raw REPL goes back to its friendly prompt, where the user types.
      if (FRawRepl.ProgramDone()) FRawRepl.Gate(false, false, chunk);
    } else if (FSendBuffer.size() > 1 && FSendBuffer.front().Text == kStopChunk && FSendBuffer[1].IsProgram &&
               FRawRepl.MayStopAndPaste()) {
      // A board idling at its prompt answers the stop with a fresh prompt only, so the Ctrl-C goes
      // with the start of the paste rather than waiting for that answer.
      FSendBuffer.pop_front();
      program = std::move(FSendBuffer.front());
      FSendBuffer.pop_front();
      FPasting.store(true);
      stopFirst = true;
    } else if (FSendBuffer.front().IsProgram) {
      if (!FRawRepl.ReadyForProgram()) return;
      program = std::move(FSendBuffer.front());
      FSendBuffer.pop_front();
      FPasting.store(true);
    } else {
      const TItem& front = FSendBuffer.front();
      switch (FRawRepl.Gate(front.Text == kStopChunk, front.ForPrompt, chunk)) {
        case TRawRepl::TGate::Wait:
          break;
        case TRawRepl::TGate::Drop:
          FSendBuffer.pop_front();
          break;
        case TRawRepl::TGate::Send:
          chunk = std::move(FSendBuffer.front().Text);
          FSendBuffer.pop_front();
          // Locked before writing: an answer that comes back while the write is still returning
          // must find the lock set, or it would be lost and the next chunk would wait for the
          // time-out.
          FSerialLock.Lock();
          break;
      }
    }
  }
  if (program) {
    Paste(std::move(*program), stopFirst);
    return;
  }
  // A device that takes data slowly or not at all holds up only this thread: callers queueing
  // chunks need FCS alone.
  if (!chunk.empty()) FComPort.Write(chunk);
}

void TSerialUnit::Paste(TItem AProgram, bool AStopFirst) {
  struct TDone {
    std::atomic<bool>& Flag;
    ~TDone() { Flag.store(false); }
  } done{FPasting};
  const TRawRepl::TPasteResult result = FRawRepl.Paste(AProgram.Text, [this](const std::string& ABytes) { FComPort.Write(ABytes); }, AStopFirst,
                                                            AProgram.TakesInput);
  std::scoped_lock lock(FCS);
  if (result == TRawRepl::TPasteResult::Fallback) {
    // Typed at the prompt instead, in the program's place; the pieces that would have followed it
    // are in the typed chunks already.
    while (!FSendBuffer.empty() && FSendBuffer.front().Continues) FSendBuffer.pop_front();
    std::vector<TItem> typed;
    for (auto& chunk : AProgram.PromptInput) typed.push_back({std::move(chunk)});
    FSendBuffer.insert(FSendBuffer.begin(), std::make_move_iterator(typed.begin()), std::make_move_iterator(typed.end()));
  } else if (result == TRawRepl::TPasteResult::Aborted) {
    // The paste's own Ctrl-C has stopped the board already.
    if (!FSendBuffer.empty() && !FSendBuffer.front().IsProgram && FSendBuffer.front().Text == kStopChunk) FSendBuffer.pop_front();
  }
}

void TSerialUnit::OnReceive(const std::string& ABytes) {
  std::string text = FDecoder.Feed(ABytes);
  if (text.empty()) return;
  std::erase(text, '\n');
  FSerialLineParser.Execute(text);
}

void TSerialUnit::Queue(const TChunks& AChunks, bool AClearFirst, bool AForPrompt) {
  std::scoped_lock lock(FCS);
  if (AClearFirst) FSendBuffer.clear();
  for (const auto& chunk : AChunks) FSendBuffer.push_back({chunk, false, {}, false, AForPrompt});
  // The first chunk need not wait for the worker's next tick.
  FSimpleThread->WakeUp();
}

void TSerialUnit::QueuePrograms(std::vector<TItem> APrograms) {
  std::scoped_lock lock(FCS);
  for (auto& program : APrograms) FSendBuffer.push_back(std::move(program));
  FSimpleThread->WakeUp();
}

void TSerialUnit::Interrupt() {
  std::scoped_lock lock(FCS);
  FSendBuffer.clear();
  FSendBuffer.push_back({kStopChunk});
  // A program still being pasted is ended at once, as the rest of a typed one would be dropped.
  FRawRepl.Abort();
  FSimpleThread->WakeUp();
}

void TSerialUnit::Stop() { Interrupt(); }

void TSerialUnit::Write(const std::string& AText) {
  std::scoped_lock lock(FCS);
  if (FComPort.Connected()) Queue({AText}, false);
}

void TSerialUnit::WriteLn(const std::string& AText) {
  std::scoped_lock lock(FCS);
  if (!FComPort.Connected()) return;
  const TCommandInput input = WriteLnInput(AText);
  Queue(input.Chunks, input.ClearBuffer);
}

void TSerialUnit::WriteLnAtPrompt(const std::string& AText) {
  std::scoped_lock lock(FCS);
  if (!FComPort.Connected()) return;
  const TCommandInput input = WriteLnInput(AText);
  Queue(input.Chunks, input.ClearBuffer, true);
}

void TSerialUnit::RunCode(const std::string& AText, bool ANeedStop) {
  std::scoped_lock lock(FCS);
  if (!FComPort.Connected()) return;
  if (ANeedStop) Interrupt();
  std::vector<TItem> programs;
  programs.push_back({PreparedText(AText), true, RunCodeChunks(AText)});
  QueuePrograms(std::move(programs));
}

void TSerialUnit::SaveToFile(const std::string& AFilename, const std::string& AText, bool ANeedStop) {
  std::scoped_lock lock(FCS);
  if (!FComPort.Connected()) return;
  if (ANeedStop) Interrupt();
  std::vector<TItem> programs;
  for (auto& program : SaveToFilePrograms(AFilename, AText)) {
    const bool first = programs.empty();
    programs.push_back({std::move(program), true, first ? SaveToFileChunks(AFilename, AText) : TChunks{}, !first, false, false});
  }
  QueuePrograms(std::move(programs));
}

void TSerialUnit::RunProgram(const std::string& AProgram, const TChunks& APromptInput) {
  std::scoped_lock lock(FCS);
  if (!FComPort.Connected()) return;
  std::vector<TItem> programs;
  programs.push_back({AProgram, true, APromptInput});
  QueuePrograms(std::move(programs));
}

void TSerialUnit::UploadFile(const std::string& AFilename, bool ANeedStop) { UploadFile(AFilename, AFilename, ANeedStop); }

void TSerialUnit::UploadFile(const std::string& AFilename, const std::string& AAs, bool ANeedStop) {
  if (!Connected()) return;
  // The name comes from a page: it names a file of the board library, never one elsewhere.
  if (foundation::LeavesFolder(AFilename)) {
    Trace("TSerialUnit.UploadFile - refused a name outside the board library: " + AFilename);
    return;
  }
  const std::string text = core::LoadText(core::BoardLibraryRoot() + AFilename);
  if (!foundation::Trim(text).empty()) SaveToFile(AAs, text, ANeedStop);
}

bool TSerialUnit::Connected() const { return FComPort.Connected(); }

std::string TSerialUnit::Port() {
  std::scoped_lock lock(FCS);
  return FComPort.Port();
}

void TSerialUnit::SetPort(const std::string& APort) {
  std::scoped_lock lock(FCS);
  FComPort.SetPort(APort);
}

std::vector<std::string> TSerialUnit::PortList() {
  std::scoped_lock lock(FCS);
  FPortList.clear();
  for (const auto& name : TSerialPort::PortNames()) {
    const std::string trimmed = foundation::Trim(name.substr(0, name.find('\0')));
    if (!trimmed.empty()) FPortList.push_back(trimmed);
  }
  return FPortList;
}

size_t TSerialUnit::Pending() {
  std::scoped_lock lock(FCS);
  return FSendBuffer.size() + (FPasting.load() ? 1 : 0);
}

}  // namespace board
