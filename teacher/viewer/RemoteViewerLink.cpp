/*
 * Runs the viewer's side of a relay pairing on the socket's I/O thread. On connect it presents the
 * student's number. The relay's control answers set the joined state and raise events, and screen
 * frames go to the tessel decoder. Each ended batch that changed the picture goes to OnPicture,
 * and the next batch is asked for through AskBatch's timer, so requests stay paced.
 */
#include "RemoteViewerLink.h"

#include <foundation/Trace.h>
#include <wire/ScreenFrame.h>

namespace teacher {

TRemoteViewerLink::TRemoteViewerLink(std::chrono::milliseconds ABatchInterval) : FBatchInterval(ABatchInterval) {
  FSocket.OnConnected = [this](velotap::TSuperSocketClient&) {
    FWasConnected = true;
    // Connect stores FNumber before the socket starts connecting, so the number presented here is
    // that call's.
    SendBytes(wire::NumberPacket(wire::rcConnectPeer, FNumber.load()));
  };
  FSocket.OnDisconnected = [this](velotap::TSuperSocketClient&) {
    // Clearing FJoined stops SendInput and any pending batch request from sending.
    FJoined = false;
    if (OnEvent) OnEvent(TViewerEvent::ConnectionLost);
  };
  FSocket.OnError = [this](velotap::TSuperSocketClient&, int AErrorCode, const std::string&) {
    // Only a failed connect is reported by the socket client as -1; a lost connection comes as
    // OnDisconnected.
    if (AErrorCode == -1 && OnEvent) OnEvent(TViewerEvent::ConnectFailed);
  };
  FSocket.OnReceived = [this](velotap::TSuperSocketClient&, wire::TPacket APacket) { on_Received(APacket); };
}

TRemoteViewerLink::~TRemoteViewerLink() {
  FSocket.Terminate();
}

void TRemoteViewerLink::Connect(const std::string& AHost, int APort, int32_t ANumber) {
  FNumber = ANumber;
  // Reset before connecting, so input and frames wait for this connection's own join.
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
  if (FAskScheduled) return;
  FAskScheduled = true;
  // With a 40 ms interval and the last request 15 ms ago, the wait is 25 ms; after 60 ms it would
  // be -20 ms, which is clamped to 0.
  const auto wait = std::max(std::chrono::steady_clock::duration::zero(),
                             FLastAsk + FBatchInterval - std::chrono::steady_clock::now());
  // Rounding up to whole milliseconds keeps the timer from firing before the interval has passed.
  FSocket.RunAfter(std::chrono::ceil<std::chrono::milliseconds>(wait), [this] {
    FAskScheduled = false;
    FLastAsk = std::chrono::steady_clock::now();
    // The pair may have left while the timer waited, so the joined state is checked when the timer
    // fires.
    if (FJoined) SendBytes(wire::HeaderFrame(wire::ftAskTessel));
  });
}

void TRemoteViewerLink::on_Received(wire::TPacket APacket) {
  const uint8_t type = APacket.Type();
  // Types 100 and above are the relay's own control packets; lower types are screen frames for the
  // decoder.
  if (type >= 100) {
    switch (type) {
      case wire::rcPeerConnected:
        FJoined = true;
        // Marked as changed, so the first batch after a join yields a picture even if it holds
        // only its start and end frames.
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
    // Only accepted frames other than a batch's start and end mark the picture as changed.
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
