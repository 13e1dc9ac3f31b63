#pragma once

// One client connection of the call center: its packet session and the protocol state the server
// keeps about it.
// Threading: the server's I/O thread.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include <wire/PacketSession.h>

namespace callcenter {

enum class TRole { None, Student, Teacher };

struct TClient : std::enable_shared_from_this<TClient> {
  TClient(int32_t AID, std::shared_ptr<wire::TPacketSession> ALink) : ID(AID), Link(std::move(ALink)) {}

  void Send(uint8_t AType, const std::string& APayload) { Link->Send(AType, APayload); }
  void Close(const std::string& AReason) { Link->Close(AReason); }
  bool Closed() const { return Link->Closed(); }
  const std::string& Address() const { return Link->Address(); }

  const int32_t ID;
  const std::shared_ptr<wire::TPacketSession> Link;

  TRole Role = TRole::None;
  bool LoginPending = false;
  std::string UserID;
  // Student: its open question and the teacher's connection (0: nobody has taken it).
  int64_t QuestionID = 0;
  std::string DocID;
  int32_t TeacherID = 0;
  // Teacher: the students whose questions it took.
  std::set<int32_t> Students;
};

}  // namespace callcenter
