/*
 * Builds the terminal's link over the serial object: each callback set here looks up
 * TSerial::Obj() when it is called and forwards to it, so the link holds no state of its own.
 */
#include "TerminalLink.h"

#include "orvexcode/board/Serial.h"

namespace shell {

TTerminalLink TTerminalLink::Serial() {
  using board::TSerial;
  TTerminalLink link;
  link.Connected = [] { return TSerial::Obj().Connected(); };
  link.GetText = [] { return TSerial::Obj().GetText(); };
  link.Write = [](const std::string& AText) { TSerial::Obj().Write(AText); };
  link.WriteLn = [](const std::string& AText) { TSerial::Obj().WriteLn(AText); };
  link.Stop = [] { TSerial::Obj().Stop(); };
  link.Connect = [](const std::string& AText) { TSerial::Obj().Connect(AText); };
  link.PortList = [] { return TSerial::Obj().PortList(); };
  return link;
}

}  // namespace shell
