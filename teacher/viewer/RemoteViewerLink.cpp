#include "RemoteViewerLink.h"

#include <foundation/Trace.h>
#include <wire/ScreenFrame.h>

namespace teacher {

TRemoteViewerLink::TRemoteViewerLink(std::chrono::milliseconds ABatchInterval) : FBatchInterval(ABatchInterval) {
  FSocket.OnConnected = [this](velotap::TSuperSocketClient&) {
    FWasConnected = true;
    SendBytes(wire::NumberPacket(wire::rcConnectPeer, FNumber.load()));
  };
  FSocket.OnDisconnected = [this](velotap::TSuperSocketClient&) {
    FJoined = false;
    if (OnEvent) OnEvent(TViewerEvent::ConnectionLost);
  };
  FSocket.OnError = [this](velotap::TSuperSocketClient&, int AErrorCode, const std::string&) {
    // Only a failed connect is reported by the socket client as -1; a lost connection comes as
    // OnDisconnected.
    if (AErrorCode == -1 && OnEvent) OnEvent(TViewerEvent::ConnectFailed);
  };
  FSocket.OnReceived = [this](velotap::TSuperSocketClient&, wire::TPacket APacket) { on_Received(APacket); };
  FAsker = std::thread([this] { RunAsker(); });
}

TRemoteViewerLink::~TRemoteViewerLink() {
  // The asker sends on the socket: it ends first, then the socket and its I/O thread.
  {
    std::lock_guard lock(FAskLock);
    FStopping = true;
  }
  FAskWake.notify_all();
  FAsker.join();
  FSocket.Terminate();
}

void TRemoteViewerLink::Connect(const std::string& AHost, int APort, int32_t ANumber) {
  FNumber = ANumber;
  FJoined = false;
  FWasConnected = false;
  FSocket.Connect(AHost, APort);
}

void TRemoteViewerLink::Disconnect() {
  FJoined = false;
  FSocket.Disconnect();
}

void TRemoteViewerLink::SendBytes(const std::vector<uint8_t>& ABytes) {
  FSocket.Send(wire::TPacket(ABytes.data()));
}

void TRemoteViewerLink::SendInput(const std::vector<uint8_t>& ABytes) {
  if (FJoined) SendBytes(ABytes);
}

void TRemoteViewerLink::KeyDown(uint16_t AVirtualKey) { SendInput(wire::KeyPacket(wire::rcKeyDown, AVirtualKey)); }
void TRemoteViewerLink::KeyUp(uint16_t AVirtualKey) { SendInput(wire::KeyPacket(wire::rcKeyUp, AVirtualKey)); }
void TRemoteViewerLink::MouseButtons(uint16_t AFlags) { SendInput(wire::MousePacket(AFlags, 0, 0)); }
// Without the move flag the student's side reads X as the wheel amount.
void TRemoteViewerLink::Wheel(int32_t AAmount) { SendInput(wire::MousePacket(wire::mfWheel, AAmount, 0)); }
void TRemoteViewerLink::MoveTo(int32_t AX, int32_t AY) { SendInput(wire::CursorPacket(AX, AY)); }

void TRemoteViewerLink::AskBatch() {
  {
    std::lock_guard lock(FAskLock);
    FAskPending = true;
  }
  FAskWake.notify_all();
}

void TRemoteViewerLink::RunAsker() {
  std::unique_lock lock(FAskLock);
  while (true) {
    FAskWake.wait(lock, [this] { return FStopping || FAskPending; });
    if (FStopping) return;
    const auto due = FLastAsk + FBatchInterval;
    if (FAskWake.wait_until(lock, due, [this] { return FStopping; })) return;
    FAskPending = false;
    FLastAsk = std::chrono::steady_clock::now();
    lock.unlock();
    if (FJoined) SendBytes(wire::HeaderFrame(wire::ftAskTessel));
    lock.lock();
  }
}

void TRemoteViewerLink::on_Received(wire::TPacket APacket) {
  const uint8_t type = APacket.Type();
  if (type >= 100) {
    switch (type) {
      case wire::rcPeerConnected:
        FJoined = true;
        FBatchChanged = true;
        if (OnEvent) OnEvent(TViewerEvent::Joined);
        AskBatch();
        break;
      case wire::rcPeerConnectError:
        if (OnEvent) OnEvent(TViewerEvent::Refused);
        break;
      case wire::rcPeerDisconnected:
        FJoined = false;
        if (OnEvent) OnEvent(TViewerEvent::PeerLeft);
        break;
      default:
        // The relay numbers every connection (101); a viewer has no use for its own number.
        break;
    }
    return;
  }
  if (!FJoined) {
    foundation::Trace("TRemoteViewerLink - frame " + std::to_string(type) + " before the pair was joined; ignored");
    return;
  }
  if (!FDecoder.Feed(APacket.Bytes(), APacket.Size())) {
    foundation::Trace("TRemoteViewerLink - frame " + std::to_string(type) + " refused by the decoder");
  } else if (type != wire::ftFrameEnd) {
    FBatchChanged = FBatchChanged || type != wire::ftFrameStart;
  }
  if (type != wire::ftFrameEnd) return;
  if (FBatchChanged && FDecoder.Width() > 0 && OnPicture) {
    OnPicture(TPicture{FDecoder.Width(), FDecoder.Height(), FDecoder.Pixels()});
  }
  FBatchChanged = false;
  AskBatch();
}

}  // namespace teacher
