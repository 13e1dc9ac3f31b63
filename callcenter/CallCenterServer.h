#pragma once

// The call-center text server: accepts student and teacher connections, gives each a number,
// logs them in, files questions, hands them to teachers and relays chat and the remote-control
// handshake strictly between a student and the teacher who took its question.
//
// Threading: Run drives everything on the calling thread (the one I/O thread); Stop may be called
// from any thread. Password checks run on a pool of hashing workers, one per core; checkpoints on
// a worker of their own.

#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <asio.hpp>

#include <foundation/JsonData.h>
#include <wire/TextMessages.h>

#include "AccountBackOff.h"
#include "CallStore.h"
#include "MinuteLimiter.h"
#include "ServerSettings.h"
#include "Client.h"

namespace callcenter {

class TCallCenterServer {
 public:
  // Opens the database in ADataFolder, ends the questions left open by a previous run (but those
  // filed for an answer by e-mail), purges old ones and listens on the settings' port on the
  // settings' addresses (every IPv4 address when none; port 0: a free port, the same on all).
  // Throws on failure.
  TCallCenterServer(const std::string& ADataFolder, const TServerSettings& ASettings);
  ~TCallCenterServer();

  int Port() const { return FPort; }
  void Run();
  // Stops accepting, tells every client that the server restarts, lets that reach them (a second
  // at most) and ends Run.
  void Stop();

  // Questions a page of the list holds when the viewer names no count, and at most.
  static constexpr int kPageSize = 50;
  static constexpr int kMaxPageSize = 200;

 private:
  void Listen(const asio::ip::address& AAddress, uint16_t APort);
  void StartAccept(asio::ip::tcp::acceptor& AAcceptor);
  void Accepted(asio::ip::tcp::socket ASocket);
  void StartTick();
  void StartPurges();
  void Purge();
  void StartCheckpoints();
  void Tick();
  void OnPacket(TClient& ASession, wire::TPacket APacket);
  void OnClosed(int32_t AID);
  void Dispatch(TClient& ASession, const wire::TTextMessage& AMessage);

  void LoginStudent(TClient& ASession, const wire::TLogin& ALogin);
  void LoginTeacher(TClient& ASession, const wire::TLogin& ALogin);
  void FinishTeacherLogin(TClient& ASession, const std::string& AUserID, bool AOk);
  bool CheckLoginStart(TClient& ASession, const wire::TLogin& ALogin);
  void RefuseLogin(TClient& ASession, const std::string& AReason);
  // Counts a request that adds a row; false (and a trace line) once the connection is over its limit.
  bool AllowRowRequest(TClient& ASession, const char* AWhat);
  void AskQuestion(TClient& ASession, const wire::TDocument& AQuestion);
  void EMailInquiry(TClient& ASession, const wire::TEMailInquiry& AInquiry);
  void AnsweredByEMail(TClient& ASession, const wire::TDocument& ADocument);
  void TakeQuestion(TClient& ASession, const wire::TStudent& ATake);
  void Chat(TClient& ASession, const wire::TChat& AChat);
  // Passes a peer request (end, remote control) to the peer it names.
  void Relay(TClient& ASession, const wire::TTextMessage& AMessage);
  void EndQuestion(TClient& ASession, TClient* APeer);
  void EndStudentQuestion(TClient& AStudent, const std::string& AWhy);
  void AskUserList(TClient& ASession, const wire::TListPage& APage);
  void AskChatHistory(TClient& ASession, const wire::TDocument& ADocument);
  void Notice(TClient& ASession, const wire::TNotice& ANotice);

  // The peer a session may address: a student's own teacher, or one of a teacher's students.
  TClient* PeerOf(TClient& ASession, int32_t APeerID);
  TClient* Find(int32_t AID);
  int TeacherCount() const;
  void SendToTeachers(uint8_t AType, const std::string& APayload);
  void Send(TClient& ASession, uint8_t AType, const foundation::TJsonData& ABody);
  // A line of the audit trail: who logged in, took, asked for or ended what.
  void Audit(const std::string& AText);
  // A line about a client's bad input, at most one a second per connection.
  void TraceBadInput(TClient& ASession, const std::string& AText);
  // Chat lines are written in one transaction per turn of the I/O loop, and the output of that turn
  // goes out only after its commit: a line is never delivered before it is stored.
  void BeginWrites();
  void ScheduleFlush();
  void Flush();

  TServerSettings FSettings;
  std::string FDataFolder;
  asio::io_context FContext;
  std::vector<std::unique_ptr<asio::ip::tcp::acceptor>> FAcceptors;
  // Prunes the limiters; each connection keeps its own keep-alive and idle timer.
  asio::steady_timer FTimer;
  asio::steady_timer FCheckpointTimer;
  asio::steady_timer FPurgeTimer;
  asio::steady_timer FStopTimer;
  // Checkpoints: slow disk work, beside the I/O thread.
  asio::thread_pool FWorker{1};
  // Password checks: slow on purpose, one worker per core so that one login never waits behind
  // another's hash.
  asio::thread_pool FHashers;
  // The hash an unknown name is checked against, so that it costs as long as a known one.
  std::shared_future<std::string> FDummyHash;
  std::unique_ptr<TCallStore> FStore;        // I/O thread
  std::unique_ptr<TCallStore> FWorkerStore;  // the worker's own connection
  TMinuteLimiter FAddressLogins;   // teacher logins per address
  TMinuteLimiter FAccountLogins;   // teacher logins per account
  TMinuteLimiter FRowRequests;     // rows added per connection
  TAccountBackOff FBackOff;
  std::unordered_map<std::string, int> FConnectionsPerAddress;
  bool FStopping = false;
  // Shared: a handler that runs keeps its own client alive while a send it makes closes others.
  std::map<int32_t, std::shared_ptr<TClient>> FSessions;
  int32_t FNextID = 1;
  bool FInTransaction = false;
  bool FFlushPosted = false;
  std::vector<std::shared_ptr<TClient>> FWaitingOutput;
  int FPort = 0;
};

}  // namespace callcenter
