/*
 * Picks the title and button by language alone, and the message by the packet type first, then by
 * the server's reason.
 */
#include "Refusal.h"

#include <cstdlib>

namespace velotap {

TRefusalText RefusalText(wire::TTextPacket AType, const std::string& AReason, bool AKorean) {
  using enum wire::TTextPacket;
  TRefusalText text;
  text.Title = AKorean ? "접속할 수 없습니다" : "Cannot connect";
  text.Button = AKorean ? "닫기" : "Close";
  // The server's reasons that a student can act on; any other reads as a plain refusal.
  const bool busy = AReason.starts_with("too many");
  if (AType == ptIDinUse) {
    text.Message = AKorean ? "같은 이름으로 이미 접속 중입니다.\n다른 창을 닫고 다시 질문하세요."
                           : "This name is already connected.\nClose the other window and ask again.";
  } else if (AType == ptIDhasTaken) {
    text.Message = AKorean ? "이 질문은 이미 처리되었습니다.\n창을 닫고 다시 질문하세요."
                           : "This question has already been handled.\nClose the window and ask again.";
  } else if (busy) {
    text.Message = AKorean ? "지금은 서버가 너무 바쁩니다.\n잠시 후 다시 질문하세요."
                           : "The server is too busy right now.\nAsk again in a moment.";
  } else {
    text.Message = AKorean ? "서버가 접속을 거절했습니다.\n선생님께 알려 주세요."
                           : "The server refused the connection.\nPlease tell your teacher.";
  }
  return text;
}

bool KoreanLocale() {
  // The first variable that is set and non-empty decides: LC_ALL "C" with LANG "ko_KR.UTF-8" gives
  // false, an empty LC_ALL lets LANG decide.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return std::string(value).starts_with("ko");
  }
  // No locale variable set means English.
  return false;
}

}  // namespace velotap
