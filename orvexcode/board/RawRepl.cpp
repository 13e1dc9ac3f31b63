#include "RawRepl.h"

#include <algorithm>
#include <cstring>

#include "foundation/Trace.h"

using foundation::Format;
using foundation::Trace;

namespace board {

namespace {

constexpr char kCtrlA = '\x01';
constexpr char kCtrlB = '\x02';
constexpr char kCtrlC = '\x03';
constexpr char kCtrlD = '\x04';
constexpr const char* kPasteRequest = "\x05" "A\x01";
constexpr const char* kFriendlyPrompt = ">>> ";
// What the friendly prompt's banner begins with; seen in the raw REPL, the board has restarted.
constexpr const char* kBanner = "MicroPython v";
// The banner and its help line come before the friendly prompt; more than this is not a banner.
constexpr size_t kMaxLeaving = 4096;
// How long a late answer to Ctrl-A is watched for, and how quiet the board must be before a late
// raw REPL is left.
constexpr auto kLateWatch = std::chrono::seconds(5);
constexpr auto kQuiet = std::chrono::milliseconds(150);

// The length of the longest end of AText that begins APattern.
size_t PartialMatch(const std::string& AText, const char* APattern) {
  const size_t length = std::strlen(APattern);
  for (size_t size = std::min(AText.size(), length - 1); size > 0; --size) {
    if (AText.compare(AText.size() - size, size, APattern, size) == 0) return size;
  }
  return 0;
}

}  // namespace

void TRawRepl::SetState(TState AState) {
  ++FChanges;
  FState = AState;
  FSince = TClock::now();
  FHeld.clear();
  FChanged.notify_all();
}

void TRawRepl::Decide(TMode AMode, const std::string& AReason) {
  if (FMode != TMode::Unknown) return;
  FMode = AMode;
  Trace("TRawRepl.Paste - " + AReason);
}

bool TRawRepl::WaitUntil(std::unique_lock<std::mutex>& ALock, const std::function<bool()>& ADone,
                         std::chrono::milliseconds ATimeout) {
  return FChanged.wait_for(ALock, ATimeout, ADone);
}

std::string TRawRepl::TakeHeader(char AByte) {
  FHeld += AByte;
  if (FHeld.ends_with(kHeader)) {
    FHeld.clear();
    FHeaderSeen = true;
    return {};
  }
  const size_t keep = PartialMatch(FHeld, kHeader);
  std::string shown = FHeld.substr(0, FHeld.size() - keep);
  FHeld.erase(0, FHeld.size() - keep);
  return shown;
}

bool TRawRepl::Input(std::string& ABytes) {
  std::scoped_lock lock(FMutex);
  FLastInput = TClock::now();
  if (FState == TState::Friendly || FState == TState::Late) {
    FTail += ABytes;
    if (FTail.size() > std::strlen(kFriendlyPrompt)) FTail.erase(0, FTail.size() - std::strlen(kFriendlyPrompt));
    if (FTail == kFriendlyPrompt && !ABytes.empty()) ++FPrompts;
    if (FState == TState::Friendly) return false;
  }
  const uint64_t changes = FChanges;
  std::string shown;
  for (const char c : ABytes) {
    // A restarted board greets at its friendly prompt, whatever the raw REPL was doing.
    if (c == '\r' || c == '\n') {
      FLineStart.clear();
    } else if (FLineStart.size() < std::strlen(kBanner)) {
      FLineStart += c;
      if (FLineStart == kBanner && FState != TState::Leaving) {
        shown += FHeld;
        SetState(TState::Friendly);
        shown += c;
        continue;
      }
    }
    switch (FState) {
      case TState::Friendly:
        shown += c;
        break;
      case TState::Entering:
      case TState::Closing:
        // The header comes after Ctrl-A, and again after a soft reset inside the raw REPL.
        if (c == '>' && FHeld.empty() && (FHeaderSeen || FState == TState::Closing)) {
          FInterrupted = false;
          const TState next = FRequestFollows ? TState::Requested : FLeaveAfterPrompt ? TState::Leaving : TState::Idle;
          FRequestFollows = false;
          FLeaveAfterPrompt = false;
          ++FPrompts;
          SetState(next);
        } else {
          shown += TakeHeader(c);
        }
        break;
      case TState::Idle:
        shown += TakeHeader(c);
        break;
      case TState::Late:
        // The header of a raw REPL entered late, and whatever follows it, never reach the terminal.
        if (FHeaderSeen) {
          SetState(TState::Draining);
        } else {
          shown += TakeHeader(c);
        }
        break;
      case TState::Draining:
        break;
      case TState::Requested:
        FHeld += c;
        if (FHeld[0] != 'R' || (FHeld.size() >= 2 && FHeld[1] != '\x01')) {
          // "R\x00", or a board that knows no raw-paste and took the request's Ctrl-A as a
          // new start of the raw REPL: either way it is in the raw REPL and is sent back.
          FRefused = true;
          SetState(TState::Leaving);
        } else if (FHeld.size() == 4) {
          FWindow = static_cast<unsigned char>(FHeld[2]) | static_cast<unsigned char>(FHeld[3]) << 8;
          FRefused = FWindow == 0;
          FCredit = FWindow;
          SetState(FRefused ? TState::Leaving : TState::Pasting);
        }
        break;
      case TState::Pasting:
        if (c == '\x01') {
          FCredit += FWindow;
          FChanged.notify_all();
        } else if (c == kCtrlD) {
          // The board stopped reading early (a syntax error): it waits for the host's end.
          SetState(TState::Output);
        } else {
          shown += c;
        }
        break;
      case TState::Ending:
        // A grant may still come between the host's end and the board's answer.
        if (c == kCtrlD) {
          SetState(TState::Output);
        } else if (c != '\x01') {
          shown += c;
        }
        break;
      case TState::Output:
        if (c == kCtrlD) {
          SetState(TState::Error);
        } else {
          shown += c;
        }
        break;
      case TState::Error:
        if (c == kCtrlD) {
          SetState(TState::Closing);
        } else {
          shown += c;
        }
        break;
      case TState::Leaving:
        FHeld += c;
        if (FHeld.ends_with(kFriendlyPrompt)) {
          shown += kFriendlyPrompt;
          SetState(TState::Friendly);
          FTail = kFriendlyPrompt;
          ++FPrompts;
        } else if (FHeld.size() > kMaxLeaving) {
          shown += FHeld;
          SetState(TState::Friendly);
        }
        break;
    }
  }
  ABytes = std::move(shown);
  return FChanges != changes;
}

TRawRepl::TPasteResult TRawRepl::Paste(const std::string& AProgram, const TWrite& AWrite, bool AStopFirst, bool ATakesInput) {
  std::unique_lock lock(FMutex);
  FTakesInput = ATakesInput;
  const uint64_t aborts = FAborts;
  auto aborted = [&] { return FAborts != aborts; };
  auto write = [&](const std::string& ABytes) {
    lock.unlock();
    AWrite(ABytes);
    lock.lock();
  };
  if (FMode == TMode::Prompt) return TPasteResult::Fallback;
  FRefused = false;
  if (FState == TState::Friendly || FState == TState::Late) {
    FHeaderSeen = false;
    FLineStart.clear();
    // A board known to take raw-paste gets the request with the Ctrl-A: its raw REPL reads it from
    // the input buffer, which saves waiting for the header.
    FRequestFollows = FMode == TMode::RawPaste;
    // Whether the board answered at its prompt before this: a silent board was busy.
    const bool atPrompt = FTail == kFriendlyPrompt || AStopFirst;
    SetState(TState::Entering);
    FTail.clear();
    std::string start = AStopFirst ? std::string(1, kCtrlC) : std::string();
    start += kCtrlA;
    if (FRequestFollows) start += kPasteRequest;
    write(start);
    if (!WaitUntil(lock, [&] { return FState != TState::Entering || aborted(); }, FTimeout)) {
      // The Ctrl-A may still be waiting in a busy board's input, to be answered later: the answer
      // is watched for, so that its framing never reaches the terminal.
      SetState(TState::Late);
      FHeaderSeen = false;
      if (FRequestFollows || !atPrompt) {
        // A Ctrl-C ends the paste mode that the request's Ctrl-E starts at the friendly prompt, and
        // a busy program.
        FRequestFollows = false;
        write(std::string(1, kCtrlC));
      }
      if (!atPrompt) {
        Trace("TRawRepl.Paste - the busy board did not answer Ctrl-A; the program was not run");
        return TPasteResult::NoAnswer;
      }
      Decide(TMode::Prompt, "the board did not answer Ctrl-A; programs are typed at the prompt");
      return TPasteResult::Fallback;
    }
    if (aborted()) return TPasteResult::Aborted;
  }
  if (FState == TState::Idle) {
    SetState(TState::Requested);
    write(kPasteRequest);
  }
  if (FState != TState::Requested && FState != TState::Pasting && FState != TState::Leaving) return TPasteResult::Aborted;
  if (!WaitUntil(lock, [&] { return FState != TState::Requested; }, FTimeout)) {
    FRefused = true;
    SetState(TState::Leaving);
  }
  if (FRefused) {
    Decide(TMode::Prompt, "the board refused raw-paste; programs are typed at the prompt");
    if (FState == TState::Leaving) write(std::string(1, kCtrlB));
    return aborted() ? TPasteResult::Aborted : TPasteResult::Fallback;
  }
  if (FState != TState::Pasting) return TPasteResult::Aborted;
  Decide(TMode::RawPaste, Format("the board takes raw-paste with a window of %d bytes", FWindow));
  for (size_t sent = 0; sent < AProgram.size();) {
    const bool granted = WaitUntil(lock, [&] { return FCredit > 0 || FState != TState::Pasting || aborted(); }, FTimeout);
    if (FState == TState::Output) {
      // The board stopped reading (a syntax error it reports after the host's end).
      write(std::string(1, kCtrlD));
      return TPasteResult::Sent;
    }
    if (FState != TState::Pasting) return TPasteResult::Aborted;
    if (aborted() || !granted) {
      // A board that grants nothing more is given up like a stopped program.
      SetState(TState::Ending);
      write(std::string(1, kCtrlC));
      return TPasteResult::Aborted;
    }
    const size_t size = std::min<size_t>(static_cast<size_t>(FCredit), AProgram.size() - sent);
    FCredit -= static_cast<int64_t>(size);
    const std::string piece = AProgram.substr(sent, size);
    sent += size;
    write(piece);
  }
  if (FState == TState::Pasting) {
    SetState(TState::Ending);
    write(std::string(1, kCtrlD));
  } else if (FState == TState::Output) {
    write(std::string(1, kCtrlD));
  }
  return TPasteResult::Sent;
}

bool TRawRepl::MayStopAndPaste() {
  std::scoped_lock lock(FMutex);
  return FMode == TMode::RawPaste && FState == TState::Friendly && FTail == kFriendlyPrompt;
}

bool TRawRepl::ProgramDone() {
  std::scoped_lock lock(FMutex);
  return (FState == TState::Idle || FState == TState::Error || FState == TState::Closing) && !FLeaveAfterPrompt;
}

bool TRawRepl::ReadyForProgram() {
  std::scoped_lock lock(FMutex);
  return FState == TState::Friendly || FState == TState::Idle || (FMode == TMode::Prompt && FState != TState::Draining);
}

bool TRawRepl::Settle(std::string& AWrite) {
  std::scoped_lock lock(FMutex);
  const auto now = TClock::now();
  if (FState == TState::Late && now - FSince > kLateWatch) {
    SetState(TState::Friendly);
  } else if (FState == TState::Draining && now - FLastInput > kQuiet) {
    // Ctrl-C ends a raw-paste the late Ctrl-A's request may have started; Ctrl-B leaves the raw
    // REPL, whose banner Leaving drops up to the friendly prompt.
    Trace("TRawRepl.Settle - the board answered Ctrl-A late; it is sent back to its friendly prompt");
    AWrite = std::string(1, kCtrlC) + kCtrlB;
    SetState(TState::Leaving);
    return true;
  }
  return false;
}

uint64_t TRawRepl::Prompts() const {
  std::scoped_lock lock(FMutex);
  return FPrompts;
}

bool TRawRepl::AtPrompt() const {
  std::scoped_lock lock(FMutex);
  return FState == TState::Idle || ((FState == TState::Friendly || FState == TState::Late) && FTail == kFriendlyPrompt);
}

TRawRepl::TGate TRawRepl::Gate(bool AIsStop, bool AForPrompt, std::string& AWriteFirst) {
  std::scoped_lock lock(FMutex);
  switch (FState) {
    case TState::Friendly:
    case TState::Late:
      return TGate::Send;
    case TState::Draining:
      return TGate::Wait;
    case TState::Error:
    case TState::Closing:
      // The program has ended: Ctrl-B goes now, and the raw REPL reads it once it has printed the
      // error text and its prompt, which saves waiting for them.
      if (AIsStop) return TGate::Drop;
      if (!FLeaveAfterPrompt) {
        FLeaveAfterPrompt = true;
        AWriteFirst = std::string(1, kCtrlB);
      }
      return TGate::Wait;
    case TState::Output:
      // A running program takes typed lines (input()) and Ctrl-C; after a Ctrl-C the rest waits
      // for the friendly prompt. A program that reads nothing (a file being saved) would swallow a
      // line typed meanwhile: the line waits for the prompt instead.
      if (AIsStop) {
        FInterrupted = true;
        return TGate::Send;
      }
      return FInterrupted || AForPrompt || !FTakesInput ? TGate::Wait : TGate::Send;
    case TState::Idle:
      if (AIsStop) return TGate::Drop;
      SetState(TState::Leaving);
      AWriteFirst = std::string(1, kCtrlB);
      return TGate::Wait;
    default:
      // A board that stops answering in the middle of the dialogue has most likely restarted.
      if (TClock::now() - FSince > FTimeout) {
        Trace("TRawRepl.Gate - the board did not answer in the raw REPL; it is taken to be at its prompt");
        SetState(TState::Friendly);
        return TGate::Send;
      }
      return TGate::Wait;
  }
}

void TRawRepl::Abort() {
  std::scoped_lock lock(FMutex);
  ++FAborts;
  FChanged.notify_all();
}

void TRawRepl::Reset() {
  std::scoped_lock lock(FMutex);
  FInterrupted = false;
  FRequestFollows = false;
  FLeaveAfterPrompt = false;
  FLineStart.clear();
  FTail.clear();
  SetState(TState::Friendly);
}

void TRawRepl::Disable() {
  std::scoped_lock lock(FMutex);
  FMode = TMode::Prompt;
}

TRawRepl::TMode TRawRepl::Mode() const {
  std::scoped_lock lock(FMutex);
  return FMode;
}

TRawRepl::TState TRawRepl::State() const {
  std::scoped_lock lock(FMutex);
  return FState;
}

int TRawRepl::Window() const {
  std::scoped_lock lock(FMutex);
  return FWindow;
}

}  // namespace board
