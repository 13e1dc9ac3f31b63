/*
 * Carries out the bus requests of OrvexCode's pages against the board, web and terminal links, and
 * every call goes through Call so that a link not yet filled in does nothing. Run, type and input
 * requests made with no board connected go to ConnectFirst, which keeps the request in FAfterOpen
 * and opens the port it found. rp_PortOpened runs that request and moves it to FAfterStart, and
 * rp_OrvexBoardStarted repeats it once when the start banner falls inside the window opened with
 * the port. Stop, reboot, a new run and a connect the student asks for each drop the pending
 * request.
 */
#include "Commands.h"

#include <cctype>
#include <utility>

#include "BoardText.h"
#include "Pendalo.h"
#include "ProgramArguments.h"
#include "foundation/Folders.h"
#include "foundation/JsonData.h"
#include "foundation/LanguageStrings.h"
#include "foundation/NamedShareMemory.h"
#include "foundation/Shell.h"
#include "foundation/TextUtils.h"
#include "foundation/Trace.h"
#include "orvexcode/board/UDPSocket.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/core/View.h"

using foundation::TJsonData;

namespace shell {

namespace {

// The frames fill their links in when they are placed; until then a request reaches nothing.
template <typename F, typename... A>
void Call(const std::function<F>& AFunction, A&&... AArguments) {
  // An empty std::function is skipped rather than called, since calling it would throw
  // std::bad_function_call.
  if (AFunction) AFunction(std::forward<A>(AArguments)...);
}

// AText as a value in an address's query: everything but letters, digits and "-._~" percent-encoded.
std::string UrlQueryValue(const std::string& AText) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string value;
  // Reading the bytes as unsigned char keeps bytes above 127 non-negative for isalnum and the
  // shifts: a space becomes %20, and the byte 0xEC gives 14 and 12, so %EC.
  for (const unsigned char c : AText) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      value += static_cast<char>(c);
    } else {
      value += '%';
      value += kHex[c >> 4];
      value += kHex[c & 15];
    }
  }
  return value;
}

// A text as a string literal of page script.
std::string ScriptString(const std::string& AText) {
  std::string literal;
  // Written as a JSON string with its quotes and escapes, which page script reads as a string
  // literal.
  foundation::WriteJsonString(AText, literal);
  return literal;
}

}  // namespace

TCommands::TCommands(core::TView& ABus, TBoardLink ABoard, TPendalo& ALearningSite, THelpSender AHelpSender)
    : FBus(ABus),
      FBoard(std::move(ABoard)),
      FLearningSite(ALearningSite),
      FHelpSender(std::move(AHelpSender)),
      FUDPSocket(std::make_unique<board::TUDPSocket>()) {
  // By default programs start through the shell call with an empty third argument; the member is
  // public, so the owner may replace it.
  OnShellExecute = [](const std::string& AFile, const std::string& AParameters) {
    return foundation::ShellExecuteFile(AFile, AParameters, "");
  };
  // Registered only once the members are built; the destructor unregisters before anything is
  // released.
  FBus.Add(this);
}

TCommands::~TCommands() {
  FBus.Remove(this);
  // The socket is freed only after the object has left the bus, so a late rp_UDP cannot reach it.
  FUDPSocket.reset();
}

// An unset Connected counts as no board.
bool TCommands::BoardConnected() const { return FBoard.Connected && FBoard.Connected(); }

bool TCommands::RequireBoard() {
  if (BoardConnected()) return true;
  Call(FBoard.Notice, foundation::LangText("NoBoard", "연결된 보드가 없습니다. 보드를 연결한 뒤 다시 해 보세요."));
  return false;
}

void TCommands::ListFiles() { Call(FBoard.WriteLn, std::string("/list")); }

void TCommands::rp_OrvexCodeConnect(TJsonData& AJsonData) {
  // A connect the student asked for is not a run they asked for earlier.
  FAfterOpen = nullptr;
  std::string port = AJsonData.GetValues("Port");
  // With no port in the request, the finder is asked; its answer is trimmed, so a blank answer
  // counts as none.
  if (port.empty() && FBoard.FindPort) port = foundation::Trim(FBoard.FindPort());
  if (port.empty()) {
    // With no port at all, the connect page in the current language opens, with English as
    // LanguageOr's fallback; for example, Korean gives connect_Korean.html.
    Call(FWeb.GoURL, foundation::Format("connect_%s.html", core::LanguageOr("English").c_str()));
    return;
  }
  Call(FBoard.SetPort, port);
  Call(FBoard.Open);
}

void TCommands::rp_PortOpenFailed(TJsonData& AJsonData) {
  // The connect page reads why from its address.
  Call(FWeb.GoURL, foundation::Format("connect_%s.html?reason=%s&port=%s&detail=%s", core::LanguageOr("English").c_str(),
                                      UrlQueryValue(AJsonData.GetValues("Kind")).c_str(),
                                      UrlQueryValue(AJsonData.GetValues("Port")).c_str(),
                                      UrlQueryValue(AJsonData.GetValues("Detail")).c_str()));
}

void TCommands::rp_PortOpened(TJsonData&) {
  // Opening the port opens the start window, so a banner that the board prints as the port opens
  // counts as a start this program caused.
  FBoardStart.Start(TBoardStartWatch::Now());
  Call(FBoard.Write, std::string("\n\r"));
  // exchange clears FAfterOpen before the call, so a second rp_PortOpened finds nothing to run;
  // the request moves to FAfterStart in case the board restarts now.
  if (auto request = std::exchange(FAfterOpen, nullptr)) {
    request();
    FAfterStart = std::move(request);
  }
}

void TCommands::rp_OrvexBoardStarted(TJsonData&) {
  // FAfterStart is taken before the window test, so the repeat is dropped whether or not the
  // banner counts; a banner outside the window leaves the board alone.
  auto again = std::exchange(FAfterStart, nullptr);
  if (!FBoardStart.BannerSeen(TBoardStartWatch::Now())) return;
  // For a start this program caused, the board is stopped and its pins are turned off before the
  // pending request runs again.
  Call(FBoard.Stop);
  Call(FBoard.WriteLn, std::string("turnoff_pins()"));
  if (again) again();
}

void TCommands::rp_OrvexCodeReboot(TJsonData&) {
  if (!RequireBoard()) return;
  // A reboot the student asked for has nothing to repeat; the window opens before Reboot, so the
  // banner that the reboot causes counts.
  FAfterStart = nullptr;
  FBoardStart.Start(TBoardStartWatch::Now());
  Call(FTerminal.Clear);
  // The reset line where the board has one, then Ctrl-C during the start: a main.py that never
  // lets go is stopped before it takes hold.
  Call(FBoard.Reboot);
}

void TCommands::rp_OrvexCodeStopMain(TJsonData&) {
  if (!RequireBoard()) return;
  // The window opens here too, so a start banner that follows StopMain gets the start-up clean-up.
  FBoardStart.Start(TBoardStartWatch::Now());
  Call(FBoard.StopMain);
}

void TCommands::rp_OrvexCodeFormat(TJsonData&) {
  if (!BoardConnected()) return;
  const std::string question =
      foundation::LangText("FormatWarning", "포멧을 하면 이전의 데이터가 삭제됩니다.\r\n그래도 포멧을 진행하시겠습니까?");
  // Without a board this does nothing, unlike reboot and stop-main, and with OnAsk unset the
  // question counts as answered No.
  if (!OnAsk || !OnAsk(question)) return;
  // The format line is sent before the reset line, since the reset would end the session before a
  // later line could run.
  Call(FBoard.WriteLn, std::string("import os; import flashbdev; os.VfsFat.mkfs(flashbdev.bdev)"));
  Call(FBoard.WriteLn, std::string("import machine; machine.reset()"));
}

void TCommands::rp_OrvexCodeUpdate(TJsonData&) { Call(FBoard.UpdateLibrary); }

void TCommands::rp_Stop(TJsonData&) {
  // Dropping both pending requests keeps a later port opening or start banner from running what
  // the student just stopped.
  FAfterOpen = nullptr;
  FAfterStart = nullptr;
  Call(FBoard.Stop);
  Call(FBoard.WriteLn, std::string("import gc; gc.collect()"));
}

void TCommands::rp_Input(TJsonData& AJsonData) {
  const std::string text = AJsonData.GetValues("Text");
  // The text is captured by value, because the deferred call may run long after AJsonData is gone.
  auto type = [this, text] { Call(FBoard.WriteLn, text); };
  if (BoardConnected()) {
    type();
  } else if (!ConnectFirst(type)) {
    // The line goes back where the student typed it, to be sent once the board is there.
    FBus.sp_TerminalInput(text);
  }
}

void TCommands::rp_RunCode(TJsonData& AJsonData) {
  // A blank source returns here before any pending request is cleared; for example, "   " trims to
  // empty.
  const std::string source = RunCodeSource(AJsonData.GetValues("Source"));
  if (source.empty()) return;
  // A new run replaces any pending repeat, so a restart cannot rerun an older program.
  FAfterStart = nullptr;
  auto run = [this, source] {
    // Stop is sent before RunCode, so the program reaches a board that is not running another one.
    Call(FBoard.Stop);
    Call(FBoard.RunCode, source, true);
  };
  if (BoardConnected()) {
    run();
  } else {
    // ConnectFirst's false result is ignored here because TellNoBoard has already told the
    // student.
    ConnectFirst(run);
  }
}

void TCommands::rp_RunText(TJsonData& AJsonData) {
  FAfterStart = nullptr;
  // The lines are split and unescaped once, when the request arrives, and the lambda owns its copy
  // of them.
  auto type = [this, lines = RunTextLines(AJsonData.GetValues("Text"))] {
    Call(FBoard.Stop);
    for (const auto& line : lines) Call(FBoard.WriteLn, line);
  };
  if (BoardConnected()) {
    type();
  } else {
    ConnectFirst(type);
  }
}

// Running without a board.

bool TCommands::ConnectFirst(std::function<void()> ARequest) {
  // Trimmed like the finder's answer in rp_OrvexCodeConnect, so a blank answer counts as no board.
  const std::string port = FBoard.FindPort ? foundation::Trim(FBoard.FindPort()) : std::string();
  if (port.empty()) {
    TellNoBoard();
    return false;
  }
  // Stored before Open, so the request is already waiting when the opening is reported; a later
  // ConnectFirst replaces it.
  FAfterOpen = std::move(ARequest);
  Call(FBoard.SetPort, port);
  Call(FBoard.Open);
  return true;
}

void TCommands::TellNoBoard() {
  const std::string text = foundation::LangText(
      "NoBoardConnected", "연결된 보드가 없어요: 보드를 꽂고 \"보드 연결하기\"를 누르세요");
  // The same text goes to the terminal and, through RunJS, to the page; the typeof test keeps
  // pages without board_notice from raising a script error.
  Call(FTerminal.AddLine, text);
  // The page that asked shows it where it would have said that the program went to the board.
  Call(FWeb.RunJS, "if (typeof board_notice === 'function') board_notice(" + ScriptString(text) + ");");
}

// Uploads do not check for a board or connect first: they go straight to the link with ANeedStop
// set to true.
void TCommands::rp_Upload(TJsonData& AJsonData) { Call(FBoard.UploadFile, AJsonData.GetValues("Filename"), true); }

void TCommands::rp_UploadAs(TJsonData& AJsonData) {
  Call(FBoard.UploadFileAs, AJsonData.GetValues("Filename"), AJsonData.GetValues("As"), true);
}

void TCommands::rp_UDP(TJsonData& AJsonData) {
  // The socket is started on the first send and stays active for later ones.
  if (!FUDPSocket->Active()) FUDPSocket->Start(true);
  FUDPSocket->SendTo(AJsonData.GetValues("IP"), AJsonData.GetIntegers("Port"), AJsonData.GetValues("Text"));
}

void TCommands::rp_InstallDriver(TJsonData&) { Call(FBoard.InstallDriver); }

void TCommands::rp_OpenDriverFolder(TJsonData&) { Call(FBoard.OpenDriverFolder); }

void TCommands::rp_Download(TJsonData& AJsonData) {
  // The address is the downloader's one argument whatever it holds.
  const std::string program = foundation::AppFolder() + "downloader";
  // Without OnShellExecute the result stays 0, which counts as a failure like any value up to 32
  // and is only traced.
  const int result = OnShellExecute ? OnShellExecute(program, QuoteArguments({AJsonData.GetValues("url")})) : 0;
  if (result <= 32) foundation::Trace(foundation::Format("rp_Download - %s could not be started (%d)", program.c_str(), result));
}

void TCommands::rp_GoBack(TJsonData&) { Call(FWeb.GoBack); }

void TCommands::rp_GoHome(TJsonData&) { Call(FWeb.GoHome); }

void TCommands::rp_GoLevel(TJsonData& AJsonData) { Call(FWeb.GoLevel, AJsonData.GetValues("Level")); }

void TCommands::rp_LoadURL(TJsonData& AJsonData) {
  // When the web frame handles URL loads itself, this handler steps aside.
  if (FWeb.HandlesLoadURL) return;
  Call(FWeb.GoURL, AJsonData.GetValues("URL"));
}

void TCommands::rp_SetCountry(TJsonData& AJsonData) {
  core::SetCountry(AJsonData.GetValues("Country"), AJsonData.GetValues("Language"));
  // The strings are reloaded for the new language before the login page and the title are shown,
  // so both use it.
  foundation::LoadLanguageStrings(core::Language());
  Call(FWeb.GoLogin);
  // Only the board type is added: a type of ESP32 appends " (ESP32)".
  Call(OnWindowTitle, core::ProductName() + foundation::Format(" (%s)", core::BoardType().c_str()));
}

void TCommands::rp_ViewIsReady(TJsonData&) { Call(FWeb.Prepare); }

void TCommands::rp_Refresh(TJsonData&) {
  // The caption adds the version as well: type ESP32 and version 1.2 append " (ESP32 - 1.2)".
  Call(OnCaption,
       core::ProductName() + foundation::Format(" (%s - %s)", core::BoardType().c_str(), core::BoardVersion().c_str()));
  Call(FWeb.RefreshContent);
}

void TCommands::rp_Logout(TJsonData&) {
  FLearningSite.Logout();
  Call(OnInform, foundation::LangText("Logout", "시스템에서 로그아웃되었습니다."));
  Call(FWeb.GoLogin);
}

void TCommands::rp_SystemMessage(TJsonData& AJsonData) {
  // "Color" is not used.
  Call(OnInform, AJsonData.GetValues("Msg"));
}

void TCommands::rp_SystemMainJS(TJsonData& AJsonData) { Call(FWeb.RunJS, AJsonData.GetValues("Value")); }

void TCommands::rp_OrvexBlock(TJsonData&) {
  if (OnShowBlockEditor) {
    OnShowBlockEditor();
  } else {
    foundation::Trace("rp_OrvexBlock - this program has no block web editor window");
  }
}

void TCommands::rp_Help(TJsonData& AJsonData) {
  THelpRequest request;
  request.Question = AJsonData.GetValues("question");
  request.ScreenShot = AJsonData.GetValues("screen_shot");
  // The terminal text is included only when the terminal frame has filled in its link; the editor
  // text comes from the named slot that BoardWiring writes when a file is listed.
  if (FTerminal.Text) request.TerminalText = FTerminal.Text();
  request.EditorText = foundation::TNamedShareMemory::Read("editor.text");
  FHelpSender.Send(request);
}

const foundation::THandlerTable& TCommands::HandlerTable() {
  using T = TCommands;
  // Built once on the first call; each bus message name maps to the handler of the same name, and
  // a name not listed here is not handled by this table.
  static const auto table = foundation::THandlerTable::Of<T>(
      nullptr, {{"rp_OrvexCodeConnect", &T::rp_OrvexCodeConnect},
                {"rp_PortOpened", &T::rp_PortOpened},
                {"rp_OrvexBoardStarted", &T::rp_OrvexBoardStarted},
                {"rp_OrvexCodeReboot", &T::rp_OrvexCodeReboot},
                {"rp_OrvexCodeStopMain", &T::rp_OrvexCodeStopMain},
                {"rp_PortOpenFailed", &T::rp_PortOpenFailed},
                {"rp_OrvexCodeFormat", &T::rp_OrvexCodeFormat},
                {"rp_OrvexCodeUpdate", &T::rp_OrvexCodeUpdate},
                {"rp_Stop", &T::rp_Stop},
                {"rp_Input", &T::rp_Input},
                {"rp_RunCode", &T::rp_RunCode},
                {"rp_RunText", &T::rp_RunText},
                {"rp_Upload", &T::rp_Upload},
                {"rp_UploadAs", &T::rp_UploadAs},
                {"rp_UDP", &T::rp_UDP},
                {"rp_InstallDriver", &T::rp_InstallDriver},
                {"rp_OpenDriverFolder", &T::rp_OpenDriverFolder},
                {"rp_Download", &T::rp_Download},
                {"rp_GoBack", &T::rp_GoBack},
                {"rp_GoHome", &T::rp_GoHome},
                {"rp_GoLevel", &T::rp_GoLevel},
                {"rp_LoadURL", &T::rp_LoadURL},
                {"rp_SetCountry", &T::rp_SetCountry},
                {"rp_ViewIsReady", &T::rp_ViewIsReady},
                {"rp_Refresh", &T::rp_Refresh},
                {"rp_Logout", &T::rp_Logout},
                {"rp_SystemMessage", &T::rp_SystemMessage},
                {"rp_SystemMainJS", &T::rp_SystemMainJS},
                {"rp_OrvexBlock", &T::rp_OrvexBlock},
                {"rp_Help", &T::rp_Help}});
  return table;
}

}  // namespace shell
