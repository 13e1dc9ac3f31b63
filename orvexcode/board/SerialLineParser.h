#pragma once

// Turns what the board prints into lines, reports the board's marker lines (the library's start,
// the firmware's banner, value lines, a listed file; a restart request goes to OnWriteLn) and
// gathers the rest as terminal text.
// Threading: every operation takes FCS, and the reports are made under it; in the program all of
// them run on the main thread.

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "BoardEvents.h"

namespace board {

class TSerialLineParser {
 public:
  // Text without a carriage return is kept for at most this many bytes, then shown as it is, so
  // that output without line ends neither stays hidden nor grows without limit.
  static constexpr size_t kMaxBuffer = 64 * 1024;
  // The terminal text kept for the next GetText; older text is dropped when nobody collects it.
  static constexpr size_t kMaxText = 1024 * 1024;
  // The most of a listed file that is collected; an editor slot holds far less.
  static constexpr size_t kMaxSourceCode = 1024 * 1024;

  // Puts a line of the program's own (a notice for the student) into the terminal text, on a line
  // of its own.
  void Notice(const std::string& AText);
  // Feeds one received chunk (valid UTF-8, line feeds already removed).
  void Execute(const std::string& AText);
  // The terminal text gathered since the last call; the parser's copy is emptied.
  std::string GetText();
  void Clear();

  // True while the board waits at its prompt (">>> " or the continuation prompt "... "): the text it
  // printed since its last line end is a prompt. A line typed now goes to the prompt, not to a
  // running program's input().
  bool AtPrompt();
  // The board will echo AStatement, typed in place of ALine (see TypedLine): the terminal
  // shows ALine there instead, as the user typed it. Only the latest few are kept, for echoes that
  // never come (the line went to a program that reads without echo).
  void ShowEchoAs(const std::string& AStatement, const std::string& ALine);

  // What the parser reports (PortOpened and PortClosed are not its to call).
  TBoardEvents Events;
  // A line to type into the board's prompt (the restart request).
  std::function<void(const std::string& AText)> OnWriteLn;

 private:
  // One rule of the board's marker lines: a line that begins with Prefix (and, when Contains is
  // set, also holds it) is handled by Action and no later rule.
  struct TMarker {
    const char* Prefix;
    const char* Contains;
    void (TSerialLineParser::*Action)(const std::string& ALine);
  };
  static const TMarker kMarkers[];

  void HandleLine(const std::string& ALine);
  void Reboot(const std::string& ALine);
  void Started(const std::string& ALine);
  void MainIsRunning(const std::string& ALine);
  void PlainLine(const std::string& ALine);
  void ValueLine(const std::string& ALine);
  void Banner(const std::string& ALine);
  void StartView(const std::string& ALine);
  void EndView(const std::string& ALine);
  void SaveFailed(const std::string& ALine);
  void MainStopped(const std::string& ALine);
  void AppendText(const std::string& AText);
  std::string Shown(const std::string& ALine);
  void TrimText();

  std::recursive_mutex FCS;  // guards the fields below
  std::string FBuffer;
  std::string FText;
  bool FTextMayHoldBackspace = false;  // the prompt text is appended unfiltered
  std::string FFilename;
  std::string FSourceCode;
  bool FTextAnnounced = false;  // Events.TextWaiting was called for the text in FText
  std::string FLineTail;  // the last few characters printed since the last line end
  std::deque<std::pair<std::string, std::string>> FEchoes;  // statement typed, line shown for it
};

}  // namespace board
