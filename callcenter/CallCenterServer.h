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
#include <wire/TextMessages.h>

#include "CallStore.h"
#include "LoginRateLimiter.h"
#include "ServerSettings.h"
#include "Client.h"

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
  void OnPacket(TClient& ASession, wire::TPacket APacket);
  void OnClosed(int32_t AID);
  void Dispatch(TClient& ASession, const wire::TTextMessage& AMessage);

  void LoginStudent(TClient& ASession, const wire::TLogin& ALogin);
  void LoginTeacher(TClient& ASession, const wire::TLogin& ALogin);
  void FinishTeacherLogin(TClient& ASession, const std::string& AUserID, bool AOk);
  bool CheckLoginStart(TClient& ASession, const wire::TLogin& ALogin);
  void AskQuestion(TClient& ASession, const wire::TDocument& AQuestion);
  void TakeQuestion(TClient& ASession, const wire::TStudent& ATake);
  void Chat(TClient& ASession, const wire::TChat& AChat);
  // Passes a peer request (end, remote control) to the peer it names.
  void Relay(TClient& ASession, const wire::TTextMessage& AMessage);
  void EndQuestion(TClient& ASession, TClient* APeer);
  void AskUserList(TClient& ASession);
  void AskChatHistory(TClient& ASession, const wire::TDocument& ADocument);
  void Notice(TClient& ASession, const wire::TNotice& ANotice);

  // The peer a session may address: a student's own teacher, or one of a teacher's students.
  TClient* PeerOf(TClient& ASession, int32_t APeerID);
  TClient* Find(int32_t AID);
  int TeacherCount() const;
  void SendToTeachers(uint8_t AType, const std::string& APayload);
  void Send(TClient& ASession, uint8_t AType, const foundation::TJsonData& ABody);
  // Chat lines are written in one transaction per turn of the I/O loop, and the output of that turn
  // goes out only after its commit: a line is never delivered before it is stored.
  void BeginWrites();
  void ScheduleFlush();
  void Flush();

  TServerSettings FSettings;
  std::string FDataFolder;
  asio::io_context FContext;
  asio::ip::tcp::acceptor FAcceptor;
  // Prunes the login rate limiter; each connection keeps its own keep-alive and idle timer.
  asio::steady_timer FTimer;
  asio::steady_timer FCheckpointTimer;
  // Password checks and checkpoints: the slow work, beside the I/O thread.
  asio::thread_pool FWorker{1};
  std::unique_ptr<TCallStore> FStore;        // I/O thread
  std::unique_ptr<TCallStore> FWorkerStore;  // the worker's own connection
  TLoginRateLimiter FRateLimiter;
  // Shared: a handler that runs keeps its own client alive while a send it makes closes others.
  std::map<int32_t, std::shared_ptr<TClient>> FSessions;
  int32_t FNextID = 1;
  bool FInTransaction = false;
  bool FFlushPosted = false;
  std::vector<std::shared_ptr<TClient>> FWaitingOutput;
  int FPort = 0;
};

}  // namespace callcenter
