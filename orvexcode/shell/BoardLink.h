#pragma once

// What the main window asks of the board link: the serial link's calls and the port finder.
// The program uses the real serial link; window tests put recorders in its place.
// Threading: main thread only.

#include <functional>
#include <string>

#include <vector>

#include "orvexcode/terminal/TerminalLink.h"

namespace shell {

struct TBoardLink {
  std::function<bool()> Connected;
  std::function<void(const std::string& APort)> SetPort;
  std::function<void()> Open;
  std::function<void()> Stop;
  std::function<void()> Reboot;
  std::function<void()> StopMain;
  // A line of the program's own in the terminal.
  std::function<void(const std::string& AText)> Notice;
  std::function<void(const std::string& AText)> Write;
  std::function<void(const std::string& AText)> WriteLn;
  std::function<void(const std::string& ASource, bool ANeedStop)> RunCode;
  std::function<void(const std::string& AFilename, bool ANeedStop)> UploadFile;
  std::function<void(const std::string& AFilename, const std::string& AAs, bool ANeedStop)> UploadFileAs;
  // The board's port as the port finder sees it, else the simulated board's device named by
  // ORVEX_BOARD_PORT, else empty.
  std::function<std::string()> FindPort;
  std::function<void()> InstallDriver;
  std::function<void()> OpenDriverFolder;
  std::function<void()> UpdateLibrary;
};

// The serial link, the port finder and the library updater of this process.
TBoardLink SerialBoardLink();
// The serial link as the terminal sees it; the terminal is told of waiting output through the
// link's TextWaiting event.
TTerminalLink SerialTerminalLink();
// The system's serial devices, for the pages' port list.
std::vector<std::string> SystemPortNames();

}  // namespace shell
