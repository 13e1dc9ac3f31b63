#pragma once

// OrvexCode's commands: the bus handlers that drive the board, the lesson web view's navigation,
// the learning-site account and the help request. It holds no widget: it reaches the board, the
// web view and the terminal through their links, and the student through its callbacks, which the
// main window fills in. A program or a line asked for while no board is connected opens the board
// the port finder sees and is carried out once the port is open; with no board in sight the
// student is told in the page's hint and in the terminal.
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
  // The board-less path of Input, RunCode and RunText: opens the board the port finder sees and
  // keeps ARequest for the moment the port is open (true), or tells the student (false).
  bool ConnectFirst(std::function<void()> ARequest);
  void TellNoBoard();

  core::TView& FBus;
  TBoardLink FBoard;
  TPendalo& FLearningSite;
  THelpSender FHelpSender;
  TWebFrameLink FWeb;
  TTerminalFrameLink FTerminal;
  TBoardStartWatch FBoardStart;  // FTickAfterBoot
  std::unique_ptr<board::TUDPSocket> FUDPSocket;
  // The request that waits for the port ConnectFirst opened.
  std::function<void()> FAfterOpen;
  // The same request, repeated once when the board turns out to have restarted as the port opened
  // (the start-up clean-up stops whatever runs then).
  std::function<void()> FAfterStart;
};

}  // namespace shell
