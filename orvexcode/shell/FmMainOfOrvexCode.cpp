#include "FmMainOfOrvexCode.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QVBoxLayout>
#include <algorithm>

#include "BoardText.h"
#include "Pendalo.h"
#include "ProcessPriority.h"
#include "ProgramArguments.h"
#include "foundation/Folders.h"
#include "foundation/LanguageStrings.h"
#include "foundation/NamedShareMemory.h"
#include "foundation/Shell.h"
#include "foundation/SimpleThread.h"
#include "foundation/TextUtils.h"
#include "foundation/Trace.h"
#include "foundation/gui/FormPosition.h"
#include "foundation/gui/Skins.h"
#include "orvexcode/board/UDPSocket.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"

using foundation::TJsonData;

namespace shell {

namespace {

constexpr int kDesignHeight = 788;
constexpr int kTerminalHeight = 140;
// The window's background, 14540253 as the window resources give it.
const QColor kBackground(0xDD, 0xDD, 0xDD);

QString Q(const std::string& AText) { return QString::fromStdString(AText); }

// The frames fill their links in when they are placed; until then a request reaches nothing.
template <typename F, typename... A>
void Call(const std::function<F>& AFunction, A&&... AArguments) {
  if (AFunction) AFunction(std::forward<A>(AArguments)...);
}

}  // namespace

TfmMainOfOrvexCode::TfmMainOfOrvexCode(TBoardLink ABoard, QWidget* AParent)
    : foundation::TMultiLanguageForm(AParent, Qt::Window | Qt::FramelessWindowHint), FBoard(std::move(ABoard)),
      FCaption(*this, QString()) {
  setObjectName("fmMainOfOrvexCode");
  setWindowTitle("OrvexCode");
  QPalette background = palette();
  background.setColor(QPalette::Window, kBackground);
  setPalette(background);
  setAutoFillBackground(true);
  resize(kMinWidth, kDesignHeight);

  RaiseProcessPriority();
  foundation::SetThreadsPriorityHighest();
  core::LoadSettings();
  foundation::SetCurrentLanguageSource([] { return core::Language(); });
  foundation::LoadLanguageStrings(core::Language());

  FCaption.Title->setText(Q(core::ProductName()));
  FCaption.Title->setMinimumWidth(600);
  auto* clientLayout = new QVBoxLayout(FCaption.ClientPanel);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  FSplitter1 = new QSplitter(Qt::Vertical, FCaption.ClientPanel);
  FSplitter1->setObjectName("Splitter1");
  FSplitter1->setHandleWidth(3);
  FSplitter1->setChildrenCollapsible(false);
  clientLayout->addWidget(FSplitter1);

  FplWeb = new QWidget(FSplitter1);
  FplWeb->setObjectName("plWeb");
  auto* webLayout = new QVBoxLayout(FplWeb);
  webLayout->setContentsMargins(0, 0, 0, 0);
  FplTerminal = new QWidget(FSplitter1);
  FplTerminal->setObjectName("plTerminal");
  auto* terminalLayout = new QVBoxLayout(FplTerminal);
  terminalLayout->setContentsMargins(0, 0, 0, 0);
  // A fixed-pitch font that holds Hangul, so that Korean output lines up with the code around it.
  QFont terminalFont;
  terminalFont.setFamilies({"NanumGothicCoding", "D2Coding", "Noto Sans Mono CJK KR", "monospace"});
  terminalFont.setStyleHint(QFont::Monospace);
  terminalFont.setPixelSize(13);
  FplTerminal->setFont(terminalFont);
  FSplitter1->addWidget(FplWeb);
  FSplitter1->addWidget(FplTerminal);
  FSplitter1->setStretchFactor(0, 1);
  FSplitter1->setStretchFactor(1, 0);
  FSplitter1->setSizes({kDesignHeight - 39 - kTerminalHeight - 3, kTerminalHeight});

  FCaption.MinimizeButton->OnClick = [this] { btMinimizeClick(); };
  FCaption.FullScreenButton->OnClick = [this] { btFullScreenClick(); };
  FCaption.CloseButton->OnClick = [this] { btCloseClick(); };

  FtmClose.setObjectName("tmClose");
  FtmClose.setInterval(1000);
  FtmClose.setSingleShot(true);
  QObject::connect(&FtmClose, &QTimer::timeout, this, [this] { tmCloseTimer(); });

  OnConfirm = [this](const QString& AText, const QPoint& APosition) {
    QMessageBox box(QMessageBox::Question, windowTitle(), AText, QMessageBox::Yes | QMessageBox::No, this);
    box.move(APosition);
    return box.exec() == QMessageBox::Yes;
  };
  OnInform = [this](const QString& AText) {
    QMessageBox::information(this, windowTitle(), AText, QMessageBox::Ok);
  };
  OnShellExecute = [](const std::string& AFile, const std::string& AParameters) {
    return foundation::ShellExecuteFile(AFile, AParameters, "");
  };

  FUDPSocket = std::make_unique<board::TUDPSocket>();
  // Key preview: the window sees every key before the control that has the focus.
  qApp->installEventFilter(this);
  core::TCore::Obj().View().Add(this);
}

TfmMainOfOrvexCode::~TfmMainOfOrvexCode() {
  core::TCore::Obj().View().Remove(this);
  qApp->removeEventFilter(this);
  FUDPSocket.reset();
}

void TfmMainOfOrvexCode::resizeEvent(QResizeEvent* AEvent) {
  FCaption.Layout(width(), height());
  QWidget::resizeEvent(AEvent);
}

void TfmMainOfOrvexCode::CopyData(const std::string& AText) { core::TCore::Obj().View().AsyncBroadcast(AText); }

// Window events.

void TfmMainOfOrvexCode::showEvent(QShowEvent* AEvent) {
  QWidget::showEvent(AEvent);
  if (AEvent->spontaneous() || FShownOnce) return;
  FShownOnce = true;
  foundation::LoadFormPosition(core::DataFolder(), this, kMinWidth, kMinHeight);
  if (!isMaximized() && (width() < kMinWidth || height() < kMinHeight)) {
    resize(std::max(width(), kMinWidth), std::max(height(), kMinHeight));
  }
  foundation::ReduceFlicker(this);
  core::TCore::Obj().View().sp_ViewIsReady();
}

void TfmMainOfOrvexCode::closeEvent(QCloseEvent* AEvent) {
  // The window stays until the loop ends: the close only hides it.
  AEvent->ignore();
  if (FtmClose.isActive() || core::TCore::Obj().IsFinalized()) return;
  if (width() >= kMinWidth && height() >= kMinHeight) foundation::SaveFormPosition(core::DataFolder(), this);
  hide();
  core::TCore::Obj().Finalize();
  FtmClose.start();
}

void TfmMainOfOrvexCode::tmCloseTimer() {
  FtmClose.stop();
  QCoreApplication::quit();
}

bool TfmMainOfOrvexCode::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AEvent->type() == QEvent::KeyPress && AWatched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(AWatched);
    // A key the focused control ignores travels on to its parents as the same event: the window
    // acts where the journey starts, and skips the parents it passes on the way up.
    const bool passingUp = AEvent == FLastKeyEvent && FLastKeyReceiver && widget != FLastKeyReceiver &&
                           widget->isAncestorOf(FLastKeyReceiver);
    FLastKeyEvent = AEvent;
    FLastKeyReceiver = widget;
    if (!passingUp && widget->window() == this) {
      auto* key = static_cast<QKeyEvent*>(AEvent);
      FormKeyDown(key->key(), key->modifiers());
    }
  }
  return QWidget::eventFilter(AWatched, AEvent);
}

void TfmMainOfOrvexCode::FormKeyDown(int AKey, Qt::KeyboardModifiers AModifiers) {
  // Ctrl alone: Ctrl+Shift+L and Ctrl+Alt+L are other keys. Caps Lock does not change the key code.
  const auto held = AModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (AKey == Qt::Key_L && held == Qt::ControlModifier) Call(FBoard.WriteLn, std::string("/list"));
}

void TfmMainOfOrvexCode::btCloseClick() { close(); }

void TfmMainOfOrvexCode::btFullScreenClick() {
  if (isMaximized()) {
    showNormal();
  } else {
    showMaximized();
  }
}

void TfmMainOfOrvexCode::btMinimizeClick() { showMinimized(); }

void TfmMainOfOrvexCode::BringToFront() {
  foundation::Trace("BringToFront - another start of the program asked for the window");
  if (isMinimized()) showNormal();
  if (!isVisible()) return;
  raise();
  activateWindow();
  // Window managers may refuse to hand the focus over; then the task bar entry asks for attention.
  QApplication::alert(this);
}

// Bus handlers.

void TfmMainOfOrvexCode::rp_OrvexCodeConnect(TJsonData& AJsonData) {
  std::string port = AJsonData.GetValues("Port");
  if (port.empty() && FBoard.FindPort) port = foundation::Trim(FBoard.FindPort());
  if (port.empty()) {
    Call(FWeb.GoURL, foundation::Format("connect_%s.html", core::LanguageOr("English").c_str()));
    return;
  }
  Call(FBoard.SetPort, port);
  Call(FBoard.Open);
}

void TfmMainOfOrvexCode::rp_PortOpened(TJsonData&) {
  FBoardStart.Start(TBoardStartWatch::Now());
  Call(FBoard.Write, std::string("\n\r"));
}

void TfmMainOfOrvexCode::rp_OrvexBoardStarted(TJsonData&) {
  if (!FBoardStart.BannerSeen(TBoardStartWatch::Now())) return;
  Call(FBoard.Stop);
  Call(FBoard.WriteLn, std::string("turnoff_pins()"));
}

void TfmMainOfOrvexCode::rp_OrvexCodeReboot(TJsonData&) {
  FBoardStart.Start(TBoardStartWatch::Now());
  Call(FTerminal.Clear);
  Call(FBoard.WriteLn, std::string("import machine; machine.reset()"));
}

void TfmMainOfOrvexCode::rp_OrvexCodeFormat(TJsonData&) {
  if (!FBoard.Connected || !FBoard.Connected()) return;
  const QString text = Q(foundation::LangText(
      "FormatWarning", "포멧을 하면 이전의 데이터가 삭제됩니다.\r\n그래도 포멧을 진행하시겠습니까?"));
  const QPoint position(x() + width() / 2 - 150, y() + height() / 2 - 70);
  if (!OnConfirm || !OnConfirm(text, position)) return;
  Call(FBoard.WriteLn, std::string("import os; import flashbdev; os.VfsFat.mkfs(flashbdev.bdev)"));
  Call(FBoard.WriteLn, std::string("import machine; machine.reset()"));
}

void TfmMainOfOrvexCode::rp_OrvexCodeUpdate(TJsonData&) { Call(FBoard.UpdateLibrary); }

void TfmMainOfOrvexCode::rp_Stop(TJsonData&) {
  Call(FBoard.Stop);
  Call(FBoard.WriteLn, std::string("import gc; gc.collect()"));
}

void TfmMainOfOrvexCode::rp_Input(TJsonData& AJsonData) {
  if (!FBoard.Connected || !FBoard.Connected()) return;
  Call(FBoard.WriteLn, AJsonData.GetValues("Text"));
}

void TfmMainOfOrvexCode::rp_RunCode(TJsonData& AJsonData) {
  if (!FBoard.Connected || !FBoard.Connected()) return;
  const std::string source = RunCodeSource(AJsonData.GetValues("Source"));
  if (source.empty()) return;
  Call(FBoard.Stop);
  Call(FBoard.RunCode, source, true);
}

void TfmMainOfOrvexCode::rp_RunText(TJsonData& AJsonData) {
  if (!FBoard.Connected || !FBoard.Connected()) return;
  Call(FBoard.Stop);
  for (const auto& line : RunTextLines(AJsonData.GetValues("Text"))) Call(FBoard.WriteLn, line);
}

void TfmMainOfOrvexCode::rp_Upload(TJsonData& AJsonData) { Call(FBoard.UploadFile, AJsonData.GetValues("Filename"), true); }

void TfmMainOfOrvexCode::rp_UploadAs(TJsonData& AJsonData) {
  Call(FBoard.UploadFileAs, AJsonData.GetValues("Filename"), AJsonData.GetValues("As"), true);
}

void TfmMainOfOrvexCode::rp_UDP(TJsonData& AJsonData) {
  if (!FUDPSocket->Active()) FUDPSocket->Start(true);
  FUDPSocket->SendTo(AJsonData.GetValues("IP"), AJsonData.GetIntegers("Port"), AJsonData.GetValues("Text"));
}

void TfmMainOfOrvexCode::rp_InstallDriver(TJsonData&) { Call(FBoard.InstallDriver); }

void TfmMainOfOrvexCode::rp_OpenDriverFolder(TJsonData&) { Call(FBoard.OpenDriverFolder); }

void TfmMainOfOrvexCode::rp_Download(TJsonData& AJsonData) {
  // The address is the downloader's one argument whatever it holds.
  const std::string program = foundation::AppFolder() + "downloader";
  const int result = OnShellExecute ? OnShellExecute(program, QuoteArguments({AJsonData.GetValues("url")})) : 0;
  if (result <= 32) foundation::Trace(foundation::Format("rp_Download - %s could not be started (%d)", program.c_str(), result));
}

void TfmMainOfOrvexCode::rp_GoBack(TJsonData&) { Call(FWeb.GoBack); }

void TfmMainOfOrvexCode::rp_GoHome(TJsonData&) { Call(FWeb.GoHome); }

void TfmMainOfOrvexCode::rp_GoLevel(TJsonData& AJsonData) { Call(FWeb.GoLevel, AJsonData.GetValues("Level")); }

void TfmMainOfOrvexCode::rp_LoadURL(TJsonData& AJsonData) {
  if (FWeb.HandlesLoadURL) return;
  Call(FWeb.GoURL, AJsonData.GetValues("URL"));
}

void TfmMainOfOrvexCode::rp_SetCountry(TJsonData& AJsonData) {
  core::SetCountry(AJsonData.GetValues("Country"), AJsonData.GetValues("Language"));
  foundation::LoadLanguageStrings(core::Language());
  Call(FWeb.GoLogin);
  setWindowTitle(Q(core::ProductName() + foundation::Format(" (%s)", core::BoardType().c_str())));
}

void TfmMainOfOrvexCode::rp_ViewIsReady(TJsonData&) { Call(FWeb.Prepare); }

void TfmMainOfOrvexCode::rp_Refresh(TJsonData&) {
  FCaption.Title->setText(Q(core::ProductName() +
                      foundation::Format(" (%s - %s)", core::BoardType().c_str(), core::BoardVersion().c_str())));
  FCaption.Title->adjustSize();
  Call(FWeb.RefreshContent);
}

void TfmMainOfOrvexCode::rp_Logout(TJsonData&) {
  TPendalo::Obj().Logout();
  if (OnInform) OnInform(Q(foundation::LangText("Logout", "시스템에서 로그아웃되었습니다.")));
  Call(FWeb.GoLogin);
}

void TfmMainOfOrvexCode::rp_SystemMessage(TJsonData& AJsonData) {
  // "Color" is not used.
  if (OnInform) OnInform(Q(AJsonData.GetValues("Msg")));
}

void TfmMainOfOrvexCode::rp_SystemMainJS(TJsonData& AJsonData) { Call(FWeb.RunJS, AJsonData.GetValues("Value")); }

void TfmMainOfOrvexCode::rp_OrvexBlock(TJsonData&) {
  if (OnShowBlockEditor) {
    OnShowBlockEditor();
  } else {
    foundation::Trace("rp_OrvexBlock - this program has no block web editor window");
  }
}

void TfmMainOfOrvexCode::rp_Help(TJsonData& AJsonData) {
  THelpRequest request;
  request.Question = AJsonData.GetValues("question");
  request.ScreenShot = AJsonData.GetValues("screen_shot");
  if (FTerminal.Text) request.TerminalText = FTerminal.Text();
  request.EditorText = foundation::TNamedShareMemory::Read("editor.text");
  FHelpSender.Send(request);
}

const foundation::THandlerTable& TfmMainOfOrvexCode::HandlerTable() {
  using T = TfmMainOfOrvexCode;
  static const auto table = foundation::THandlerTable::Of<T>(
      &foundation::TMultiLanguageForm::HandlerTable(),
      {{"rp_OrvexCodeConnect", &T::rp_OrvexCodeConnect},
       {"rp_PortOpened", &T::rp_PortOpened},
       {"rp_OrvexBoardStarted", &T::rp_OrvexBoardStarted},
       {"rp_OrvexCodeReboot", &T::rp_OrvexCodeReboot},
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
