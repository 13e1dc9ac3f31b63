#include "RemoteViewerLink.h"

#include <foundation/Trace.h>
#include <tessel/TesselUtils.h>

namespace teacher {

namespace {

void Put16(std::vector<uint8_t>& ABytes, size_t AOffset, uint16_t AValue) {
  ABytes[AOffset] = uint8_t(AValue);
  ABytes[AOffset + 1] = uint8_t(AValue >> 8);
}

void Put32(std::vector<uint8_t>& ABytes, size_t AOffset, int32_t AValue) {
  const auto value = uint32_t(AValue);
  for (size_t i = 0; i < 4; ++i) ABytes[AOffset + i] = uint8_t(value >> (8 * i));
}

// A packet of ASize bytes in all, its header filled and its payload zero.
std::vector<uint8_t> Packet(uint8_t AType, size_t ASize) {
  std::vector<uint8_t> bytes(ASize, 0);
  Put16(bytes, 0, uint16_t(ASize));
  bytes[2] = AType;
  return bytes;
}

}  // namespace

std::vector<uint8_t> TRemoteViewerLink::JoinPacket(int32_t ANumber) {
  auto bytes = Packet(relay::rcConnectPeer, 7);
  Put32(bytes, 3, ANumber);
  return bytes;
}

std::vector<uint8_t> TRemoteViewerLink::KeyPacket(relay::TRelayPacket AType, uint16_t AVirtualKey) {
  auto bytes = Packet(AType, 5);
  Put16(bytes, 3, AVirtualKey);
  return bytes;
}

std::vector<uint8_t> TRemoteViewerLink::MousePacket(uint16_t AFlags, int32_t AX, int32_t AY) {
  auto bytes = Packet(relay::rcMouseEvent, 13);
  Put16(bytes, 3, AFlags);
  Put32(bytes, 5, AX);
  Put32(bytes, 9, AY);
  return bytes;
}

// Offsets 3 and 4 are not read by the student; they go as zero.
std::vector<uint8_t> TRemoteViewerLink::CursorPacket(int32_t AX, int32_t AY) {
  auto bytes = Packet(relay::rcCursorPos, 13);
  Put32(bytes, 5, AX);
  Put32(bytes, 9, AY);
  return bytes;
}

TRemoteViewerLink::TRemoteViewerLink(std::chrono::milliseconds ABatchInterval) : FBatchInterval(ABatchInterval) {
  FSocket.OnConnected = [this](velotap::TSuperSocketClient&) {
    FWasConnected = true;
    SendBytes(JoinPacket(FNumber.load()));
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
  FSocket.OnReceived = [this](velotap::TSuperSocketClient&, const velotap::TPacket& APacket) { on_Received(APacket); };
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
  FSocket.Send(*reinterpret_cast<const velotap::TPacket*>(ABytes.data()));
}

void TRemoteViewerLink::SendInput(const std::vector<uint8_t>& ABytes) {
  if (FJoined) SendBytes(ABytes);
}

void TRemoteViewerLink::KeyDown(uint16_t AVirtualKey) { SendInput(KeyPacket(relay::rcKeyDown, AVirtualKey)); }
void TRemoteViewerLink::KeyUp(uint16_t AVirtualKey) { SendInput(KeyPacket(relay::rcKeyUp, AVirtualKey)); }
void TRemoteViewerLink::MouseButtons(uint16_t AFlags) { SendInput(MousePacket(AFlags, 0, 0)); }
// Without the move flag the student's side reads X as the wheel amount.
void TRemoteViewerLink::Wheel(int32_t AAmount) { SendInput(MousePacket(relay::mfWheel, AAmount, 0)); }
void TRemoteViewerLink::MoveTo(int32_t AX, int32_t AY) { SendInput(CursorPacket(AX, AY)); }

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
    if (FJoined) SendBytes(Packet(tessel::ftAskTessel, tessel::kFrameHeaderSize));
    lock.lock();
  }
}

void TRemoteViewerLink::on_Received(const velotap::TPacket& APacket) {
  const uint8_t type = APacket.PacketType;
  if (type >= 100) {
    switch (type) {
      case relay::rcPeerConnected:
        FJoined = true;
        FBatchChanged = true;
        if (OnEvent) OnEvent(TViewerEvent::Joined);
        AskBatch();
        break;
      case relay::rcPeerConnectError:
        if (OnEvent) OnEvent(TViewerEvent::Refused);
        break;
      case relay::rcPeerDisconnected:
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
  const auto* bytes = reinterpret_cast<const uint8_t*>(&APacket);
  if (!FDecoder.Feed(bytes, APacket.PacketSize)) {
    foundation::Trace("TRemoteViewerLink - frame " + std::to_string(type) + " refused by the decoder");
  } else if (type != tessel::ftFrameEnd) {
    FBatchChanged = FBatchChanged || type != tessel::ftFrameStart;
  }
  if (type != tessel::ftFrameEnd) return;
  if (FBatchChanged && FDecoder.Width() > 0 && OnPicture) {
    OnPicture(TPicture{FDecoder.Width(), FDecoder.Height(), FDecoder.Pixels()});
  }
  FBatchChanged = false;
  AskBatch();
}

}  // namespace teacher
