#pragma once

// OrvexCode's main window: the lesson web view above the board's terminal, inside a borderless
// skinned frame, and the bus handlers that drive the board and the pages' navigation and account
// commands. Closing it hides it, finalises the core and ends the program one second later.
// The web view and the terminal sit in host panels of their own ("plWeb", "plTerminal"); the
// window reaches them through the links their frames fill in.
// Threading: the user-interface thread only.

#include <QLabel>
#include <QPoint>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "BoardLink.h"
#include "BoardStartWatch.h"
#include "HelpRequest.h"
#include "TerminalFrameLink.h"
#include "WebFrameLink.h"
#include "foundation/gui/BitmapButton.h"
#include "foundation/gui/BitmapWindow.h"
#include "foundation/gui/SkinnedCaption.h"
#include "foundation/gui/MultiLanguage.h"

namespace board {
class TUDPSocket;
}

namespace shell {

class TfmMainOfOrvexCode : public foundation::TMultiLanguageForm {
 public:
  explicit TfmMainOfOrvexCode(TBoardLink ABoard = SerialBoardLink(), QWidget* AParent = nullptr);
  ~TfmMainOfOrvexCode() override;

  // The receiving end of the pages' request channel: the text goes on the bus as it is.
  void CopyData(const std::string& AText);

  void rp_OrvexCodeConnect(foundation::TJsonData& AJsonData);
  void rp_PortOpened(foundation::TJsonData& AJsonData);
  void rp_OrvexBoardStarted(foundation::TJsonData& AJsonData);
  void rp_OrvexCodeReboot(foundation::TJsonData& AJsonData);
  void rp_OrvexCodeFormat(foundation::TJsonData& AJsonData);
  void rp_OrvexCodeUpdate(foundation::TJsonData& AJsonData);
  void rp_Stop(foundation::TJsonData& AJsonData);
  void rp_Input(foundation::TJsonData& AJsonData);
  void rp_RunCode(foundation::TJsonData& AJsonData);
  void rp_RunText(foundation::TJsonData& AJsonData);
  void rp_Upload(foundation::TJsonData& AJsonData);
  void rp_UploadAs(foundation::TJsonData& AJsonData);
  void rp_UDP(foundation::TJsonData& AJsonData);
  void rp_InstallDriver(foundation::TJsonData& AJsonData);
  void rp_OpenDriverFolder(foundation::TJsonData& AJsonData);
  void rp_Download(foundation::TJsonData& AJsonData);
  void rp_GoBack(foundation::TJsonData& AJsonData);
  void rp_GoHome(foundation::TJsonData& AJsonData);
  void rp_GoLevel(foundation::TJsonData& AJsonData);
  void rp_LoadURL(foundation::TJsonData& AJsonData);
  // Hide the translatable form's handlers: the main window itself is never re-captioned.
  void rp_SetCountry(foundation::TJsonData& AJsonData);
  void rp_ViewIsReady(foundation::TJsonData& AJsonData);
  void rp_Refresh(foundation::TJsonData& AJsonData);
  void rp_Logout(foundation::TJsonData& AJsonData);
  void rp_SystemMessage(foundation::TJsonData& AJsonData);
  void rp_SystemMainJS(foundation::TJsonData& AJsonData);
  void rp_OrvexBlock(foundation::TJsonData& AJsonData);
  void rp_Help(foundation::TJsonData& AJsonData);

  void btCloseClick();
  void btFullScreenClick();
  void btMinimizeClick();
  void tmCloseTimer();

  // Brings the window to the front, as a second start of the program asks.
  void BringToFront();

  QWidget& WebHost() { return *FplWeb; }
  QWidget& TerminalHost() { return *FplTerminal; }
  TWebFrameLink& Web() { return FWeb; }
  TTerminalFrameLink& Terminal() { return FTerminal; }
  QLabel& TitleLabel() { return *FCaption.Title; }
  QTimer& CloseTimer() { return FtmClose; }
  void SetHelpSender(THelpSender ASender) { FHelpSender = std::move(ASender); }

  // The dialogs: a Yes/No question at a screen position (true for Yes), and a notice with OK.
  // The window shows message boxes unless these are replaced.
  std::function<bool(const QString& AText, const QPoint& APosition)> OnConfirm;
  std::function<void(const QString& AText)> OnInform;
  // Starts another program or opens a document (the shell's start); returns above 32 on success.
  std::function<int(const std::string& AFile, const std::string& AParameters)> OnShellExecute;
  // Shows the block web editor window; until it exists the request is traced.
  std::function<void()> OnShowBlockEditor;
  // Runs once the web view has shown its first page.
  std::function<void()> OnFirstPageShown;

  static const foundation::THandlerTable& HandlerTable();
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }

  static constexpr int kMinWidth = 1024;
  static constexpr int kMinHeight = 768;

 protected:
  void showEvent(QShowEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  void FormKeyDown(int AKey, Qt::KeyboardModifiers AModifiers);

  TBoardLink FBoard;
  TWebFrameLink FWeb;
  TTerminalFrameLink FTerminal;
  THelpSender FHelpSender;
  TBoardStartWatch FBoardStart;  // FTickAfterBoot
  std::unique_ptr<board::TUDPSocket> FUDPSocket;

  foundation::TSkinnedCaption FCaption;
  QSplitter* FSplitter1;
  QWidget* FplWeb;
  QWidget* FplTerminal;
  QTimer FtmClose;
  bool FShownOnce = false;
  // The key press last seen and where it was: a key travels from the focused control up to the
  // window, and the window acts on it once.
  const QEvent* FLastKeyEvent = nullptr;
  QPointer<QWidget> FLastKeyReceiver;
};

}  // namespace shell
