#pragma once

// What the board link reports, as typed callbacks that the program's wiring connects to its bus and
// settings; an empty one is not called. The link never calls up by itself.
// Threading: PortClosed, StopIgnored and NotDone run on the serial worker thread (TSerial hands the
// last two to the main thread); every other one on the main thread, where the port delivers the
// board's output (the parser's ones while the parser holds its lock).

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

// Why a port could not be opened, for the student and the connect page.
struct TOpenFailure {
  enum class TKind { Other, Missing, Permission, Busy };
  TKind Kind = TKind::Other;
  std::string Port;
  std::string Detail;  // Permission: the group to join; Busy: the program that holds it, when known
  std::string Message;  // the system's whole reason, for the trace
};

// Work the link gave up, with what the student is told.
struct TNotDone {
  enum class TKind {
    ProgramNotRun,  // a queued program was dropped: the board did not answer or the port went
    SaveFailed,     // a save did not finish or its check failed: the old file stays
  };
  TKind Kind = TKind::ProgramNotRun;
  std::string Filename;  // SaveFailed: the file that was being saved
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
  // A running program ignored Stop (repeated Ctrl-C); ARestarted: the board was then restarted.
  std::function<void(bool ARestarted)> StopIgnored;
  std::function<void(const TNotDone& AWhat)> NotDone;
  // "Stop main.py" has renamed main.py (AOk), or found none to rename.
  std::function<void(bool AOk)> MainStopped;
  // The port could not be opened (TSerial's Connect and Open, and every try to reconnect).
  std::function<void(const TOpenFailure& AFailure)> OpenFailed;
  // The port vanished and has been opened again by itself.
  std::function<void(const std::string& APort)> Reconnected;
};

}  // namespace board
