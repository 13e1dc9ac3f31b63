#include "CallCenterServer.h"

#include <ctime>

#include <foundation/Trace.h>
#include <wire/Packet.h>
#include <wire/TextMessages.h>

namespace callcenter {

using foundation::Format;
using foundation::TJsonData;
using foundation::Trace;
using wire::TTextPacket;
using wire::TTextMessage;

namespace {

constexpr uint8_t T(wire::TTextPacket AType) { return uint8_t(AType); }

std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M", &local);
  return text;
}

std::string TypeText(uint8_t AType) {
  const std::string name = wire::TextPacketName(AType);
  return name.empty() ? std::to_string(int(AType)) : name;
}

}  // namespace

TCallCenterServer::TCallCenterServer(const std::string& ADataFolder, const TServerSettings& ASettings)
    : FSettings(ASettings),
      FDataFolder(ADataFolder),
      FAcceptor(FContext),
      FTimer(FContext),
      FCheckpointTimer(FContext),
      FRateLimiter(ASettings.LoginsPerMinute) {
  FStore = std::make_unique<TCallStore>(ADataFolder + "/callcenter.db");
  FWorkerStore = std::make_unique<TCallStore>(ADataFolder + "/callcenter.db");
  FStore->SetAutoCheckpoint(false);
  const asio::ip::tcp::endpoint endpoint(asio::ip::tcp::v4(), uint16_t(FSettings.Port));
  FAcceptor.open(endpoint.protocol());
  FAcceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
  FAcceptor.bind(endpoint);
  FAcceptor.listen(asio::socket_base::max_listen_connections);
  FPort = FAcceptor.local_endpoint().port();
  StartAccept();
  StartTick();
  StartCheckpoints();
}

TCallCenterServer::~TCallCenterServer() {
  FWorker.join();
  if (FInTransaction) {
    try {
      FStore->Commit();
    } catch (const std::exception& e) {
      Trace(std::string("TCallCenterServer - ") + e.what());
    }
  }
  std::vector<std::shared_ptr<TClient>> sessions;
  for (auto& [id, session] : FSessions) sessions.push_back(session);
  for (auto& session : sessions) session->Close(std::string());
}

void TCallCenterServer::Run() { FContext.run(); }

void TCallCenterServer::Stop() {
  asio::post(FContext, [this] {
    asio::error_code ignored;
    FAcceptor.close(ignored);
    FTimer.cancel();
    FCheckpointTimer.cancel();
    Flush();
    std::vector<std::shared_ptr<TClient>> sessions;
    for (auto& [id, session] : FSessions) sessions.push_back(session);
    for (auto& session : sessions) session->Close(std::string());
    FContext.stop();
  });
}

void TCallCenterServer::StartAccept() {
  FAcceptor.async_accept([this](const asio::error_code& AError, asio::ip::tcp::socket ASocket) {
    if (AError) {
      if (AError == asio::error::operation_aborted) return;
      // Out of descriptors and the like: the listener stays; try again shortly.
      Trace("TCallCenterServer.Accept - " + AError.message());
      auto retry = std::make_shared<asio::steady_timer>(FContext, std::chrono::milliseconds(100));
      retry->async_wait([this, retry](const asio::error_code& AWaitError) {
        if (!AWaitError) StartAccept();
      });
      return;
    }
    // Numbers are unique among the connected clients; after a wrap the ones in use are skipped.
    while (FNextID <= 0 || FSessions.count(FNextID)) FNextID = FNextID <= 0 ? 1 : FNextID + 1;
    const int32_t id = FNextID++;
    wire::TPacketSession::TOptions options;
    options.KeepAlive = std::chrono::milliseconds(FSettings.KeepAliveMs);
    options.IdleTimeout = std::chrono::milliseconds(FSettings.IdleTimeoutMs);
    options.MaxPending = size_t(FSettings.MaxPendingKB) * 1024;
    options.HoldOutput = true;
    options.Label = Format("connection %d", id);
    auto session = std::make_shared<TClient>(id, std::make_shared<wire::TPacketSession>(std::move(ASocket), options));
    FSessions[id] = session;
    session->Link->Start(
        [this, id](wire::TPacketSession&, wire::TPacket APacket) {
          const auto found = FSessions.find(id);
          if (found == FSessions.end()) return;
          const auto client = found->second;  // lives through the call, whatever it closes
          OnPacket(*client, APacket);
        },
        [this, id](wire::TPacketSession&) { OnClosed(id); },
        [this, id](wire::TPacketSession&) {
          const auto found = FSessions.find(id);
          if (found == FSessions.end()) return;
          FWaitingOutput.push_back(found->second);
          ScheduleFlush();
        });
    TJsonData body;
    body.SetIntegers("id", id);
    Send(*session, T(TTextPacket::ptConnectionID), body);
    StartAccept();
  });
}

void TCallCenterServer::BeginWrites() {
  if (FInTransaction) return;
  FStore->Begin();
  FInTransaction = true;
  ScheduleFlush();
}

void TCallCenterServer::ScheduleFlush() {
  if (FFlushPosted) return;
  FFlushPosted = true;
  asio::post(FContext, [this] { Flush(); });
}

void TCallCenterServer::Flush() {
  FFlushPosted = false;
  if (FInTransaction) {
    FInTransaction = false;
    try {
      FStore->Commit();
    } catch (const std::exception& e) {
      Trace(std::string("TCallCenterServer.Flush - ") + e.what());
    }
  }
  auto sessions = std::move(FWaitingOutput);
  FWaitingOutput.clear();
  for (auto& session : sessions) session->Link->Flush();
}

void TCallCenterServer::StartTick() {
  FTimer.expires_after(std::chrono::milliseconds(FSettings.KeepAliveMs));
  FTimer.async_wait([this](const asio::error_code& AError) {
    if (AError) return;
    Tick();
    StartTick();
  });
}

void TCallCenterServer::StartCheckpoints() {
  FCheckpointTimer.expires_after(std::chrono::seconds(1));
  FCheckpointTimer.async_wait([this](const asio::error_code& AError) {
    if (AError) return;
    asio::post(FWorker, [this] {
      try {
        FWorkerStore->Checkpoint();
      } catch (const std::exception& e) {
        Trace(std::string("TCallCenterServer.Checkpoint - ") + e.what());
      }
    });
    StartCheckpoints();
  });
}

void TCallCenterServer::Tick() { FRateLimiter.Prune(std::chrono::steady_clock::now()); }

void TCallCenterServer::OnClosed(int32_t AID) {
  const auto found = FSessions.find(AID);
  if (found == FSessions.end()) return;
  const auto keep = found->second;  // the client outlives this call
  TClient& ASession = *keep;
  FSessions.erase(found);
  TJsonData out;
  out.SetIntegers("id", ASession.ID);
  if (ASession.Role == TRole::Student) {
    if (TClient* teacher = Find(ASession.TeacherID)) {
      teacher->Students.erase(ASession.ID);
      Send(*teacher, T(TTextPacket::ptUserOut), out);
    } else if (ASession.QuestionID != 0) {
      // Teachers drop a waiting question of a student that has gone from their lists.
      SendToTeachers(T(TTextPacket::ptUserOut), out.Text());
    }
  } else if (ASession.Role == TRole::Teacher) {
    for (int32_t id : ASession.Students) {
      if (TClient* student = Find(id)) {
        student->TeacherID = 0;
        Send(*student, T(TTextPacket::ptUserOut), out);
      }
    }
  }
}

TClient* TCallCenterServer::Find(int32_t AID) {
  auto it = FSessions.find(AID);
  return it == FSessions.end() || it->second->Closed() ? nullptr : it->second.get();
}

int TCallCenterServer::TeacherCount() const {
  int count = 0;
  for (const auto& [id, session] : FSessions)
    if (session->Role == TRole::Teacher && !session->Closed()) ++count;
  return count;
}

void TCallCenterServer::Send(TClient& ASession, uint8_t AType, const TJsonData& ABody) {
  ASession.Send(AType, ABody.Text());
}

void TCallCenterServer::SendToTeachers(uint8_t AType, const std::string& APayload) {
  std::vector<std::shared_ptr<TClient>> teachers;
  for (auto& [id, session] : FSessions)
    if (session->Role == TRole::Teacher) teachers.push_back(session);
  for (auto& teacher : teachers) teacher->Send(AType, APayload);
}

void TCallCenterServer::OnPacket(TClient& ASession, wire::TPacket APacket) {
  const uint8_t type = APacket.Type();
  if (type == 0 || type > wire::kLastTextPacket) {
    Trace(Format("TCallCenterServer.OnPacket - connection %d: packet type %d ignored", ASession.ID, int(type)));
    return;
  }
  // An empty payload is an empty body (the user-list request has none); anything else must be one
  // JSON object, or the peer is not speaking this protocol.
  auto decoded = wire::DecodeTextMessage(type, APacket.Text());
  if (!decoded) {
    if (decoded.Error().ends_with(wire::kNoJsonObject))
      ASession.Close(TypeText(type) + " with a body that is no JSON object");
    else
      Trace(Format("TCallCenterServer.OnPacket - connection %d: %s", ASession.ID, decoded.Error().c_str()));
    return;
  }
  try {
    Dispatch(ASession, decoded.Value());
  } catch (const std::exception& e) {
    // A store failure loses this request only; the connection and the server go on.
    Trace(Format("TCallCenterServer.%s - connection %d: %s", TypeText(type).c_str(), ASession.ID, e.what()));
  }
}

void TCallCenterServer::Dispatch(TClient& ASession, const TTextMessage& AMessage) {
  const auto type = AMessage.Type;
  const uint8_t code = uint8_t(type);
  if (type == TTextPacket::ptLoginStudent) return LoginStudent(ASession, AMessage.As<wire::TLogin>());
  if (type == TTextPacket::ptLoginTeacher) return LoginTeacher(ASession, AMessage.As<wire::TLogin>());
  const bool student = ASession.Role == TRole::Student, teacher = ASession.Role == TRole::Teacher;
  auto refuse = [&] {
    Trace(Format("TCallCenterServer.%s - connection %d (%s) may not send this", TypeText(code).c_str(), ASession.ID,
                 student ? "student" : teacher ? "teacher" : "not logged in"));
  };
  switch (type) {
    case TTextPacket::ptAskQuestion:
      return student ? AskQuestion(ASession, AMessage.As<wire::TDocument>()) : refuse();
    case TTextPacket::ptEMailInquiry: {
      if (!student) return refuse();
      const auto& inquiry = AMessage.As<wire::TEMailInquiry>();
      FStore->AddEMailInquiry(inquiry.EMail, inquiry.DocID, ASession.UserID);
      return;
    }
    case TTextPacket::ptDeleteEMailInquiry:
      if (!teacher) return refuse();
      FStore->DeleteEMailInquiry(AMessage.As<wire::TDocument>().DocID);
      return;
    case TTextPacket::ptTakeQuestion:
      return teacher ? TakeQuestion(ASession, AMessage.As<wire::TStudent>()) : refuse();
    case TTextPacket::ptChat:
      return student || teacher ? Chat(ASession, AMessage.As<wire::TChat>()) : refuse();
    case TTextPacket::ptEndQuestion:
    case TTextPacket::ptRemoteAccepted:
    case TTextPacket::ptRemoteCanceled:
    case TTextPacket::ptRemoteError:
      return student || teacher ? Relay(ASession, AMessage) : refuse();
    case TTextPacket::ptAskRemote:
      return teacher ? Relay(ASession, AMessage) : refuse();
    case TTextPacket::ptAskUserList:
      return teacher ? AskUserList(ASession) : refuse();
    case TTextPacket::ptAskChatHistory:
      return teacher ? AskChatHistory(ASession, AMessage.As<wire::TDocument>()) : refuse();
    case TTextPacket::ptNotice:
      return teacher ? Notice(ASession, AMessage.As<wire::TNotice>()) : refuse();
    default:
      Trace(Format("TCallCenterServer.Dispatch - connection %d: %s is not served", ASession.ID, TypeText(code).c_str()));
  }
}

bool TCallCenterServer::CheckLoginStart(TClient& ASession, const wire::TLogin& ALogin) {
  if (ASession.Role != TRole::None || ASession.LoginPending) {
    Trace(Format("TCallCenterServer.Login - connection %d is already logged in", ASession.ID));
    return false;
  }
  TJsonData refusal;
  if (!FRateLimiter.Allow(ASession.Address())) {
    Trace("TCallCenterServer.Login - too many logins from " + ASession.Address());
    refusal.SetValues("reason", "too many logins");
  } else if (ALogin.UserID.empty()) {
    refusal.SetValues("reason", "no user_id");
  } else {
    const int32_t tag = ALogin.Tag;
    if (tag % wire::kLoginTagModulus != ASession.ID % wire::kLoginTagModulus)
      Trace(Format("TCallCenterServer.Login - connection %d: the login tag %d does not repeat its number", ASession.ID, tag));
    return true;
  }
  Send(ASession, T(TTextPacket::ptErLogin), refusal);
  return false;
}

void TCallCenterServer::LoginStudent(TClient& ASession, const wire::TLogin& ALogin) {
  if (!CheckLoginStart(ASession, ALogin)) return;
  ASession.Role = TRole::Student;
  ASession.UserID = ALogin.UserID;
  TJsonData reply;
  reply.SetValues("user_id", ASession.UserID);
  reply.SetIntegers("user_level", 0);
  reply.SetIntegers("teacher_count", TeacherCount());
  Send(ASession, T(TTextPacket::ptOkLogin), reply);
}

void TCallCenterServer::LoginTeacher(TClient& ASession, const wire::TLogin& ALogin) {
  if (!CheckLoginStart(ASession, ALogin)) return;
  ASession.LoginPending = true;
  // Argon2id takes a noticeable moment by design: it runs beside the I/O thread, not on it.
  std::weak_ptr<TClient> weak = ASession.shared_from_this();
  const std::string user = ALogin.UserID, password = ALogin.UserPW;
  asio::post(FWorker, [this, weak, user, password] {
    bool ok = false;
    try {
      ok = FWorkerStore->CheckTeacher(user, password);
    } catch (const std::exception& e) {
      Trace("TCallCenterServer.LoginTeacher - " + std::string(e.what()));
    }
    asio::post(FContext, [this, weak, user, ok] {
      if (auto session = weak.lock(); session && !session->Closed()) FinishTeacherLogin(*session, user, ok);
    });
  });
}

void TCallCenterServer::FinishTeacherLogin(TClient& ASession, const std::string& AUserID, bool AOk) {
  ASession.LoginPending = false;
  if (!AOk) {
    Trace(Format("TCallCenterServer.LoginTeacher - connection %d (%s): wrong name or password for \"%s\"", ASession.ID,
                 ASession.Address().c_str(), AUserID.c_str()));
    TJsonData refusal;
    refusal.SetValues("reason", "wrong name or password");
    Send(ASession, T(TTextPacket::ptErLogin), refusal);
    return;
  }
  for (auto& [id, session] : FSessions) {
    if (session->Role == TRole::Teacher && session->UserID == AUserID) {
      TJsonData refusal;
      refusal.SetValues("user_id", AUserID);
      Send(ASession, T(TTextPacket::ptIDinUse), refusal);
      return;
    }
  }
  ASession.Role = TRole::Teacher;
  ASession.UserID = AUserID;
  TJsonData reply;
  reply.SetValues("user_id", AUserID);
  reply.SetIntegers("user_level", 1);
  reply.SetIntegers("teacher_count", TeacherCount());
  Send(ASession, T(TTextPacket::ptOkLogin), reply);
  // The questions already waiting, as if they had just come in.
  for (auto& [id, session] : FSessions) {
    if (session->Role != TRole::Student || session->QuestionID == 0 || session->TeacherID != 0) continue;
    TJsonData question;
    question.SetInt64s("question_id", session->QuestionID);
    question.SetIntegers("student_id", session->ID);
    question.SetValues("user_id", session->UserID);
    question.SetValues("doc_id", session->DocID);
    Send(ASession, T(TTextPacket::ptNewQuestion), question);
  }
}

void TCallCenterServer::AskQuestion(TClient& ASession, const wire::TDocument& AQuestion) {
  const std::string& docID = AQuestion.DocID;
  if (docID.empty() || ASession.QuestionID != 0) {
    Trace(Format("TCallCenterServer.AskQuestion - connection %d: %s", ASession.ID,
                 docID.empty() ? "no doc_id" : "a question is already open"));
    return;
  }
  ASession.QuestionID = FStore->AddQuestion(docID, ASession.UserID);
  ASession.DocID = docID;
  TJsonData question;
  question.SetInt64s("question_id", ASession.QuestionID);
  question.SetIntegers("student_id", ASession.ID);
  question.SetValues("user_id", ASession.UserID);
  question.SetValues("doc_id", docID);
  SendToTeachers(T(TTextPacket::ptNewQuestion), question.Text());
}

void TCallCenterServer::TakeQuestion(TClient& ASession, const wire::TStudent& ATake) {
  const int32_t studentID = ATake.StudentID;
  TClient* student = Find(studentID);
  if (!student || student->Role != TRole::Student || student->QuestionID == 0 || student->TeacherID != 0) {
    TJsonData refusal;
    refusal.SetIntegers("student_id", studentID);
    Send(ASession, T(TTextPacket::ptIDhasTaken), refusal);
    return;
  }
  FStore->TakeQuestion(student->QuestionID, ASession.UserID);
  student->TeacherID = ASession.ID;
  ASession.Students.insert(studentID);
  TJsonData taken;
  taken.SetIntegers("student_id", studentID);
  taken.SetIntegers("taker_id", ASession.ID);
  taken.SetValues("taker_user_id", ASession.UserID);
  taken.SetValues("doc_id", student->DocID);
  Send(*student, T(TTextPacket::ptTakenQuestion), taken);
  // Every teacher learns it, so that the question leaves their lists.
  SendToTeachers(T(TTextPacket::ptTakenQuestion), taken.Text());
}

TClient* TCallCenterServer::PeerOf(TClient& ASession, int32_t APeerID) {
  if (APeerID == 0) return nullptr;
  if (ASession.Role == TRole::Student) return APeerID == ASession.TeacherID ? Find(APeerID) : nullptr;
  if (ASession.Role == TRole::Teacher && ASession.Students.count(APeerID)) {
    TClient* student = Find(APeerID);
    return student && student->TeacherID == ASession.ID ? student : nullptr;
  }
  return nullptr;
}

void TCallCenterServer::Chat(TClient& ASession, const wire::TChat& AChat) {
  const int32_t toID = AChat.ToID;
  TClient* peer = PeerOf(ASession, toID);
  if (!peer) {
    Trace(Format("TCallCenterServer.Chat - connection %d may not talk to %d", ASession.ID, toID));
    return;
  }
  TClient& student = ASession.Role == TRole::Student ? ASession : *peer;
  // The sender's name and the time are the server's, never what the sender claims.
  TChatRow row{ASession.UserID, NowText(), AChat.Msg, AChat.Color};
  BeginWrites();
  FStore->AddChat(student.QuestionID, row);
  TJsonData out;
  out.SetIntegers("from_id", ASession.ID);
  out.SetIntegers("to_id", toID);
  out.SetValues("user_id", row.UserID);
  out.SetValues("time", row.Time);
  out.SetValues("msg", row.Msg);
  out.SetIntegers("color", row.Color);
  out.SetIntegers("user_level", 0);
  Send(*peer, T(TTextPacket::ptChat), out);
  // The sender's own window shows only what comes back from the server.
  Send(ASession, T(TTextPacket::ptChat), out);
}

void TCallCenterServer::Relay(TClient& ASession, const TTextMessage& AMessage) {
  const uint8_t type = uint8_t(AMessage.Type);
  const int32_t toID = AMessage.As<wire::TPeerRequest>().ToID;
  TClient* peer = PeerOf(ASession, toID);
  const bool end = type == T(TTextPacket::ptEndQuestion);
  if (!peer && !(end && toID == 0)) {
    Trace(Format("TCallCenterServer.%s - connection %d may not address %d", TypeText(type).c_str(), ASession.ID, toID));
    if (!end) return;
  }
  if (peer) {
    // The body goes on as it came, but for the two addresses, which are the server's.
    TJsonData out(AMessage.Json);
    out.SetIntegers("from_id", ASession.ID);
    out.SetIntegers("to_id", toID);
    Send(*peer, type, out);
  }
  if (end) EndQuestion(ASession, peer);
}

void TCallCenterServer::EndQuestion(TClient& ASession, TClient* APeer) {
  // A student ends its own question; a teacher ends the question of the student it addressed.
  TClient* student = ASession.Role == TRole::Student ? &ASession : APeer;
  if (!student || student->QuestionID == 0) return;
  FStore->EndQuestion(student->QuestionID);
  if (TClient* teacher = Find(student->TeacherID)) teacher->Students.erase(student->ID);
  student->QuestionID = 0;
  student->TeacherID = 0;
  student->DocID.clear();
}

void TCallCenterServer::AskUserList(TClient& ASession) {
  std::map<int64_t, int32_t> online;  // question -> student connection
  for (auto& [id, session] : FSessions)
    if (session->Role == TRole::Student && session->QuestionID != 0) online[session->QuestionID] = id;
  Send(ASession, T(TTextPacket::ptUserListStart), TJsonData("{}"));
  for (const auto& row : FStore->OpenQuestions()) {
    TJsonData item;
    item.SetInt64s("question_id", row.QuestionID);
    item.SetIntegers("student_id", online.count(row.QuestionID) ? online[row.QuestionID] : 0);
    item.SetValues("user_id", row.UserID);
    item.SetValues("doc_id", row.DocID);
    item.SetValues("status", row.Status);
    item.SetValues("taker_user_id", row.TakerUserID);
    Send(ASession, T(TTextPacket::ptUserIn), item);
  }
  Send(ASession, T(TTextPacket::ptUserListEnd), TJsonData("{}"));
}

void TCallCenterServer::AskChatHistory(TClient& ASession, const wire::TDocument& ADocument) {
  const std::string& docID = ADocument.DocID;
  TJsonData mark;
  mark.SetValues("doc_id", docID);
  Send(ASession, T(TTextPacket::ptChatHistoryStart), mark);
  for (const auto& row : FStore->ChatHistory(docID)) {
    TJsonData line;
    line.SetValues("user_id", row.UserID);
    line.SetValues("time", row.Time);
    line.SetValues("msg", row.Msg);
    line.SetIntegers("color", row.Color);
    line.SetIntegers("user_level", 0);
    Send(ASession, T(TTextPacket::ptChat), line);
  }
  Send(ASession, T(TTextPacket::ptChatHistoryEnd), mark);
}

void TCallCenterServer::Notice(TClient& ASession, const wire::TNotice& ANotice) {
  TJsonData out;
  out.SetValues("user_id", ASession.UserID);
  out.SetValues("time", NowText());
  out.SetValues("msg", ANotice.Msg);
  for (int32_t id : ASession.Students)
    if (TClient* student = Find(id)) Send(*student, T(TTextPacket::ptNotice), out);
}

}  // namespace callcenter
