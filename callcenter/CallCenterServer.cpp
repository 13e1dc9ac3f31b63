/*
 * Serves students and teachers over packet sessions: each accepted socket gets a connection
 * number, its text packets are decoded, checked against its role and routed to handlers that pair
 * a student's question with one teacher and relay chat and remote-control packets between them.
 * Handlers write to TCallStore inside a transaction opened on demand; one posted Flush commits it
 * and then releases the output the sessions hold back, so replies leave only after the commit.
 * Teacher passwords are checked on the hasher pool and the result is posted back to the I/O
 * thread. Timers prune the login limiters, checkpoint through a second store on the worker and
 * purge old questions.
 */
#include "CallCenterServer.h"

#include <wire/Acceptor.h>

#include <ctime>
#include <thread>

#include <sodium.h>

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

// The byte a text packet type travels as.
constexpr uint8_t T(wire::TTextPacket AType) { return uint8_t(AType); }

// Local wall-clock time as hours and minutes, for example "09:05"; it stamps chat lines and
// notices.
std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M", &local);
  return text;
}

// A name as the audit trail shows it: quoted, and no control character that could forge a line.
std::string Quoted(const std::string& AText) {
  std::string out = "\"";
  for (const char c : AText) {
    // A newline becomes \x0a, and a quote or backslash is escaped, so the quoted name can neither
    // break the line nor end its quotes early.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      out += Format("\\x%02x", unsigned(static_cast<unsigned char>(c)));
    else if (c == '"' || c == '\\')
      out += std::string("\\") + c;
    else
      out += c;
  }
  return out + "\"";
}

// Falls back to the decimal number for a type with no name.
std::string TypeText(uint8_t AType) {
  const std::string name = wire::TextPacketName(AType);
  return name.empty() ? std::to_string(int(AType)) : name;
}

}  // namespace

TCallCenterServer::TCallCenterServer(const std::string& ADataFolder, const TServerSettings& ASettings)
    : FSettings(ASettings),
      FDataFolder(ADataFolder),
      FTimer(FContext),
      FCheckpointTimer(FContext),
      FPurgeTimer(FContext),
      FStopTimer(FContext),
      FHashers(std::max(1u, std::thread::hardware_concurrency())),
      FAddressLogins(ASettings.LoginsPerMinute),
      FAccountLogins(ASettings.AccountLoginsPerMinute),
      FRowRequests(ASettings.RowRequestsPerMinute) {
  // Made at once on a hasher, so that it is ready long before the first unknown name comes.
  auto dummy = std::make_shared<std::promise<std::string>>();
  // A shared future, so every login can copy it; get() waits if the hash is not set yet.
  FDummyHash = dummy->get_future().share();
  asio::post(FHashers, [dummy] {
    try {
      char random[32];
      randombytes_buf(random, sizeof random);
      // A hash of 32 random bytes: it costs as much to verify as a real one.
      dummy->set_value(TCallStore::HashPassword(std::string(random, sizeof random)));
    } catch (...) {
      dummy->set_exception(std::current_exception());
    }
  });
  FStore = std::make_unique<TCallStore>(ADataFolder + "/callcenter.db");
  FWorkerStore = std::make_unique<TCallStore>(ADataFolder + "/callcenter.db");
  // Checkpoints are left to the once-a-second Checkpoint on FWorkerStore, run on the worker.
  FStore->SetAutoCheckpoint(false);
  // No student of a previous run is connected: its question can never be answered live. One filed
  // for an answer by e-mail waits for a teacher.
  if (const int ended = FStore->EndQuestionsWithoutEMail(); ended > 0)
    Audit(Format("%d question(s) left open by the previous run ended: their students are gone", ended));
  Purge();
  std::vector<asio::ip::address> addresses;
  for (const auto& text : FSettings.Listen) {
    asio::error_code error;
    const auto address = asio::ip::make_address(text, error);
    if (error) throw std::runtime_error("--listen " + text + ": not an IPv4 or IPv6 address");
    addresses.push_back(address);
  }
  // Without --listen addresses, the server listens on every IPv4 address.
  if (addresses.empty()) addresses.push_back(asio::ip::address_v4::any());
  // With port 0 the first listener picks the port and the others take the same.
  for (const auto& address : addresses) Listen(address, uint16_t(FPort ? FPort : FSettings.Port));
  StartTick();
  StartCheckpoints();
  StartPurges();
}

void TCallCenterServer::Listen(const asio::ip::address& AAddress, uint16_t APort) {
  auto acceptor = wire::OpenAcceptor(FContext, AAddress, APort);
  // The port actually bound, which matters when the asked port was 0.
  FPort = acceptor->local_endpoint().port();
  FAcceptors.push_back(std::move(acceptor));
  // The acceptor is held by pointer, so the reference StartAccept keeps stays valid as FAcceptors
  // grows.
  StartAccept(*FAcceptors.back());
}

TCallCenterServer::~TCallCenterServer() {
  // The worker and hashers finish their queued work before the store's last transaction is
  // committed.
  FWorker.join();
  FHashers.join();
  if (FInTransaction) {
    try {
      FStore->Commit();
    } catch (const std::exception& e) {
      Trace(std::string("TCallCenterServer - ") + e.what());
    }
  }
  // Closed from a copy, so that sessions leaving FSessions during Close do not disturb the loop.
  std::vector<std::shared_ptr<TClient>> sessions;
  for (auto& [id, session] : FSessions) sessions.push_back(session);
  for (auto& session : sessions) session->Close(std::string());
}

// Blocks until FContext is stopped, by Stop or otherwise.
void TCallCenterServer::Run() { FContext.run(); }

void TCallCenterServer::Stop() {
  // Posted so that it runs on the I/O thread with everything else; FStopping makes a second call
  // do nothing.
  asio::post(FContext, [this] {
    if (FStopping) return;
    FStopping = true;
    for (auto& acceptor : FAcceptors) {
      asio::error_code ignored;
      acceptor->close(ignored);
    }
    FTimer.cancel();
    FCheckpointTimer.cancel();
    FPurgeTimer.cancel();
    // Commits the open transaction and sends held output before the farewells are queued.
    Flush();
    Trace(Format("TCallCenterServer.Stop - the server stops; %zu client(s) told", FSessions.size()));
    TJsonData notice;
    notice.SetValues("user_id", "");
    notice.SetValues("time", NowText());
    notice.SetValues("code", "restart");
    notice.SetValues("msg", "서버가 다시 시작합니다. 잠시 후 다시 연결하세요. / The server is restarting; connect again in a moment.");
    std::vector<std::shared_ptr<TClient>> sessions;
    for (auto& [id, session] : FSessions) sessions.push_back(session);
    for (auto& session : sessions)
      session->Link->SendAndClose(T(TTextPacket::ptNotice), notice.Text(), std::chrono::seconds(1));
    // Each session closes once its farewell is written; the last one ends the loop (below, in
    // OnClosed), a peer that never reads at the latest after its second.
    if (FSessions.empty()) FContext.stop();
    // A backstop: ends the loop after two seconds even if some session has not closed.
    FStopTimer.expires_after(std::chrono::seconds(2));
    FStopTimer.async_wait([this](const asio::error_code& AError) {
      if (!AError) FContext.stop();
    });
  });
}

void TCallCenterServer::StartAccept(asio::ip::tcp::acceptor& AAcceptor) {
  AAcceptor.async_accept([this, &AAcceptor](const asio::error_code& AError, asio::ip::tcp::socket ASocket) {
    if (AError) {
      // operation_aborted comes when Stop closes the acceptor; no new accept is started then.
      if (AError == asio::error::operation_aborted || FStopping) return;
      // Out of descriptors and the like: the listener stays; try again shortly (one line a try).
      Trace("TCallCenterServer.Accept - " + AError.message() + "; trying again in 100 ms");
      // The timer is kept alive by its own shared pointer in the handler.
      auto retry = std::make_shared<asio::steady_timer>(FContext, std::chrono::milliseconds(100));
      retry->async_wait([this, retry, &AAcceptor](const asio::error_code& AWaitError) {
        if (!AWaitError && !FStopping) StartAccept(AAcceptor);
      });
      return;
    }
    Accepted(std::move(ASocket));
    // Rearms only after Accepted, so one accept is pending per listener at a time.
    StartAccept(AAcceptor);
  });
}

void TCallCenterServer::Accepted(asio::ip::tcp::socket ASocket) {
  // Numbers are unique among the connected clients; after a wrap the ones in use are skipped.
  while (FNextID <= 0 || FSessions.count(FNextID)) FNextID = FNextID <= 0 ? 1 : FNextID + 1;
  const int32_t id = FNextID++;
  wire::TPacketSession::TOptions options;
  options.KeepAlive = std::chrono::milliseconds(FSettings.KeepAliveMs);
  options.IdleTimeout = std::chrono::milliseconds(FSettings.IdleTimeoutMs);
  options.MaxPending = size_t(FSettings.MaxPendingKB) * 1024;
  // Output waits until Flush; the third callback below queues the session for it.
  options.HoldOutput = true;
  options.Label = Format("connection %d", id);
  auto link = std::make_shared<wire::TPacketSession>(std::move(ASocket), options);
  const std::string address = link->Address();
  // A refused connection is neither counted nor put in FSessions; it is started with handlers that
  // ignore everything so it can write its refusal and close within a second.
  if (FConnectionsPerAddress[address] >= FSettings.ConnectionsPerAddress) {
    Trace(Format("TCallCenterServer.Accept - %s already holds %d connections; refused", address.c_str(),
                 FSettings.ConnectionsPerAddress));
    TJsonData refusal;
    refusal.SetValues("reason", "too many connections from this address");
    link->Start([](wire::TPacketSession&, wire::TPacket) {}, [](wire::TPacketSession&) {});
    link->SendAndClose(T(TTextPacket::ptErLogin), refusal.Text(), std::chrono::seconds(1));
    return;
  }
  // Decremented again in OnClosed, which removes the entry at zero.
  ++FConnectionsPerAddress[address];
  auto session = std::make_shared<TClient>(id, std::move(link));
  FSessions[id] = session;
  session->Link->Start(
      [this, id](wire::TPacketSession&, wire::TPacket APacket) {
        const auto found = FSessions.find(id);
        if (found == FSessions.end()) return;
        // The copy keeps the client alive even if OnPacket closes it and OnClosed erases it from
        // FSessions.
        const auto client = found->second;  // lives through the call, whatever it closes
        OnPacket(*client, APacket);
      },
      [this, id](wire::TPacketSession&) { OnClosed(id); },
      [this, id](wire::TPacketSession&) {
        // Called when a session has held output; it is sent on the next posted Flush.
        const auto found = FSessions.find(id);
        if (found == FSessions.end()) return;
        FWaitingOutput.push_back(found->second);
        ScheduleFlush();
      });
  TJsonData body;
  body.SetIntegers("id", id);
  // The first packet a client gets is its connection number.
  Send(*session, T(TTextPacket::ptConnectionID), body);
}

void TCallCenterServer::BeginWrites() {
  // Writes join the open transaction until the posted Flush commits it, so one turn of the loop
  // makes one commit.
  if (FInTransaction) return;
  FStore->Begin();
  FInTransaction = true;
  ScheduleFlush();
}

void TCallCenterServer::ScheduleFlush() {
  // At most one Flush is posted at a time; Flush clears the flag first, so a later request posts
  // again.
  if (FFlushPosted) return;
  FFlushPosted = true;
  asio::post(FContext, [this] { Flush(); });
}

void TCallCenterServer::Flush() {
  FFlushPosted = false;
  if (FInTransaction) {
    FInTransaction = false;
    // A failed commit is traced and the loop goes on.
    try {
      FStore->Commit();
    } catch (const std::exception& e) {
      Trace(std::string("TCallCenterServer.Flush - ") + e.what());
    }
  }
  // Taken out first, so sessions queued while flushing wait for the next Flush.
  auto sessions = std::move(FWaitingOutput);
  FWaitingOutput.clear();
  for (auto& session : sessions) session->Link->Flush();
}

void TCallCenterServer::StartTick() {
  // Every KeepAliveMs; a canceled wait ends the chain.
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
    // Runs on the worker with its own store, so the I/O thread does not wait for it; the timer is
    // rearmed without waiting for the checkpoint.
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

void TCallCenterServer::StartPurges() {
  FPurgeTimer.expires_after(std::chrono::hours(6));
  FPurgeTimer.async_wait([this](const asio::error_code& AError) {
    if (AError) return;
    Purge();
    StartPurges();
  });
}

void TCallCenterServer::Purge() {
  // RetentionDays of zero or less turns purging off.
  if (FSettings.RetentionDays <= 0) return;
  try {
    // Commits the open transaction before purging.
    if (FInTransaction) Flush();
    if (const int purged = FStore->PurgeEndedBefore(FSettings.RetentionDays); purged > 0)
      Audit(Format("%d question(s) ended more than %d days ago purged with their chat lines", purged,
                   FSettings.RetentionDays));
  } catch (const std::exception& e) {
    Trace(std::string("TCallCenterServer.Purge - ") + e.what());
  }
}

void TCallCenterServer::Tick() {
  const auto now = std::chrono::steady_clock::now();
  FAddressLogins.Prune(now);
  FAccountLogins.Prune(now);
  FRowRequests.Prune(now);
  FBackOff.Prune(now);
}

void TCallCenterServer::Audit(const std::string& AText) { Trace(AText, "[audit] "); }

void TCallCenterServer::TraceBadInput(TClient& ASession, const std::string& AText) {
  ASession.Link->TraceBadInput(AText);
}

void TCallCenterServer::OnClosed(int32_t AID) {
  // A session closed a second time is not found and does nothing.
  const auto found = FSessions.find(AID);
  if (found == FSessions.end()) return;
  // The client is used below after its entry has been erased.
  const auto keep = found->second;  // the client outlives this call
  TClient& ASession = *keep;
  FSessions.erase(found);
  if (const auto count = FConnectionsPerAddress.find(ASession.Address());
      count != FConnectionsPerAddress.end() && --count->second <= 0)
    FConnectionsPerAddress.erase(count);
  // Its row-request count is keyed by its connection number, which a later connection can reuse.
  FRowRequests.Forget(std::to_string(ASession.ID));
  // While stopping, only the count is kept; the last session to close ends the loop.
  if (FStopping) {
    if (FSessions.empty()) FContext.stop();
    return;
  }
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
    if (ASession.QuestionID != 0) {
      // Nobody can answer a student who has gone, unless the question waits for an answer by e-mail.
      try {
        if (!FStore->HasEMailInquiry(ASession.DocID)) EndStudentQuestion(ASession, "the student left");
      } catch (const std::exception& e) {
        Trace(std::string("TCallCenterServer.OnClosed - ") + e.what());
      }
    }
  } else if (ASession.Role == TRole::Teacher) {
    // The students stay with their questions open but lose their teacher.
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
  // A closed session counts as gone here even while it is still in FSessions.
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
  // Sent from a copy, so sessions leaving FSessions during a send do not disturb the loop.
  std::vector<std::shared_ptr<TClient>> teachers;
  for (auto& [id, session] : FSessions)
    if (session->Role == TRole::Teacher) teachers.push_back(session);
  for (auto& teacher : teachers) teacher->Send(AType, APayload);
}

void TCallCenterServer::OnPacket(TClient& ASession, wire::TPacket APacket) {
  const uint8_t type = APacket.Type();
  // Type 0 and types past the last text packet are traced and dropped.
  if (type == 0 || type > wire::kLastTextPacket) {
    TraceBadInput(ASession, Format("TCallCenterServer.OnPacket - connection %d: packet type %d ignored", ASession.ID, int(type)));
    return;
  }
  // An empty payload is an empty body (the user-list request has none); anything else must be one
  // JSON object, or the peer is not speaking this protocol.
  auto decoded = wire::DecodeTextMessage(type, APacket.Text());
  if (!decoded) {
    // A body that is not a JSON object closes the connection; other decode errors are only traced.
    if (decoded.Error().ends_with(wire::kNoJsonObject))
      ASession.Close(TypeText(type) + " with a body that is no JSON object");
    else
      TraceBadInput(ASession, Format("TCallCenterServer.OnPacket - connection %d: %s", ASession.ID, decoded.Error().c_str()));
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
  // Logins are taken in any role; CheckLoginStart refuses a second one.
  if (type == TTextPacket::ptLoginStudent) return LoginStudent(ASession, AMessage.As<wire::TLogin>());
  if (type == TTextPacket::ptLoginTeacher) return LoginTeacher(ASession, AMessage.As<wire::TLogin>());
  const bool student = ASession.Role == TRole::Student, teacher = ASession.Role == TRole::Teacher;
  // A packet the role may not send is traced, with no reply to the sender.
  auto refuse = [&] {
    TraceBadInput(ASession, Format("TCallCenterServer.%s - connection %d (%s) may not send this", TypeText(code).c_str(), ASession.ID,
                 student ? "student" : teacher ? "teacher" : "not logged in"));
  };
  switch (type) {
    case TTextPacket::ptAskQuestion:
      return student ? AskQuestion(ASession, AMessage.As<wire::TDocument>()) : refuse();
    case TTextPacket::ptEMailInquiry:
      return student ? EMailInquiry(ASession, AMessage.As<wire::TEMailInquiry>()) : refuse();
    case TTextPacket::ptDeleteEMailInquiry:
      return teacher ? AnsweredByEMail(ASession, AMessage.As<wire::TDocument>()) : refuse();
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
      return teacher ? AskUserList(ASession, AMessage.As<wire::TListPage>()) : refuse();
    case TTextPacket::ptAskChatHistory:
      return teacher ? AskChatHistory(ASession, AMessage.As<wire::TDocument>()) : refuse();
    case TTextPacket::ptNotice:
      return teacher ? Notice(ASession, AMessage.As<wire::TNotice>()) : refuse();
    default:
      TraceBadInput(ASession, Format("TCallCenterServer.Dispatch - connection %d: %s is not served", ASession.ID, TypeText(code).c_str()));
  }
}

bool TCallCenterServer::CheckLoginStart(TClient& ASession, const wire::TLogin& ALogin) {
  // Traced and dropped; the session gets no reply.
  if (ASession.Role != TRole::None || ASession.LoginPending) {
    TraceBadInput(ASession, Format("TCallCenterServer.Login - connection %d is already logged in", ASession.ID));
    return false;
  }
  if (ALogin.UserID.empty()) {
    RefuseLogin(ASession, "no user_id");
    return false;
  }
  const int32_t tag = ALogin.Tag;
  // A tag that does not match is only traced; the login goes on.
  if (tag % wire::kLoginTagModulus != ASession.ID % wire::kLoginTagModulus)
    TraceBadInput(ASession,
                  Format("TCallCenterServer.Login - connection %d: the login tag %d does not repeat its number", ASession.ID, tag));
  return true;
}

void TCallCenterServer::RefuseLogin(TClient& ASession, const std::string& AReason) {
  TJsonData refusal;
  refusal.SetValues("reason", AReason);
  Send(ASession, T(TTextPacket::ptErLogin), refusal);
}

// Students are not limited per address: a whole school logs in from behind one router at the
// start of a lesson. Their connections per address are capped at accept.
void TCallCenterServer::LoginStudent(TClient& ASession, const wire::TLogin& ALogin) {
  // Students give no password and get level 0.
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
  const std::string& user = ALogin.UserID;
  const std::string who = Format("%s from %s (connection %d)", Quoted(user).c_str(), ASession.Address().c_str(), ASession.ID);
  const auto now = std::chrono::steady_clock::now();
  // Counted per address and per account name before the back-off, so even refused tries use up the
  // minute's allowance.
  if (!FAddressLogins.Allow(ASession.Address(), now) || !FAccountLogins.Allow(user, now)) {
    Audit("teacher login refused, too many attempts: " + who);
    RefuseLogin(ASession, "too many logins");
    return;
  }
  if (const auto wait = FBackOff.Remaining(user, now); wait.count() > 0) {
    Audit(Format("teacher login backed off for %llds more after repeated failures: %s", (long long)wait.count(), who.c_str()));
    RefuseLogin(ASession, Format("too many failed logins; try again in %lld s", (long long)wait.count()));
    return;
  }
  // Marks the session, so a second login packet is refused until FinishTeacherLogin clears it.
  ASession.LoginPending = true;
  // An unknown name is checked against a hash of the same cost, so that the answer takes as long
  // as for a name that exists.
  const std::optional<std::string> hash = FStore->TeacherHash(user);
  // Argon2id takes a noticeable moment by design: it runs on the hashers, not on the I/O thread.
  std::weak_ptr<TClient> weak = ASession.shared_from_this();
  // Everything the hasher needs is copied; the weak pointer lets a session that closes meanwhile
  // go, and its result is then dropped.
  asio::post(FHashers, [this, weak, user, hash, password = ALogin.UserPW, dummy = FDummyHash] {
    bool ok = false;
    try {
      // The verify runs first in every case, so an unknown name costs the same time; the has_value
      // test keeps the random dummy from ever letting one in.
      ok = TCallStore::VerifyPassword(hash ? *hash : dummy.get(), password) && hash.has_value();
    } catch (const std::exception& e) {
      Trace("TCallCenterServer.LoginTeacher - " + std::string(e.what()));
    }
    // Back on the I/O thread, which alone touches sessions and the back-off.
    asio::post(FContext, [this, weak, user, ok] {
      if (auto session = weak.lock(); session && !session->Closed()) FinishTeacherLogin(*session, user, ok);
    });
  });
}

void TCallCenterServer::FinishTeacherLogin(TClient& ASession, const std::string& AUserID, bool AOk) {
  ASession.LoginPending = false;
  const std::string who =
      Format("%s from %s (connection %d)", Quoted(AUserID).c_str(), ASession.Address().c_str(), ASession.ID);
  if (!AOk) {
    // Unknown names are counted the same way as known ones.
    const auto wait = FBackOff.Failed(AUserID);
    if (wait.count() > 0)
      Audit(Format("teacher login failed, wrong name or password; the account backs off for %llds: %s",
                   (long long)wait.count(), who.c_str()));
    else
      Audit("teacher login failed, wrong name or password: " + who);
    RefuseLogin(ASession, "wrong name or password");
    return;
  }
  // The back-off is cleared on a right password even when the account turns out to be in use
  // below.
  FBackOff.Succeeded(AUserID);
  for (auto& [id, session] : FSessions) {
    if (session->Role == TRole::Teacher && session->UserID == AUserID) {
      Audit("teacher login refused, the account is in use on another connection: " + who);
      TJsonData refusal;
      refusal.SetValues("user_id", AUserID);
      // The session stays not logged in, with LoginPending cleared, so it may try again.
      Send(ASession, T(TTextPacket::ptIDinUse), refusal);
      return;
    }
  }
  Audit("teacher login ok: " + who);
  ASession.Role = TRole::Teacher;
  ASession.UserID = AUserID;
  TJsonData reply;
  reply.SetValues("user_id", AUserID);
  reply.SetIntegers("user_level", 1);
  reply.SetIntegers("teacher_count", TeacherCount());
  Send(ASession, T(TTextPacket::ptOkLogin), reply);
  // The questions already waiting, as if they had just come in.
  for (auto& [id, session] : FSessions) {
    // Only students still connected whose question no teacher has taken.
    if (session->Role != TRole::Student || session->QuestionID == 0 || session->TeacherID != 0) continue;
    TJsonData question;
    question.SetInt64s("question_id", session->QuestionID);
    question.SetIntegers("student_id", session->ID);
    question.SetValues("user_id", session->UserID);
    question.SetValues("doc_id", session->DocID);
    Send(ASession, T(TTextPacket::ptNewQuestion), question);
  }
}

bool TCallCenterServer::AllowRowRequest(TClient& ASession, const char* AWhat) {
  // Counted per connection number.
  if (FRowRequests.Allow(std::to_string(ASession.ID))) return true;
  TraceBadInput(ASession, Format("TCallCenterServer.%s - connection %d is over its %d requests a minute; ignored", AWhat,
                                 ASession.ID, FSettings.RowRequestsPerMinute));
  return false;
}

void TCallCenterServer::AnsweredByEMail(TClient& ASession, const wire::TDocument& ADocument) {
  // The inquiry row goes at once; the question ends below only if no connected student has that
  // document.
  FStore->DeleteEMailInquiry(ADocument.DocID);
  // The teacher has answered by e-mail: the question is done, unless its student is still here.
  for (const auto& [id, session] : FSessions)
    if (session->Role == TRole::Student && session->DocID == ADocument.DocID) return;
  if (const int ended = FStore->EndQuestionsOf(ADocument.DocID); ended > 0)
    Audit(Format("question (%s) ended, answered by e-mail by teacher %s (connection %d)", Quoted(ADocument.DocID).c_str(),
                 Quoted(ASession.UserID).c_str(), ASession.ID));
}

void TCallCenterServer::EMailInquiry(TClient& ASession, const wire::TEMailInquiry& AInquiry) {
  if (!AllowRowRequest(ASession, "EMailInquiry")) return;
  FStore->AddEMailInquiry(AInquiry.EMail, AInquiry.DocID, ASession.UserID);
}

void TCallCenterServer::AskQuestion(TClient& ASession, const wire::TDocument& AQuestion) {
  const std::string& docID = AQuestion.DocID;
  // A student holds one open question at a time.
  if (docID.empty() || ASession.QuestionID != 0) {
    TraceBadInput(ASession, Format("TCallCenterServer.AskQuestion - connection %d: %s", ASession.ID,
                 docID.empty() ? "no doc_id" : "a question is already open"));
    return;
  }
  if (!AllowRowRequest(ASession, "AskQuestion")) return;
  // The store's number for the question, kept on the session until the question ends.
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
  // One reply covers every case: the student is gone, is no student, has no question, or another
  // teacher took it first; the first TakeQuestion handled wins.
  if (!student || student->Role != TRole::Student || student->QuestionID == 0 || student->TeacherID != 0) {
    TJsonData refusal;
    refusal.SetIntegers("student_id", studentID);
    Send(ASession, T(TTextPacket::ptIDhasTaken), refusal);
    return;
  }
  FStore->TakeQuestion(student->QuestionID, ASession.UserID);
  Audit(Format("question %lld (%s) taken by teacher %s (connection %d)", (long long)student->QuestionID,
               Quoted(student->DocID).c_str(), Quoted(ASession.UserID).c_str(), ASession.ID));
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
  // Only the paired connection is a peer; for a teacher the student must also name it as its
  // teacher.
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
    TraceBadInput(ASession, Format("TCallCenterServer.Chat - connection %d may not talk to %d", ASession.ID, toID));
    return;
  }
  // Chat lines are stored under the student's question, whoever sends them.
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
  // Written as 0 for both roles.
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
  // An end with to_id 0 is let through without a peer, for example a student ending a question no
  // teacher took.
  if (!peer && !(end && toID == 0)) {
    TraceBadInput(ASession,
                  Format("TCallCenterServer.%s - connection %d may not address %d", TypeText(type).c_str(), ASession.ID, toID));
    // An end addressed to someone else is still traced, yet ends a student's own question.
    if (!end) return;
  }
  if (peer) {
    TClient& student = ASession.Role == TRole::Student ? ASession : *peer;
    TClient& teacher = ASession.Role == TRole::Student ? *peer : ASession;
    const char* what = type == T(TTextPacket::ptAskRemote)        ? "remote control asked"
                       : type == T(TTextPacket::ptRemoteAccepted) ? "remote control started"
                       : type == T(TTextPacket::ptRemoteCanceled) ? "remote control ended"
                       : type == T(TTextPacket::ptRemoteError)    ? "remote control failed"
                                                                  : nullptr;
    if (what)
      Audit(Format("%s: question %lld (%s), teacher %s (connection %d), student %s (connection %d), by %s", what,
                   (long long)student.QuestionID, Quoted(student.DocID).c_str(), Quoted(teacher.UserID).c_str(), teacher.ID,
                   Quoted(student.UserID).c_str(), student.ID, &ASession == &student ? "the student" : "the teacher"));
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
  // Nothing to end when the teacher named no student of its own or the question is already over.
  if (!student || student->QuestionID == 0) return;
  EndStudentQuestion(*student, ASession.Role == TRole::Student ? "by the student"
                                                                 : "by teacher " + Quoted(ASession.UserID));
}

void TCallCenterServer::EndStudentQuestion(TClient& AStudent, const std::string& AWhy) {
  TClient* student = &AStudent;
  FStore->EndQuestion(student->QuestionID);
  Audit(Format("question %lld (%s) of student %s ended %s", (long long)student->QuestionID,
               Quoted(student->DocID).c_str(), Quoted(student->UserID).c_str(), AWhy.c_str()));
  // The teacher only loses the student from its set; it is not sent anything here.
  if (TClient* teacher = Find(student->TeacherID)) teacher->Students.erase(student->ID);
  student->QuestionID = 0;
  student->TeacherID = 0;
  student->DocID.clear();
}

void TCallCenterServer::AskUserList(TClient& ASession, const wire::TListPage& APage) {
  // Used to show which questions still have their student connected.
  std::map<int64_t, int32_t> online;  // question -> student connection
  for (auto& [id, session] : FSessions)
    if (session->Role == TRole::Student && session->QuestionID != 0) online[session->QuestionID] = id;
  // A count of 0 or less gives kPageSize; a larger one is cut to kMaxPageSize.
  const int count = APage.Count > 0 ? std::min(APage.Count, kMaxPageSize) : kPageSize;
  // One more than asked for tells whether older questions remain.
  auto rows = FStore->OpenQuestionsPage(std::max<int64_t>(APage.Before, 0), count + 1);
  // With count 20 and 21 rows returned, more is 1 and the list is cut to 20.
  const bool more = int(rows.size()) > count;
  if (more) rows.resize(size_t(count));
  TJsonData start;
  start.SetInt64s("before", std::max<int64_t>(APage.Before, 0));
  Send(ASession, T(TTextPacket::ptUserListStart), start);
  for (const auto& row : rows) {
    TJsonData item;
    item.SetInt64s("question_id", row.QuestionID);
    // 0 when the question's student is not connected.
    item.SetIntegers("student_id", online.count(row.QuestionID) ? online[row.QuestionID] : 0);
    item.SetValues("user_id", row.UserID);
    item.SetValues("doc_id", row.DocID);
    item.SetValues("status", row.Status);
    item.SetValues("taker_user_id", row.TakerUserID);
    Send(ASession, T(TTextPacket::ptUserIn), item);
  }
  TJsonData end;
  // The last row's question number; a client can send it back as before to get the next, older
  // page.
  end.SetInt64s("before", rows.empty() ? 0 : rows.back().QuestionID);
  end.SetIntegers("more", more ? 1 : 0);
  Send(ASession, T(TTextPacket::ptUserListEnd), end);
}

void TCallCenterServer::AskChatHistory(TClient& ASession, const wire::TDocument& ADocument) {
  // Lines are read for any document a teacher names; the start and end markers carry the same
  // doc_id.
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
  // Only the teacher's own students get it; closed ones are skipped.
  for (int32_t id : ASession.Students)
    if (TClient* student = Find(id)) Send(*student, T(TTextPacket::ptNotice), out);
}

}  // namespace callcenter
