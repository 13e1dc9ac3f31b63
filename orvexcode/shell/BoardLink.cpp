/*
 * Builds the shell's two link objects as tables of lambdas. Each lambda forwards to the board
 * object that TSerial, TOrvexBoard, TUpdateControl or TSerialPort returns. Obj() is called inside
 * each lambda, so nothing is captured, and no board object is reached until an entry is called.
 * Callers depend only on the function members of TBoardLink and TTerminalLink, so any entry can be
 * replaced on its own.
 */
#include "BoardLink.h"

#include <cstdlib>

#include "orvexcode/board/OrvexBoard.h"
#include "orvexcode/board/Serial.h"
#include "orvexcode/board/SerialPort.h"
#include "orvexcode/board/UpdateControl.h"

namespace shell {

TBoardLink SerialBoardLink() {
  using board::TSerial;
  TBoardLink link;
  link.Connected = [] { return TSerial::Obj().Connected(); };
  link.SetPort = [](const std::string& APort) { TSerial::Obj().SetPort(APort); };
  link.Open = [] { TSerial::Obj().Open(); };
  link.Stop = [] { TSerial::Obj().Stop(); };
  link.Reboot = [] { TSerial::Obj().Reboot(); };
  link.StopMain = [] { TSerial::Obj().StopMain(); };
  link.Notice = [](const std::string& AText) { TSerial::Obj().Notice(AText); };
  link.Write = [](const std::string& AText) { TSerial::Obj().Write(AText); };
  link.WriteLn = [](const std::string& AText) { TSerial::Obj().WriteLn(AText); };
  link.RunCode = [](const std::string& ASource, bool ANeedStop) { TSerial::Obj().RunCode(ASource, ANeedStop); };
  // This and UploadFileAs reach two UploadFile overloads; the second one also takes the name to
  // store the file as.
  link.UploadFile = [](const std::string& AFilename, bool ANeedStop) { TSerial::Obj().UploadFile(AFilename, ANeedStop); };
  link.UploadFileAs = [](const std::string& AFilename, const std::string& AAs, bool ANeedStop) {
    TSerial::Obj().UploadFile(AFilename, AAs, ANeedStop);
  };
  link.FindPort = [] {
    std::string port = board::TOrvexBoard::Obj().GetPort();
    // The simulated board's terminal device is no USB bridge the finder could recognise: the
    // environment names it instead.
    const char* simulated = std::getenv("ORVEX_BOARD_PORT");
    // The environment is consulted only when the finder returns nothing. For example, an empty
    // finder result with ORVEX_BOARD_PORT set gives that variable's value, and with neither the
    // port is "".
    if (port.empty() && simulated != nullptr) port = simulated;
    return port;
  };
  link.InstallDriver = [] { board::TOrvexBoard::Obj().InstallDriver(); };
  link.OpenDriverFolder = [] { board::TOrvexBoard::Obj().OpenDriverFolder(); };
  link.UpdateLibrary = [] { board::TUpdateControl::Obj().Update(); };
  return link;
}

// The list comes from the port class itself, while the terminal link's PortList asks the serial
// object.
std::vector<std::string> SystemPortNames() { return board::TSerialPort::PortNames(); }

TTerminalLink SerialTerminalLink() {
  using board::TSerial;
  TTerminalLink link;
  link.Connected = [] { return TSerial::Obj().Connected(); };
  link.GetText = [] { return TSerial::Obj().GetText(); };
  // Assigning replaces the TextWaiting handler, so only the most recent watcher is notified.
  link.WatchText = [](std::function<void()> ANotice) { TSerial::Obj().Events().TextWaiting = std::move(ANotice); };
  link.Write = [](const std::string& AText) { TSerial::Obj().Write(AText); };
  link.WriteLn = [](const std::string& AText) { TSerial::Obj().WriteLn(AText); };
  link.Stop = [] { TSerial::Obj().Stop(); };
  link.Connect = [](const std::string& AText) { TSerial::Obj().Connect(AText); };
  link.PortList = [] { return TSerial::Obj().PortList(); };
  return link;
}

}  // namespace shell
