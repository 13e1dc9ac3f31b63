#pragma once

// One serial device opened through termios at 115200 8N1 without flow control, for this program
// alone, with a reader thread that hands received bytes to the thread that created the port
// (through its dispatcher), in order, without null bytes and a bounded amount per task. A device
// that vanishes (a board unplugged, a closed pseudo-terminal) is noticed by the reader and by a
// failing write, and reported once through OnGone.
// Threading: Open, Close and the setters belong to one thread at a time, and Write runs on one
// thread at a time but never during Open or Close (the serial connection guards both); Abort,
// IsOpen, Connected and Gone may be called from any thread. OnReceive runs on the creating thread;
// OnArrival runs on the reader thread; OnGone runs on the reader thread or the writing thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BoardEvents.h"
#include "foundation/HandleComponent.h"

namespace board {

class ESerialError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A port that could not be opened, and why.
class EOpenError : public ESerialError {
 public:
  explicit EOpenError(TOpenFailure AFailure) : ESerialError(AFailure.Message), Failure(std::move(AFailure)) {}
  TOpenFailure Failure;
};

class TSerialPort {
 public:
  // Received bytes that the creating thread has not taken yet; the reader waits beyond this, so
  // a busy main thread slows the board down instead of filling memory.
  static constexpr size_t kMaxPending = 64 * 1024;
  // A write that makes no progress for this long gives up.
  static constexpr int kWriteStallMs = 5000;
  // The most received bytes handed to OnReceive in one task of the creating thread; the rest
  // follows in later tasks, so that a flood of output never keeps that thread from its loop.
  static constexpr size_t kMaxDelivery = 16 * 1024;

  TSerialPort();
  ~TSerialPort();
  TSerialPort(const TSerialPort&) = delete;
  TSerialPort& operator=(const TSerialPort&) = delete;

  const std::string& Port() const { return FPort; }
  void SetPort(const std::string& APort) { FPort = APort; }

  // Raises EOpenError with the reason, also when another program holds the device open; on
  // success calls OnAfterOpen. DTR and RTS are asserted together, in one call.
  void Open();
  // Never raises; a closed port stays closed. DTR and RTS are released together.
  void Close();
  // Restarts the board: RTS pulsed low-to-high with DTR held released (the auto-reset wiring of
  // ESP32 boards pulls EN low through it), both lines asserted together after. A device without
  // modem lines (a pseudo-terminal) gets a byte written to the reset control instead, when one is
  // set. False when neither exists. Runs on the writing thread.
  bool HardReset();
  // A file (a FIFO the simulated board offers) that stands for the reset line.
  void SetResetControl(const std::string& APath) { FResetControl = APath; }
  bool IsOpen() const { return FFile.load() >= 0; }
  bool Connected() const { return IsOpen() && !FGone.load(); }
  bool Gone() const { return FGone.load(); }
  std::string GoneReason() const;
  // Returns when the driver has taken every byte; raises ESerialError on failure or abort.
  void Write(const std::string& AData);
  // Makes a blocked or later Write give up until the port is opened again.
  void Abort() { FAborted.store(true); }

  std::function<void()> OnAfterOpen;
  std::function<void(const std::string& ABytes)> OnReceive;
  // Sees every received piece at once, before the creating thread does: for what must not wait
  // for a busy main thread. It may take bytes out of the piece (a protocol's framing); what it
  // leaves is what OnReceive gets.
  std::function<void(std::string& ABytes)> OnArrival;
  std::function<void(const std::string& AReason)> OnGone;

  // The system's serial devices as paths ("/dev/ttyUSB0"), sorted as text, from a sysfs class
  // folder (every entry that has a device behind it).
  static std::vector<std::string> PortNames(const std::string& ASysClassTty = "/sys/class/tty/");
  // APath itself when it exists; else the one entry of its folder with the same name but for
  // letter case, so that a name written in another case still opens its device.
  static std::string ResolveCase(const std::string& APath);

 private:
  void ReadLoop(int AFile, int AWake, uint64_t AGeneration);
  void MarkGone(const std::string& AReason);
  void Deliver(uint64_t AGeneration);

  std::string FPort = "/dev/ttyS0";
  std::string FResetControl;
  std::string FOpenPath;  // the device Open opened: Write's messages name it, whatever SetPort does meanwhile
  std::atomic<int> FFile{-1};
  int FWake[2] = {-1, -1};  // a pipe that ends the reader's wait
  std::thread FReader;
  std::atomic<bool> FAborted{false};
  std::atomic<bool> FGone{false};
  std::atomic<uint64_t> FGeneration{0};  // changes on every open and close; stale deliveries are dropped
  foundation::THandleComponent FOwner;
  // Later parts of a large delivery wait on the dispatcher's timer, which THandleComponent does not
  // guard; they hold this weakly and are skipped once the port has been destroyed.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);

  mutable std::mutex FMutex;  // guards FPending, FDeliveryPosted and FGoneReason
  std::condition_variable FDrained;
  std::string FPending;
  bool FDeliveryPosted = false;  // a delivery task of the current generation is on its way or running
  std::string FGoneReason;
};

}  // namespace board
