#pragma once

// One client connection of the call center: reads packets off the socket, queues outgoing ones
// and carries the protocol state the server keeps about the connection.
// Threading: everything runs on the server's I/O thread.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <asio.hpp>

#include <velotap/net/PacketReader.h>

namespace callcenter {

enum class TRole { None, Student, Teacher };

class TSession : public std::enable_shared_from_this<TSession> {
 public:
  using TPacketHandler = std::function<void(TSession& ASession, const velotap::TPacket& APacket)>;
  using TClosedHandler = std::function<void(TSession& ASession)>;
  // Called when output was queued and is waiting for Flush.
  using TOutputHandler = std::function<void(TSession& ASession)>;

  TSession(asio::ip::tcp::socket ASocket, int32_t AID, size_t AMaxPending, TPacketHandler AOnPacket,
           TClosedHandler AOnClosed, TOutputHandler AOnOutput);

  void Start();
  // Queues one packet; a connection whose queue outgrows the limit is closed. Nothing is written
  // before Flush.
  void Send(uint8_t AType, const std::string& APayload);
  void Flush();
  // Closes the connection once (the reason goes to the trace when not empty); OnClosed follows.
  void Close(const std::string& AReason);
  bool Closed() const { return FClosed; }

  int32_t ID() const { return FID; }
  const std::string& Address() const { return FAddress; }
  std::chrono::steady_clock::time_point LastReceived() const { return FLastReceived; }

  // Protocol state, kept by the server.
  TRole Role = TRole::None;
  bool LoginPending = false;
  std::string UserID;
  // Student: its open question and the teacher's connection (0: nobody has taken it).
  int64_t QuestionID = 0;
  std::string DocID;
  int32_t TeacherID = 0;
  // Teacher: the students whose questions it took.
  std::set<int32_t> Students;

 private:
  void StartRead();
  void StartWrite();

  asio::ip::tcp::socket FSocket;
  int32_t FID;
  std::string FAddress;
  size_t FMaxPending;
  TPacketHandler FOnPacket;
  TClosedHandler FOnClosed;
  TOutputHandler FOnOutput;
  bool FFlushRequested = false;
  velotap::TPacketReader FReader;
  std::array<char, 32768> FBuffer;
  std::deque<std::string> FOutput;
  size_t FPending = 0;
  bool FWriting = false;
  bool FClosed = false;
  std::chrono::steady_clock::time_point FLastReceived;
};

}  // namespace callcenter
