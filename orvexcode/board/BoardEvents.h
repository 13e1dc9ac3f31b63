#pragma once

// What the board link reports, as typed callbacks that the program's wiring connects to its bus and
// settings; an empty one is not called. The link never calls up by itself.
// Threading: PortClosed runs on the serial worker thread; every other one on the main thread, where
// the port delivers the board's output (the parser's ones while the parser holds its lock).

#include <functional>
#include <string>

namespace board {

// The board's firmware, from its start banner.
struct TBoardIdentity {
  std::string Type;     // "Dex" for a firmware built for the ESP32, else "Kal"
  std::string Version;  // the banner's version up to its first "-", as printed ("v1.27.0")
};

// "### System.Line.<Name>: <Value>": a value a board program sends to the pages.
struct TValueLine {
  std::string Name;   // trimmed
  std::string Value;  // trimmed; empty for a line without ":"
  std::string Text;   // the whole line with its line end
};

// A file the board listed between "### System.Start.View: <name>" and "### System.End.View".
struct TListedFile {
  std::string Filename;
  std::string Source;  // "@MacAddress" already replaced by this machine's address
};

struct TBoardEvents {
  std::function<void()> PortOpened;
  // The device vanished or could not be written; not called for a link that is being closed.
  std::function<void()> PortClosed;
  // "### System.Started": the board's library has started.
  std::function<void()> BoardStarted;
  std::function<void(const TBoardIdentity& AIdentity)> FirmwareBanner;
  std::function<void(const TValueLine& ALine)> ValueLine;
  std::function<void(const TListedFile& AFile)> FileListed;
  // Every line the board prints, before any rule: the library updater follows its dialogue by them.
  std::function<void(const std::string& ALine)> Line;
  // Terminal text is waiting to be taken (GetText). Called once until the text is taken, however
  // much more arrives meanwhile.
  std::function<void()> TextWaiting;
};

}  // namespace board
