/*
 * Builds board commands that pass each request to the shared serial link object unchanged and add
 * no behaviour of their own.
 */
#include "BoardCommands.h"

#include "orvexcode/board/Serial.h"

namespace blocks {

TBoardCommands SerialBoardCommands() {
  TBoardCommands commands;
  commands.RunCode = [](const std::string& ASource, bool ANeedStop) { board::TSerial::Obj().RunCode(ASource, ANeedStop); };
  commands.Stop = [] { board::TSerial::Obj().Stop(); };
  commands.WriteLn = [](const std::string& AText) { board::TSerial::Obj().WriteLn(AText); };
  return commands;
}

}  // namespace blocks
