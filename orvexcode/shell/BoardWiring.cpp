#include "BoardWiring.h"

#include "foundation/JsonData.h"
#include "foundation/NamedShareMemory.h"
#include "orvexcode/board/Serial.h"
#include "orvexcode/board/UpdateControl.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"

namespace shell {

void WireBoardLink(core::TCore& ACore, board::TSerial& ASerial, board::TUpdateControl& AUpdater) {
  core::TView& view = ACore.View();
  board::TBoardEvents& events = ASerial.Events();
  // The bus posts, so PortClosed may send from the serial worker.
  events.PortOpened = [&view] { view.sp_PortOpened(); };
  events.PortClosed = [&view] { view.sp_PortClosed(); };
  events.BoardStarted = [&view] { view.sp_OrvexBoardStarted(); };
  events.FirmwareBanner = [&view](const board::TBoardIdentity& AIdentity) {
    // The type first: the version is taken only when the library has a folder for it under the type.
    core::SetBoardType(AIdentity.Type);
    core::SetBoardVersion(AIdentity.Version);
    view.sp_Refresh();
  };
  events.ValueLine = [&view](const board::TValueLine& ALine) {
    // Escaped as JSON strings, so that quotes, backslashes and the line end in a board's value line
    // still make a message the bus accepts.
    foundation::TJsonData message;
    message.SetValues("Code", "System" + ALine.Name);
    message.SetValues("Value", ALine.Value);
    message.SetValues("Text", ALine.Text);
    view.AsyncBroadcast(message.Text());
  };
  events.FileListed = [&view](const board::TListedFile& AFile) {
    foundation::TNamedShareMemory::Write("editor.filename", AFile.Filename);
    foundation::TNamedShareMemory::Write("editor.text", AFile.Source);
    view.sp_ShowEditor();
  };
  events.Line = [&AUpdater](const std::string& ALine) { AUpdater.Execute(ALine); };

  AUpdater.OnWriteLn = [&ASerial](const std::string& AText) { ASerial.WriteLn(AText); };
  AUpdater.OnRunProgram = [&ASerial](const std::string& AProgram, const std::vector<std::string>& APromptLines) {
    ASerial.RunProgram(AProgram, APromptLines);
  };
  ACore.TerminateSerialLink = [&ASerial] { ASerial.Terminate(); };
}

}  // namespace shell
