#pragma once

// The call-center text server: accepts student and teacher connections, gives each a number,
// logs them in, files questions, hands them to teachers and relays chat and the remote-control
// handshake strictly between a student and the teacher who took its question.
//
// Threading: Run drives everything on the calling thread (the one I/O thread); Stop may be called
// from any thread. Password checks run on a worker of their own.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <asio.hpp>

#include <foundation/JsonData.h>

#include "CallStore.h"
#include "LoginRateLimiter.h"
#include "ServerSettings.h"
#include "Session.h"

namespace callcenter {

class TCallCenterServer {
 public:
  // Opens the database in ADataFolder and listens on the settings' port on every address
  // (0: a free port). Throws on failure.
  TCallCenterServer(const std::string& ADataFolder, const TServerSettings& ASettings);
  ~TCallCenterServer();

  int Port() const { return FPort; }
  void Run();
  void Stop();

 private:
  void StartAccept();
  void StartTick();
  void StartCheckpoints();
  void Tick();
  void OnPacket(TSession& ASession, const velotap::TPacket& APacket);
  void OnClosed(TSession& ASession);
  void Dispatch(TSession& ASession, uint8_t AType, const foundation::TJsonData& ABody);

  void LoginStudent(TSession& ASession, const foundation::TJsonData& ABody);
  void LoginTeacher(TSession& ASession, const foundation::TJsonData& ABody);
  void FinishTeacherLogin(TSession& ASession, const std::string& AUserID, bool AOk);
  bool CheckLoginStart(TSession& ASession, const foundation::TJsonData& ABody);
  void AskQuestion(TSession& ASession, const foundation::TJsonData& ABody);
  void TakeQuestion(TSession& ASession, const foundation::TJsonData& ABody);
  void Chat(TSession& ASession, const foundation::TJsonData& ABody);
  void Relay(TSession& ASession, uint8_t AType, const foundation::TJsonData& ABody);
  void EndQuestion(TSession& ASession, TSession* APeer);
  void AskUserList(TSession& ASession);
  void AskChatHistory(TSession& ASession, const foundation::TJsonData& ABody);
  void Notice(TSession& ASession, const foundation::TJsonData& ABody);

  // The peer a session may address: a student's own teacher, or one of a teacher's students.
  TSession* PeerOf(TSession& ASession, int32_t APeerID);
  TSession* Find(int32_t AID);
  int TeacherCount() const;
  void SendToTeachers(uint8_t AType, const std::string& APayload);
  void Send(TSession& ASession, uint8_t AType, const foundation::TJsonData& ABody);
  // Chat lines are written in one transaction per turn of the I/O loop, and the output of that turn
  // goes out only after its commit: a line is never delivered before it is stored.
  void BeginWrites();
  void ScheduleFlush();
  void Flush();

  TServerSettings FSettings;
  std::string FDataFolder;
  asio::io_context FContext;
  asio::ip::tcp::acceptor FAcceptor;
  asio::steady_timer FTimer;
  asio::steady_timer FCheckpointTimer;
  // Password checks and checkpoints: the slow work, beside the I/O thread.
  asio::thread_pool FWorker{1};
  std::unique_ptr<TCallStore> FStore;        // I/O thread
  std::unique_ptr<TCallStore> FWorkerStore;  // the worker's own connection
  TLoginRateLimiter FRateLimiter;
  std::map<int32_t, std::shared_ptr<TSession>> FSessions;
  int32_t FNextID = 1;
  bool FInTransaction = false;
  bool FFlushPosted = false;
  std::vector<std::shared_ptr<TSession>> FWaitingOutput;
  int FPort = 0;
};

}  // namespace callcenter
