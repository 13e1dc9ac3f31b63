/*
 * Builds the process-wide call core on first use and wires the text client's and the
 * remote-control link's events to the view. Text messages are rebroadcast on the bus, socket
 * changes become view calls, and link events become red chat lines and replies to the call center
 * naming TakerID. Finalize runs at most once, from the flow's close or from the destructor, and
 * takes things down in a fixed order.
 */
#include "Core.h"

#include "Option.h"

#include <foundation/Trace.h>
#include <velotap/docs/DocManager.h>
#include <velotap/remote/RemoteServerUnit.h>
#include <velotap/text/TextClient.h>

namespace velotap {

// Set by the window when a teacher takes the question; the link handlers below send it as the
// teacher to answer.
std::atomic<int32_t> TakerID{0};

namespace {
// The chat shows system lines in this colour (red, as the wire writes colours).
constexpr int32_t kRed = 255;
}  // namespace

TCore::TCore() {
  OnTerminateDocuments = [] { TDocManager::Obj().Terminate(); };
  TTextClient& client = TTextClient::Obj();
  // The client's events fire on its I/O thread; the bus carries them to the main thread.
  client.OnMessage = [this](const wire::TTextMessage& AMessage) { FView.AsyncBroadcast(AMessage.Json); };
  client.OnSocketConnected = [this] { FView.sp_SocketConnected(); };
  client.OnSocketDisconnected = [this] { FView.sp_SocketDisconnected(); };
  client.OnSocketIsNotConnected = [this] { FView.sp_SocketIsNotConnected(); };

  // The link raises these on the main thread.
  TRemoteServerEvents& remote = TRemoteServerUnit::Obj().Events;
  // Reports the link's connection number to the call center for the teacher held in TakerID.
  remote.OnConnectionID = [](TRemoteServer&, int32_t ANumber) {
    TTextClient::Obj().sp_RemoteAccepted(TakerID, ANumber);
  };
  remote.OnConnectError = remote.OnPeerConnectError = [this](TRemoteServer&) {
    FView.sp_SystemMessage("원격제어 서버에 접속할 수가 없습니다.", kRed);
    TTextClient::Obj().sp_RemoteError(TakerID);
  };
  remote.OnPeerConnected = [this](TRemoteServer&) { FView.sp_SystemMessage("원격제어가 시작되었습니다.", kRed); };
  remote.OnPeerDisconnected = [this](TRemoteServer&) { FView.sp_SystemMessage("원격제어가 종료되었습니다.", kRed); };
}

TCore::~TCore() { Finalize(); }

TCore& TCore::Obj() {
  static TCore instance;
  return instance;
}

void TCore::Initialize() {
  if (FIsInitialized) return;
  FIsInitialized = true;
  FView.sp_Initialize();
}

void TCore::Finalize() {
  if (FIsFinalized) return;
  FIsFinalized = true;
  FView.sp_Finalize();
  FView.SetActive(false);
  TTextClient::Obj().Terminate();
  // A failing document withdrawal is only traced, so the remote-control link is still terminated
  // after it.
  if (OnTerminateDocuments) {
    try {
      OnTerminateDocuments();
    } catch (const std::exception& e) {
      foundation::Trace(std::string("TCore.Finalize - documents: ") + e.what());
    }
  }
  TRemoteServerUnit::Obj().Terminate();
}

void TCore::AcceptRemote() {
  const TOption& option = TOption::Obj();
  TRemoteServerUnit::Obj().Connect(option.RemoteHost(), option.RemotePort());
}

}  // namespace velotap
