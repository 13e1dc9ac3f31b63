#pragma once

// What the remote-control tests drive the student's link with: the relay program, a viewer that
// joins through it, a recording window on the test's X server, and packet helpers.
// Threading: the test's thread; the viewer's packets arrive on its I/O thread and are queued.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <velotap/net/SuperSocketClient.h>

#include "RelayProcess.h"

typedef struct _XDisplay Display;

namespace velotap {

// The relay program on a free port; gone with the object.
using TRelayProcess = relay::TRelayProcess;

struct TWirePacket {
  uint8_t Type = 0;
  std::string Data;  // the payload
};

// The payload of a relay input packet.
std::string KeyPayload(uint16_t AVirtualKey);
std::string MousePayload(uint16_t AFlags, int32_t AX, int32_t AY);
std::string NumberPayload(int32_t ANumber);

// A viewer on the relay: joins the student whose number it presents and keeps every packet but
// the keep-alives.
class TViewer {
 public:
  explicit TViewer(int ARelayPort);
  ~TViewer();
  bool Connected() const { return FSocket.Connected(); }
  // Presents the number; true once the relay answered 104.
  bool Join(int32_t ANumber);
  void Send(uint8_t AType, const std::string& APayload = {});
  std::optional<TWirePacket> Next(std::chrono::milliseconds ATimeout = std::chrono::seconds(5));

 private:
  TSuperSocketClient FSocket{false};
  std::mutex FMutex;  // guards FPackets
  std::condition_variable FArrived;
  std::deque<TWirePacket> FPackets;
};

// A window over the whole screen that has the keyboard focus and records what reaches it, one
// line per event: "press a", "release a", "button 1 down", "button 4 up", "motion 10,20".
class TRecorder {
 public:
  explicit TRecorder(const std::string& ADisplayName);
  ~TRecorder();
  TRecorder(const TRecorder&) = delete;
  TRecorder& operator=(const TRecorder&) = delete;
  bool Ok() const { return FWindow != 0; }
  // Events until AUntil holds for the last one (or the time is up).
  std::vector<std::string> Collect(const std::function<bool(const std::string&)>& AUntil,
                                   std::chrono::milliseconds ATimeout = std::chrono::seconds(5));
  // The text typed: the characters of the key presses, as the keyboard map and state give them.
  std::string Typed() const { return FTyped; }
  // Where the pointer is on the screen.
  std::pair<int, int> Pointer();
  Display* XDisplay() const { return FDisplay; }

 private:
  Display* FDisplay = nullptr;
  unsigned long FWindow = 0;
  std::string FTyped;
};

// Runs the main dispatcher's tasks until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& ACondition,
               std::chrono::milliseconds ATimeout = std::chrono::seconds(5));

}  // namespace velotap
