#include "BoardCommands.h"

#ifdef ORVEX_HAVE_BOARD_LINK
#include "orvexcode/board/Serial.h"
#endif

namespace blocks {

TBoardCommands SerialBoardCommands() {
  TBoardCommands commands;
#ifdef ORVEX_HAVE_BOARD_LINK
  commands.RunCode = [](const std::string& ASource, bool ANeedStop) { board::TSerial::Obj().RunCode(ASource, ANeedStop); };
  commands.Stop = [] { board::TSerial::Obj().Stop(); };
  commands.WriteLn = [](const std::string& AText) { board::TSerial::Obj().WriteLn(AText); };
#else
  commands.RunCode = [](const std::string&, bool) {};
  commands.Stop = [] {};
  commands.WriteLn = [](const std::string&) {};
#endif
  return commands;
}

}  // namespace blocks
