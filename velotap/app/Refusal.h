#pragma once

// What the student is told when the call center refuses the call (ErLogin, IDinUse, IDhasTaken):
// the words, in the student's language (Korean for a Korean locale, else English), and what the
// one button does: close the window, the question not filed.
// Threading: values and pure functions.

#include <string>

#include <wire/TextProtocol.h>

namespace velotap {

struct TRefusalText {
  std::string Title;
  std::string Message;
  std::string Button;
};

// AType is the refusal's packet type, AReason the server's "reason" (may be empty).
TRefusalText RefusalText(wire::TTextPacket AType, const std::string& AReason, bool AKorean);

// Whether the user's locale (LC_ALL, LC_MESSAGES, LANG, in that order) is Korean.
bool KoreanLocale();

}  // namespace velotap
