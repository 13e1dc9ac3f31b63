#pragma once

// OrvexCode's commands: the bus handlers that drive the board, the lesson web view's navigation,
// the learning-site account and the help request. It holds no widget: it reaches the board, the
// web view and the terminal through their links, and the student through its callbacks, which the
// main window fills in.
// Threading: main thread only (the bus delivers there).

#include <functional>
#include <memory>
#include <string>

#include "BoardLink.h"
#include "BoardStartWatch.h"
#include "HelpRequest.h"
#include "TerminalFrameLink.h"
#include "WebFrameLink.h"
#include "foundation/BusObserver.h"

namespace board {
class TUDPSocket;
}

namespace core {
class TView;
}

namespace shell {

class TPendalo;

class TCommands : public foundation::TBusObserver {
 public:
  // Listens on ABus from construction to destruction.
  TCommands(core::TView& ABus, TBoardLink ABoard, TPendalo& ALearningSite, THelpSender AHelpSender = {});
  ~TCommands() override;
  TCommands(const TCommands&) = delete;
  TCommands& operator=(const TCommands&) = delete;

  // Lists the board's files in the terminal (the main window's Ctrl+L).
  void ListFiles();

  void rp_OrvexCodeConnect(foundation::TJsonData& AJsonData);
  void rp_PortOpened(foundation::TJsonData& AJsonData);
  void rp_OrvexBoardStarted(foundation::TJsonData& AJsonData);
  void rp_OrvexCodeReboot(foundation::TJsonData& AJsonData);
  void rp_OrvexCodeStopMain(foundation::TJsonData& AJsonData);
  void rp_PortOpenFailed(foundation::TJsonData& AJsonData);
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
  void rp_SetCountry(foundation::TJsonData& AJsonData);
  void rp_ViewIsReady(foundation::TJsonData& AJsonData);
  void rp_Refresh(foundation::TJsonData& AJsonData);
  void rp_Logout(foundation::TJsonData& AJsonData);
  void rp_SystemMessage(foundation::TJsonData& AJsonData);
  void rp_SystemMainJS(foundation::TJsonData& AJsonData);
  void rp_OrvexBlock(foundation::TJsonData& AJsonData);
  void rp_Help(foundation::TJsonData& AJsonData);

  static const foundation::THandlerTable& HandlerTable();
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }

  TWebFrameLink& Web() { return FWeb; }
  TTerminalFrameLink& Terminal() { return FTerminal; }
  void SetHelpSender(THelpSender ASender) { FHelpSender = std::move(ASender); }

  // Asks the student a Yes/No question (true for Yes); without it the answer is No.
  std::function<bool(const std::string& AText)> OnAsk;
  // Tells the student something, with OK.
  std::function<void(const std::string& AText)> OnInform;
  // The program's name with the board's type (a new country) and with its version (a refresh).
  std::function<void(const std::string& ATitle)> OnWindowTitle;
  std::function<void(const std::string& ACaption)> OnCaption;
  // Starts another program or opens a document (the shell's start); returns above 32 on success.
  std::function<int(const std::string& AFile, const std::string& AParameters)> OnShellExecute;
  // Shows the block web editor window; until it exists the request is traced.
  std::function<void()> OnShowBlockEditor;

 private:
  bool BoardConnected() const;
  // False, with a line in the terminal, when no board is connected.
  bool RequireBoard();

  core::TView& FBus;
  TBoardLink FBoard;
  TPendalo& FLearningSite;
  THelpSender FHelpSender;
  TWebFrameLink FWeb;
  TTerminalFrameLink FTerminal;
  TBoardStartWatch FBoardStart;  // FTickAfterBoot
  std::unique_ptr<board::TUDPSocket> FUDPSocket;
};

}  // namespace shell
