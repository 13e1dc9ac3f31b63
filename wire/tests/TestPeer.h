#pragma once

// A real TCP peer on loopback for the link tests: it accepts connections, reads and writes raw
// bytes and closes, all with blocking calls bounded by a timeout.
// Threading: one test thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <asio.hpp>

namespace wire {

class TTestPeer {
 public:
  TTestPeer();
  int Port() const { return FPort; }
  // Waits for the next connection; false on timeout. The accepted connection becomes the current one.
  bool Accept(std::chrono::milliseconds ATimeout = std::chrono::seconds(5));
  void Write(const std::string& ABytes);
  // Reads exactly ACount bytes; fewer when the timeout passes or the client closes.
  std::string Read(size_t ACount, std::chrono::milliseconds ATimeout = std::chrono::seconds(5));
  // True when the client closed the current connection within the timeout (bytes before are skipped).
  bool WaitClosed(std::chrono::milliseconds ATimeout = std::chrono::seconds(5));
  void Close();
  void CloseListener();

 private:
  asio::io_context FContext;
  asio::ip::tcp::acceptor FAcceptor;
  std::unique_ptr<asio::ip::tcp::socket> FSocket;
  int FPort = 0;
};

// A packet's bytes as they go on the wire.
std::string WirePacket(uint8_t AType, const std::string& APayload);
// A header with any size value (also invalid ones) followed by APayload.
std::string WireHeader(uint32_t ASize, uint8_t AType);

// Records what a component reports from its threads and lets the test wait for it.
class TEventLog {
 public:
  void Add(const std::string& AEvent);
  std::vector<std::string> Events();
  // Waits until the log holds ACount events equal to AEvent.
  bool WaitFor(const std::string& AEvent, size_t ACount = 1,
               std::chrono::milliseconds ATimeout = std::chrono::seconds(5));
  size_t Count(const std::string& AEvent);

 private:
  std::mutex FMutex;  // guards FEvents
  std::condition_variable FChanged;
  std::vector<std::string> FEvents;
};

}  // namespace wire
