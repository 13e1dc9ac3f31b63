#pragma once

// The teacher's end of a remote-control session: one connection to the relay that joins the
// student's screen by the number the student sent over the call center, asks for screen batches,
// rebuilds the student's picture from them, and sends the teacher's keys and mouse to the student.
//
// Batches are asked for one at a time: the first when the relay reports the pair joined, each next
// one when the previous batch has ended, but never sooner than the batch interval after the previous
// request, so that an unchanged screen does not keep both machines busy.
//
// Threading: set the events before Connect; they fire on the relay connection's I/O thread. The
// senders may be called from any thread. Never destroy the link from one of its own events.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wire/RelayProtocol.h>
#include <tessel/TesselDecoder.h>
#include <velotap/net/SuperSocketClient.h>

namespace teacher {

enum class TViewerEvent {
  Joined,          // the relay paired us with the student; pictures follow
  Refused,         // the relay refused the number (unknown, used, expired, or too many attempts)
  PeerLeft,        // the student's side left the relay
  ConnectFailed,   // the relay could not be reached
  ConnectionLost,  // the relay connection closed after it was up
};

// The student's whole screen, 0x00RRGGBB, Width x Height.
struct TPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
};

class TRemoteViewerLink {
 public:
  static constexpr std::chrono::milliseconds kDefaultBatchInterval{40};

  explicit TRemoteViewerLink(std::chrono::milliseconds ABatchInterval = kDefaultBatchInterval);
  ~TRemoteViewerLink();
  TRemoteViewerLink(const TRemoteViewerLink&) = delete;
  TRemoteViewerLink& operator=(const TRemoteViewerLink&) = delete;

  // Connects to the relay and, once connected, presents ANumber.
  void Connect(const std::string& AHost, int APort, int32_t ANumber);
  void Disconnect();

  // Input for the student; nothing is sent before the pair is joined.
  void KeyDown(uint16_t AVirtualKey);
  void KeyUp(uint16_t AVirtualKey);
  // Button flags (wire::mfLeftDown ...) at the current pointer position.
  void MouseButtons(uint16_t AFlags);
  // AAmount in wheel units, positive away from the user.
  void Wheel(int32_t AAmount);
  // The pointer to (AX, AY) in the student's screen pixels.
  void MoveTo(int32_t AX, int32_t AY);

  bool Joined() const { return FJoined.load(); }

  // A batch has ended and changed the picture.
  std::function<void(const TPicture& APicture)> OnPicture;
  std::function<void(TViewerEvent AEvent)> OnEvent;

 private:
  void on_Received(wire::TPacket APacket);
  void SendBytes(const std::vector<uint8_t>& ABytes);
  void SendInput(const std::vector<uint8_t>& ABytes);
  // Asks for the next batch at the batch interval after the previous request, by a timer on the
  // relay connection's io_context.
  void AskBatch();

  const std::chrono::milliseconds FBatchInterval;
  std::atomic<bool> FJoined{false};
  std::atomic<bool> FWasConnected{false};
  std::atomic<int32_t> FNumber{-1};

  // The decoder, the batch's change mark and the pacing of the requests belong to the I/O thread.
  tessel::TTesselDecoder FDecoder;
  bool FBatchChanged = false;
  bool FAskScheduled = false;
  std::chrono::steady_clock::time_point FLastAsk{};

  // Declared last: destroyed first, with the I/O thread that uses the members above.
  velotap::TSuperSocketClient FSocket{true};
};

}  // namespace teacher
