/*
 * Provides a blocking loopback TCP peer for session tests, helpers that build raw wire packets,
 * and a mutex-guarded event log. TTestPeer listens on a free port, and Accept must succeed before
 * Write, Read or WaitClosed use the socket. Each wait polls the socket against a deadline, so a
 * test fails instead of hanging. TEventLog lets callbacks on another thread record events that the
 * test then waits for.
 */
#include "TestPeer.h"

#include <algorithm>
#include <poll.h>

namespace wire {

namespace {

// Time left is cut to whole milliseconds; at or past the deadline it returns false without
// polling.
bool WaitReadable(int AHandle, std::chrono::steady_clock::time_point ADeadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(ADeadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd descriptor{AHandle, POLLIN, 0};
  return ::poll(&descriptor, 1, int(left.count())) > 0;
}

}  // namespace

// Port 0 lets the system choose a free port, which is read back for clients to connect to.
TTestPeer::TTestPeer() : FAcceptor(FContext, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
  FPort = FAcceptor.local_endpoint().port();
}

bool TTestPeer::Accept(std::chrono::milliseconds ATimeout) {
  // A readable listener means a connection is pending, so accept does not block past the timeout.
  if (!WaitReadable(FAcceptor.native_handle(), std::chrono::steady_clock::now() + ATimeout)) return false;
  FSocket = std::make_unique<asio::ip::tcp::socket>(FContext);
  FAcceptor.accept(*FSocket);
  // Turns off Nagle's algorithm so small test writes go out at once.
  FSocket->set_option(asio::ip::tcp::no_delay(true));
  return true;
}

void TTestPeer::Write(const std::string& ABytes) { asio::write(*FSocket, asio::buffer(ABytes)); }

// Returns fewer than ACount bytes on timeout, error or close. Each read is capped at what is still
// wanted, so no bytes past ACount are consumed.
std::string TTestPeer::Read(size_t ACount, std::chrono::milliseconds ATimeout) {
  std::string result;
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  char buffer[65536];
  while (result.size() < ACount && WaitReadable(FSocket->native_handle(), deadline)) {
    asio::error_code ec;
    const size_t n = FSocket->read_some(asio::buffer(buffer, std::min(sizeof buffer, ACount - result.size())), ec);
    if (ec || n == 0) break;
    result.append(buffer, n);
  }
  return result;
}

// Discards incoming data until end of stream or an error and reports true; returns false if the
// deadline passes first.
bool TTestPeer::WaitClosed(std::chrono::milliseconds ATimeout) {
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  char buffer[4096];
  while (WaitReadable(FSocket->native_handle(), deadline)) {
    asio::error_code ec;
    const size_t n = FSocket->read_some(asio::buffer(buffer), ec);
    if (ec || n == 0) return true;
  }
  return false;
}

void TTestPeer::Close() {
  if (!FSocket) return;
  asio::error_code ignored;
  FSocket->close(ignored);
  FSocket.reset();
}

void TTestPeer::CloseListener() {
  asio::error_code ignored;
  FAcceptor.close(ignored);
}

// The size goes low byte first, and bits above 16 are dropped.
std::string WireHeader(uint32_t ASize, uint8_t AType) {
  return std::string{char(ASize & 0xFF), char((ASize >> 8) & 0xFF), char(AType)};
}

std::string WirePacket(uint8_t AType, const std::string& APayload) {
  // The size counts the 3 header bytes, so an empty payload gives size 3.
  return WireHeader(uint32_t(APayload.size() + 3), AType) + APayload;
}

void TEventLog::Add(const std::string& AEvent) {
  std::lock_guard lock(FMutex);
  FEvents.push_back(AEvent);
  FChanged.notify_all();
}

std::vector<std::string> TEventLog::Events() {
  std::lock_guard lock(FMutex);
  return FEvents;
}

// The count is rechecked under the lock on each notify; the result is false if the timeout passes
// first.
bool TEventLog::WaitFor(const std::string& AEvent, size_t ACount, std::chrono::milliseconds ATimeout) {
  std::unique_lock lock(FMutex);
  return FChanged.wait_for(lock, ATimeout, [&] {
    return size_t(std::count(FEvents.begin(), FEvents.end(), AEvent)) >= ACount;
  });
}

size_t TEventLog::Count(const std::string& AEvent) {
  std::lock_guard lock(FMutex);
  return size_t(std::count(FEvents.begin(), FEvents.end(), AEvent));
}

}  // namespace wire
