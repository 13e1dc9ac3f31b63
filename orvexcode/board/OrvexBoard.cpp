/*
 * Picks the board's serial port from the caption lines that SerialPortCaptions builds under the
 * settable sysfs root, and starts or shows the driver installer. GetPort traces the whole port
 * list and applies FindBridgePort's two passes. When it finds a port, it traces any access problem
 * but returns the port anyway. An exception while listing ports is traced and gives an empty port.
 * Obj hands out one instance, created on first use and never destroyed.
 */
#include "OrvexBoard.h"

#include <exception>

#include "driver/InstallerRule.h"
#include "foundation/Folders.h"
#include "foundation/Shell.h"
#include "foundation/TextUtils.h"
#include "foundation/Trace.h"
#include "orvexcode/board/PortAccess.h"
#include "orvexcode/board/PortCaptions.h"
#include "orvexcode/core/Option.h"

namespace board {

namespace {

// The caption is the text after the line's first "="; lines without one are not captions.
bool CaptionOf(const std::string& ALine, std::string& ACaption) {
  // Only the first "=" splits, so "Caption=a=b (x)" gives the caption "a=b (x)".
  const size_t equals = ALine.find('=');
  if (equals == std::string::npos) return false;
  ACaption = ALine.substr(equals + 1);
  return true;
}

std::string PortOf(const std::string& ALine) { return foundation::Trim(foundation::TextBetween(ALine, "(", ")")); }

}  // namespace

TOrvexBoard& TOrvexBoard::Obj() {
  static TOrvexBoard* board = new TOrvexBoard();
  return *board;
}

std::string TOrvexBoard::FindBridgePort(const std::vector<std::string>& ALines) {
  std::string caption;
  // There are two full passes rather than one, so a CH340 line listed before a CP210x line still
  // loses to it.
  for (const auto& line : ALines) {
    if (CaptionOf(line, caption) && caption.starts_with("Silicon Labs CP210x")) return PortOf(line);
  }
  for (const auto& line : ALines) {
    if (CaptionOf(line, caption) && caption.find("CH340") != std::string::npos) return PortOf(line);
  }
  return {};
}

std::string TOrvexBoard::GetPort() {
  try {
    const auto captions = SerialPortCaptions(FSysfsRoot);
    std::string list;
    for (const auto& caption : captions) list += "\n" + caption;
    foundation::Trace("TOrvexBoard.GetPort - serial ports:" + (list.empty() ? std::string(" none") : list));
    const std::string port = FindBridgePort(captions);
    if (!port.empty()) {
      // The problem is only traced, so a port the user cannot open is still returned.
      if (const std::string problem = PortAccessProblem(port); !problem.empty())
        foundation::Trace("TOrvexBoard.GetPort - " + problem);
    }
    return port;
  } catch (const std::exception& error) {
    foundation::Trace(std::string("TOrvexBoard.GetPort - ") + error.what());
    return {};
  }
}

void TOrvexBoard::InstallDriver() {
  driver::StartBoardDoctor(foundation::AppFolder());
  core::TOption().SetIsDriverInstalled(true);
}

void TOrvexBoard::OpenDriverFolder() {
  foundation::ShellExecuteFile(foundation::AppFolder() + driver::kInstallersFolder, "", "");
}

}  // namespace board
