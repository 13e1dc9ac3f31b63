/*
 * Maps packet type numbers to their names and back through one table indexed by type number, with
 * index 0 holding None.
 */
#include "TextProtocol.h"

#include <array>

namespace velotap {

namespace {

// Entries follow the type numbering, so the position is the number: index 14 is ConnectionID and
// index 29 is Chat.
constexpr std::array<const char*, kLastPacketType + 1> kNames = {
    "None",          "LoginStudent",     "LoginTeacher",     "AskQuestion",    "NewQuestion",
    "TakeQuestion",  "TakenQuestion",    "EndQuestion",      "AskRemote",      "RemoteError",
    "RemoteCanceled", "RemoteAccepted",  "EMailInquiry",     "DeleteEMailInquiry", "ConnectionID",
    "LoginReceiver", "LoginSender",      "InvisibleLogin",   "Logout",         "OkLogin",
    "ErLogin",       "IDinUse",          "IDhasTaken",       "AskUserList",    "UserIn",
    "UserOut",       "UserListStart",    "UserListEnd",      "UserStatus",     "Chat",
    "Whisper",       "CallSender",       "KickOut",          "UserLevel",      "Mute",
    "Notice",        "OnAir",            "OffAir",           "AskChatHistory", "ChatHistoryStart",
    "ChatHistoryEnd",
};

}  // namespace

std::string PacketTypeName(uint8_t AType) {
  // Both 0 and numbers past the last type give an empty string, so the table is never read out of
  // range.
  if (AType == 0 || AType > kLastPacketType) return {};
  return kNames[AType];
}

TPacketType PacketTypeOf(const std::string& ACode) {
  // The search starts at 1, so "None" and any unknown code both yield ptNone.
  for (size_t i = 1; i < kNames.size(); ++i)
    if (ACode == kNames[i]) return TPacketType(i);
  return TPacketType::ptNone;
}

}  // namespace velotap
