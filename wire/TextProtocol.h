#pragma once

// The packet types of the call-center text protocol (one byte on the wire, in this order from 0) and
// the rule of the login tag that the server checks. Shared by the student client, the teacher
// console and the server.
// Threading: constants and pure functions only.

#include <cstdint>
#include <string>

namespace wire {

enum class TTextPacket : uint8_t {
  ptNone,
  ptLoginStudent,
  ptLoginTeacher,
  ptAskQuestion,
  ptNewQuestion,
  ptTakeQuestion,
  ptTakenQuestion,
  ptEndQuestion,
  ptAskRemote,
  ptRemoteError,
  ptRemoteCanceled,
  ptRemoteAccepted,
  ptEMailInquiry,
  ptDeleteEMailInquiry,
  ptConnectionID,
  ptLoginReceiver,
  ptLoginSender,
  ptInvisibleLogin,
  ptLogout,
  ptOkLogin,
  ptErLogin,
  ptIDinUse,
  ptIDhasTaken,
  ptAskUserList,
  ptUserIn,
  ptUserOut,
  ptUserListStart,
  ptUserListEnd,
  ptUserStatus,
  ptChat,
  ptWhisper,
  ptCallSender,
  ptKickOut,
  ptUserLevel,
  ptMute,
  ptNotice,
  ptOnAir,
  ptOffAir,
  ptAskChatHistory,
  ptChatHistoryStart,
  ptChatHistoryEnd,
};

inline constexpr uint8_t kLastTextPacket = uint8_t(TTextPacket::ptChatHistoryEnd);

// The message code of a type: its enumeration name without "pt"; empty for ptNone and for bytes
// that name no type.
std::string TextPacketName(uint8_t AType);
// The type of a code, ptNone when no type has that name.
TTextPacket TextPacketOf(const std::string& ACode);

// The login tag is R * M + (connection number rem M) with a fresh random R below M; the server
// accepts a login only when the low part repeats the number it gave the connection.
inline constexpr int32_t kLoginTagModulus = 32768;

}  // namespace wire
