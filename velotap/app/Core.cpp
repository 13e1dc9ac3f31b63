#include "Core.h"

#include <foundation/Trace.h>
#include <velotap/docs/DocManager.h>
#include <velotap/text/TextClient.h>

namespace velotap {

std::atomic<int32_t> TakerID{0};

TCore::TCore() {
  OnTerminateDocuments = [] { TDocManager::Obj().Terminate(); };
  TTextClient& client = TTextClient::Obj();
  // The client's events fire on its I/O thread; the bus carries them to the main thread.
  client.OnMessage = [this](const foundation::TJsonData& AMessage) { FView.AsyncBroadcast(AMessage); };
  client.OnSocketConnected = [this] { FView.sp_SocketConnected(); };
  client.OnSocketDisconnected = [this] { FView.sp_SocketDisconnected(); };
  client.OnSocketIsNotConnected = [this] { FView.sp_SocketIsNotConnected(); };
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
  if (OnTerminateDocuments) {
    try {
      OnTerminateDocuments();
    } catch (const std::exception& e) {
      foundation::Trace(std::string("TCore.Finalize - documents: ") + e.what());
    }
  }
}

}  // namespace velotap
