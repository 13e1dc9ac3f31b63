/*
 * Maps packet type bytes to their message codes and back through a single name table indexed by
 * the type byte. The names must follow the enumeration's order, with "None" at index 0.
 */
#include "TextProtocol.h"

#include <array>

namespace wire {

namespace {

constexpr std::array<const char*, kLastTextPacket + 1> kNames = {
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

std::string TextPacketName(uint8_t AType) {
  // Byte 0 and bytes above 40 give an empty string, so callers cannot tell them apart.
  if (AType == 0 || AType > kLastTextPacket) return {};
  return kNames[AType];
}

TTextPacket TextPacketOf(const std::string& ACode) {
  // The search starts at 1, so the code "None" is not found and, like any unknown code, yields
  // ptNone.
  for (size_t i = 1; i < kNames.size(); ++i)
    if (ACode == kNames[i]) return TTextPacket(i);
  return TTextPacket::ptNone;
}

}  // namespace wire
