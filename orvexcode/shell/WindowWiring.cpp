/*
 * Fills the windows' board callbacks with lambdas that forward to the serial link's singleton,
 * which each lambda looks up when it is called. It also hands the pages the system's port lister.
 */
#include "WindowWiring.h"

#include "BoardLink.h"
#include "orvexcode/blocks/FmBlockCoding.h"
#include "orvexcode/board/Serial.h"
#include "orvexcode/web/JSExtension.h"
#include "orvexcode/windows/FmEditor.h"

namespace shell {

using board::TSerial;

void WireBlockCodingToBoard(blocks::TfmBlockCoding& ABlockCoding) {
  blocks::TBoardCommands& commands = ABlockCoding.Frame().Board;
  // Run, stop and line writes pass straight through, so the windows hold no reference to TSerial.
  commands.RunCode = [](const std::string& ASource, bool ANeedStop) { TSerial::Obj().RunCode(ASource, ANeedStop); };
  commands.Stop = [] { TSerial::Obj().Stop(); };
  commands.WriteLn = [](const std::string& AText) { TSerial::Obj().WriteLn(AText); };
}

void WireEditorToBoard(windows::TfmEditor& AEditor) {
  AEditor.Board.Connected = [] { return TSerial::Obj().Connected(); };
  AEditor.Board.SaveToFile = [](const std::string& AName, const std::string& AText) {
    TSerial::Obj().SaveToFile(AName, AText, true);
  };
}

void WirePagesToPorts() { web::TJSExtension::SetPortLister(SystemPortNames); }

}  // namespace shell
