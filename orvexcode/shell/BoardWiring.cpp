#include "BoardWiring.h"

#include <cstdlib>

#include "foundation/JsonData.h"
#include "foundation/LanguageStrings.h"
#include "foundation/NamedShareMemory.h"
#include "foundation/TextUtils.h"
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

  // What the link did or gave up on its own is told in the terminal, in the student's language.
  auto notice = [&ASerial](const char* AKey, const char* AKorean, const std::string& AFirst = {},
                           const std::string& ASecond = {}) {
    std::string text = foundation::LangText(AKey, AKorean);
    text = foundation::ReplaceAll(foundation::ReplaceAll(text, "%1", AFirst), "%2", ASecond);
    ASerial.Notice(text);
  };
  events.StopIgnored = [notice](bool ARestarted) {
    if (ARestarted) {
      notice("StopIgnoredRestarted", "프로그램이 멈추기를 따르지 않아 보드를 다시 시작했습니다.");
    } else {
      notice("StopIgnored", "프로그램이 멈추기를 따르지 않습니다. 보드의 리셋 버튼을 누르세요.");
    }
  };
  events.NotDone = [notice](const board::TNotDone& AWhat) {
    if (AWhat.Kind == board::TNotDone::TKind::SaveFailed) {
      notice("SaveFailed", "%1 파일을 저장하지 못했습니다. 보드에는 이전 파일이 그대로 있습니다.", AWhat.Filename);
    } else {
      notice("ProgramNotRun", "보드가 응답하지 않아 프로그램을 실행하지 못했습니다.");
    }
  };
  events.MainStopped = [notice](bool AOk) {
    if (AOk) {
      notice("MainOff", "main.py의 이름을 main.py.off로 바꾸었습니다. 이제 보드가 시작할 때 실행되지 않습니다.");
    } else {
      notice("MainNone", "보드에 main.py가 없습니다.");
    }
  };
  events.Reconnected = [notice](const std::string& APort) { notice("Reconnected", "보드가 다시 연결되었습니다 (%1).", APort); };
  events.OpenFailed = [notice, &view](const board::TOpenFailure& AFailure) {
    using TKind = board::TOpenFailure::TKind;
    switch (AFailure.Kind) {
      case TKind::Permission:
        notice("OpenFailedPermission", "%1 포트를 열 권한이 없습니다. 선생님께 사용자를 \"%2\" 그룹에 넣어 달라고 하세요.",
               AFailure.Port, AFailure.Detail.empty() ? std::string("dialout") : AFailure.Detail);
        break;
      case TKind::Busy:
        notice("OpenFailedBusy", "다른 프로그램(%2)이 %1 포트를 쓰고 있습니다. 그 프로그램을 닫으세요.", AFailure.Port,
               AFailure.Detail.empty() ? std::string("?") : AFailure.Detail);
        break;
      case TKind::Missing:
        notice("OpenFailedMissing", "%1 포트가 없습니다. 보드가 꽂혀 있는지 확인하세요.", AFailure.Port);
        break;
      case TKind::Other:
        notice("OpenFailed", "%1 포트를 열지 못했습니다.", AFailure.Port);
        break;
    }
    // The connect page shows the reason too.
    static const char* const kKinds[] = {"other", "missing", "permission", "busy"};
    foundation::TJsonData message;
    message.SetValues("Code", "PortOpenFailed");
    message.SetValues("Kind", kKinds[static_cast<int>(AFailure.Kind)]);
    message.SetValues("Port", AFailure.Port);
    message.SetValues("Detail", AFailure.Detail);
    view.AsyncBroadcast(message.Text());
  };

  AUpdater.OnWriteLn = [&ASerial](const std::string& AText) { ASerial.WriteLn(AText); };
  AUpdater.OnRunProgram = [&ASerial](const std::string& AProgram, const std::vector<std::string>& APromptLines) {
    ASerial.RunProgram(AProgram, APromptLines);
  };
  ACore.TerminateSerialLink = [&ASerial] { ASerial.Terminate(); };
  // The simulated board has no modem lines; its reset line is the file the environment names.
  if (const char* reset = std::getenv("ORVEX_BOARD_RESET"); reset != nullptr && *reset) ASerial.SetResetControl(reset);
}

}  // namespace shell
