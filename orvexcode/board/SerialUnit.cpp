#include "SerialUnit.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>

#include "PastedProgram.h"
#include "SafeSave.h"
#include "foundation/Folders.h"
#include "foundation/TextUtils.h"
#include "foundation/Trace.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/core/Loader.h"

using foundation::Trace;

namespace board {

TSerialUnit::TSerialUnit(TBoardEvents AEvents)
    : FOnPortClosed(std::move(AEvents.PortClosed)),
      FOnStopIgnored(std::move(AEvents.StopIgnored)),
      FOnNotDone(AEvents.NotDone) {
  // A save's end or failure on the board ends its watch here.
  AEvents.Line = [this, line = std::move(AEvents.Line)](const std::string& AText) {
    if (AText.rfind(kUploadEndMarker, 0) == 0 || AText.rfind(kUploadFailedMarker, 0) == 0) {
      std::scoped_lock lock(FCS);
      FSaveUnderway.clear();
    }
    if (line) line(AText);
  };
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
        if (!FIsTerminated.load()) ReportDropped(FSendBuffer, true, true);
        FSendBuffer.clear();
        FStopping = {};
        FRescue = false;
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
  std::string urgent;
  bool reset = false;
  bool hold = false;
  {
    std::scoped_lock lock(FCS);
    if (!FComPort.IsOpen()) return;
    if (FComPort.Gone()) throw ESerialError(FComPort.Port() + " has gone: " + FComPort.GoneReason());
    hold = Escalate(urgent, reset);
    // A tick that stops, rescues or restarts takes nothing from the buffer.
    if (!reset && urgent.empty()) TakeNext(hold, chunk, program, stopFirst);
  }
  // Stopping, rescuing and restarting go ahead of everything queued, and unpaced.
  if (!urgent.empty()) FComPort.Write(urgent);
  if (reset) {
    const bool restarted = FComPort.HardReset();
    std::scoped_lock lock(FCS);
    AfterReset(restarted);
    return;
  }
  if (program) {
    Paste(std::move(*program), stopFirst);
    return;
  }
  // A device that takes data slowly or not at all holds up only this thread: callers queueing
  // chunks need FCS alone.
  if (!chunk.empty()) FComPort.Write(chunk);
}

void TSerialUnit::TakeNext(bool AHold, std::string& AChunk, std::optional<TItem>& AProgram, bool& AStopFirst) {
  if (FSerialLock.IsLocked()) return;
  if (FSendBuffer.empty()) {
    // A board left idle in the raw REPL goes back to its friendly prompt, where the user types.
    if (FRawRepl.ProgramDone()) FRawRepl.Gate(false, false, AChunk);
  } else if (!AHold && FSendBuffer.size() > 1 && FSendBuffer.front().Text == kStopChunk && FSendBuffer[1].IsProgram &&
             FRawRepl.MayStopAndPaste()) {
    // A board idling at its prompt answers the stop with a fresh prompt only, so the Ctrl-C goes
    // with the start of the paste rather than waiting for that answer.
    FSendBuffer.pop_front();
    AProgram = std::move(FSendBuffer.front());
    FSendBuffer.pop_front();
    if (!AProgram->SaveName.empty()) FSaveUnderway = AProgram->SaveName;
    FPasting.store(true);
    AStopFirst = true;
  } else if (FSendBuffer.front().IsProgram) {
    if (AHold || !FRawRepl.ReadyForProgram()) return;
    AProgram = std::move(FSendBuffer.front());
    FSendBuffer.pop_front();
    if (!AProgram->SaveName.empty()) FSaveUnderway = AProgram->SaveName;
    FPasting.store(true);
  } else {
    const TItem& front = FSendBuffer.front();
    switch (FRawRepl.Gate(front.Text == kStopChunk, front.ForPrompt, AChunk)) {
      case TRawRepl::TGate::Wait:
        break;
      case TRawRepl::TGate::Drop:
        FSendBuffer.pop_front();
        break;
      case TRawRepl::TGate::Send:
        AChunk = std::move(FSendBuffer.front().Text);
        FSendBuffer.pop_front();
        // Locked before writing: an answer that comes back while the write is still returning
        // must find the lock set, or it would be lost and the next chunk would wait for the
        // time-out.
        FSerialLock.Lock();
        break;
    }
  }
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
  } else if (result == TRawRepl::TPasteResult::NoAnswer) {
    // The board was busy: the program, and the rest of a save, were not run.
    std::deque<TItem> dropped;
    dropped.push_back(std::move(AProgram));
    while (!FSendBuffer.empty() && FSendBuffer.front().Continues) {
      dropped.push_back(std::move(FSendBuffer.front()));
      FSendBuffer.pop_front();
    }
    FSaveUnderway.clear();
    ReportDropped(dropped, false);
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
  // Programs the student replaces are not failures; a save cut short is.
  ReportDropped(FSendBuffer, FPasting.load(), false, false);
  FSendBuffer.clear();
  StartStopping();
  FSendBuffer.push_back({kStopChunk});
  // A program still being pasted is ended at once, as the rest of a typed one would be dropped.
  FRawRepl.Abort();
  FSimpleThread->WakeUp();
}

void TSerialUnit::Stop() { Interrupt(); }

void TSerialUnit::StartStopping() {
  // A board that waits at its prompt runs nothing: its answer to the Ctrl-C is all there is.
  if (FStopping.Active || (FRawRepl.AtPrompt() && !FPasting.load())) return;
  FStopping.Active = true;
  FStopping.Tries = 1;
  FStopping.Prompts = FRawRepl.Prompts();
  FStopping.Next = TClock::now() + std::chrono::milliseconds(kStopEveryMs);
}

void TSerialUnit::Reboot() {
  std::scoped_lock lock(FCS);
  if (!FComPort.Connected()) return;
  ReportDropped(FSendBuffer, FPasting.load(), false, false);
  FSendBuffer.clear();
  FRawRepl.Abort();
  FStopping = {};
  FResetRequested = true;
  FTypedResetFallback = true;
  FSimpleThread->WakeUp();
}

void TSerialUnit::Rescue() {
  std::scoped_lock lock(FCS);
  StartRescue(TClock::now());
  FSimpleThread->WakeUp();
}

void TSerialUnit::StartRescue(TClock::time_point AFrom) {
  // The board's prompts are counted from AFrom on: one before it (the answer to a Stop typed
  // ahead of machine.reset()) says nothing of the start.
  FRescue = true;
  FRescueArmed = false;
  FRescueNext = AFrom;
  FRescueUntil = AFrom + std::chrono::milliseconds(kRescueMs);
  FHoldUntil = AFrom + std::chrono::milliseconds(kProgramWaitMs);
}

bool TSerialUnit::RestartedRecently() {
  std::scoped_lock lock(FCS);
  return FRestartedAt != TClock::time_point{} && TClock::now() - FRestartedAt < std::chrono::milliseconds(kRescueMs + 2000);
}

void TSerialUnit::StopMain() {
  Reboot();
  RenameMain();
}

void TSerialUnit::RenameMain() {
  std::scoped_lock lock(FCS);
  if (!FComPort.Connected()) return;
  // Runs once the rescue has reached the prompt; tells either way.
  const std::string program =
      "import os\n"
      "try:\n"
      "    os.rename('main.py', 'main.py.off')\n"
      "    print('### System.Main.Off')\n"
      "except OSError:\n"
      "    print('### System.Main.None')\n";
  const TChunks typed = {
      std::string("import os\n\r"),
      std::string("exec(\"try:\\n os.rename('main.py', 'main.py.off')\\n print('### System.Main.Off')\\n"
                  "except OSError:\\n print('### System.Main.None')\")\n\r")};
  TItem item{program, true, typed, false, false, false};
  // A native-USB board vanishes at its reset; the link queues the rename again on the new connection.
  item.Quiet = true;
  std::vector<TItem> programs;
  programs.push_back(std::move(item));
  QueuePrograms(std::move(programs));
}

void TSerialUnit::SetResetControl(const std::string& APath) {
  std::scoped_lock lock(FCS);
  FComPort.SetResetControl(APath);
}

void TSerialUnit::NotDone(const TNotDone& AWhat) {
  if (FOnNotDone) FOnNotDone(AWhat);
}

void TSerialUnit::ReportDropped(const std::deque<TItem>& AItems, bool AWithUnderway, bool APortGone, bool AWithPrograms) {
  std::vector<std::string> saves;
  if (AWithUnderway && !FSaveUnderway.empty()) saves.push_back(FSaveUnderway);
  FSaveUnderway.clear();
  bool program = false;
  for (const auto& item : AItems) {
    if (item.Quiet && APortGone) continue;
    if (!item.SaveName.empty()) {
      if (std::find(saves.begin(), saves.end(), item.SaveName) == saves.end()) saves.push_back(item.SaveName);
    } else if (item.IsProgram) {
      program = true;
    }
  }
  for (const auto& name : saves) NotDone({TNotDone::TKind::SaveFailed, name});
  if (program && AWithPrograms) NotDone({TNotDone::TKind::ProgramNotRun, {}});
}

bool TSerialUnit::Escalate(std::string& AWrite, bool& AReset) {
  const auto now = TClock::now();
  FRawRepl.Settle(AWrite);
  const uint64_t prompts = FRawRepl.Prompts();
  if (FResetRequested) {
    FResetRequested = false;
    AReset = true;
  }
  if (FStopping.Active) {
    if (prompts != FStopping.Prompts) {
      FStopping = {};
    } else if (now >= FStopping.Next) {
      if (FStopping.Tries < kStopTries) {
        AWrite += '\x03';
        ++FStopping.Tries;
        FStopping.Next = now + std::chrono::milliseconds(kStopEveryMs);
      } else {
        Trace("TSerialUnit.Stop - the program ignored every Ctrl-C; restarting the board");
        FStopping = {};
        FTypedResetFallback = false;
        AReset = true;
      }
    }
  }
  if (FRescue && !FRescueArmed && now >= FRescueNext) {
    FRescueArmed = true;
    FRescuePrompts = FHoldPrompts = prompts;
  }
  if (FRescue && FRescueArmed) {
    if (prompts != FRescuePrompts || now > FRescueUntil) {
      FRescue = false;
    } else if (now >= FRescueNext) {
      AWrite += '\x03';
      FRescueNext = now + std::chrono::milliseconds(kRescueEveryMs);
    }
  }
  bool hold = FStopping.Active || FRescue;
  if (!hold && FHoldUntil != TClock::time_point{}) {
    if (prompts != FHoldPrompts) {
      FHoldUntil = {};
    } else if (now < FHoldUntil) {
      hold = true;
    } else {
      // The board never answered: what waited for it is given up, and said so.
      FHoldUntil = {};
      std::deque<TItem> programs;
      for (auto& item : FSendBuffer) {
        if (item.IsProgram) programs.push_back(item);
      }
      std::erase_if(FSendBuffer, [](const TItem& AItem) { return AItem.IsProgram; });
      ReportDropped(programs, false);
    }
  }
  return hold;
}

void TSerialUnit::AfterReset(bool ARestarted) {
  const bool fromStop = !FTypedResetFallback;
  FTypedResetFallback = false;
  const auto now = TClock::now();
  if (ARestarted) {
    FRestartedAt = now;
  } else if (!fromStop) {
    // No reset line: the board is stopped and asked to restart itself.
    FSendBuffer.push_front({std::string("import machine; machine.reset()\n\r"), false, {}, false, true});
    FSendBuffer.push_front({kStopChunk});
    FRestartedAt = now;
  }
  if (fromStop && FOnStopIgnored) FOnStopIgnored(ARestarted);
  if (ARestarted || !fromStop) {
    // The start is watched: Ctrl-C during its first seconds, programs held until its prompt. A
    // typed machine.reset() waits behind the Stop's answer first.
    StartRescue(now + std::chrono::milliseconds(ARestarted ? 200 : 1000));
  } else {
    // Nothing more can be done: the programs that waited for the Stop are given up.
    std::deque<TItem> programs;
    for (auto& item : FSendBuffer) {
      if (item.IsProgram) programs.push_back(item);
    }
    std::erase_if(FSendBuffer, [](const TItem& AItem) { return AItem.IsProgram; });
    ReportDropped(programs, false);
  }
}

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
    programs.push_back(
        {std::move(program), true, first ? SaveToFileChunks(AFilename, AText) : TChunks{}, !first, false, false, AFilename});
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
