#pragma once

// The one connection to the call-center text server: logs in, files the question, carries the chat
// and the remote-control handshake, and decodes every packet the server sends into a message of
// its type (a body that is no JSON object reads as empty; one whose numbers are no numbers is
// traced and dropped). It keeps the connection number the server gave and the login
// record the server returned.
//
// The client calls nobody above it: its outputs are the events below, which fire on the socket's
// I/O thread; whoever subscribes hands them to its own thread (the windows post them on the bus).
// Threading: set the events before Connect; senders may be called from any thread; the properties
// are written on the I/O thread (FLock guards the login record) and read from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include <foundation/JsonData.h>
#include <velotap/net/SuperSocketClient.h>

#include <wire/TextMessages.h>

namespace velotap {

class TTextClient {
 public:
  // The system's window-text colour (a system colour: high byte 0xFF, index 8).
  static constexpr int32_t kWindowTextColor = int32_t(0xFF000008);

  TTextClient();
  ~TTextClient();
  TTextClient(const TTextClient&) = delete;
  TTextClient& operator=(const TTextClient&) = delete;

  // The one client of the process, created on first use.
  static TTextClient& Obj();

  void Connect(const std::string& AHost, int APort);
  void Disconnect();
  void Terminate();
  // Sends AText as the payload of a packet of that type; nothing happens while not connected.
  void Send(wire::TTextPacket APacketType, const std::string& AText);

  void sp_LoginStudent(const std::string& AUserID, const std::string& AUserPW);
  void sp_LoginTeacher(const std::string& AUserID, const std::string& AUserPW);
  void sp_AskQuestion(const std::string& ADocID);
  void sp_TakeQuestion(int32_t AStudentID);
  void sp_EndQuestion(int32_t APeerID);
  void sp_AskRemote(int32_t APeerID);
  void sp_RemoteError(int32_t APeerID);
  void sp_RemoteCanceled(int32_t APeerID);
  void sp_RemoteAccepted(int32_t APeerID, int32_t ACode);
  void sp_EMailInquiry(const std::string& AEMail, const std::string& ADocID);
  void sp_DeleteEMailInquiry(const std::string& ADocID);
  // The first page of the open questions, newest first.
  void sp_AskUserList();
  // The page of questions older than ABefore (the "before" of the last page's UserListEnd).
  void sp_AskUserList(int64_t ABefore, int32_t ACount = 0);
  void sp_Chat(int32_t AToID, const std::string& AMsg, int32_t AColor);
  // Sent with the chat type, as the server expects these two bodies under it.
  void sp_Whisper(const std::string& AIDs, const std::string& AMsg, int32_t AColor);
  void sp_UserStatus(const std::string& AStatus);
  void sp_CallSender();
  void sp_KickOut(const std::string& AUserID);
  void sp_UserLevel(const std::string& AUserID, int32_t AUserLevel);
  void sp_Mute(const std::string& AUserID, bool AMute);
  void sp_Notice(const std::string& AMsg);
  // The history of one question's chat (teachers).
  void sp_AskChatHistory(const std::string& ADocID);

  bool Connected() const { return FSocket.Connected(); }
  int32_t ConnectionID() const { return FConnectionID.load(); }
  std::string ChannelID() const { return FChannelID; }
  std::string UserID() const;
  int32_t UserLevel() const;
  foundation::TJsonData LoginRecord() const;
  // The socket, for its idle timing and for the tests.
  TSuperSocketClient& Socket() { return FSocket; }

  // A received packet, decoded; its Json carries "Code" = the type's name, as the bus wants it.
  std::function<void(const wire::TTextMessage& AMessage)> OnMessage;
  std::function<void()> OnSocketConnected;
  // Once per Connect, when a live connection was lost.
  std::function<void()> OnSocketDisconnected;
  // A connect that failed.
  std::function<void()> OnSocketIsNotConnected;

  // The login tag for a connection number: a fresh random high part and the number's low part.
  static int32_t LoginTag(int32_t AConnectionID);

 private:
  void on_Received(wire::TPacket APacket);

  TSuperSocketClient FSocket{true};
  std::atomic<bool> FDisconnectedFired{false};
  std::string FChannelID;
  mutable std::mutex FLock;  // guards FJsonData
  foundation::TJsonData FJsonData;
  std::atomic<int32_t> FConnectionID{0};
};

}  // namespace velotap
