#pragma once

// Byte-level text helpers of the lesson converter. The markup's tags and placeholders are ASCII, so
// "letter case ignored" folds ASCII letters only; everything else is compared byte for byte, which
// keeps positions in a folded copy valid in the original.
// Threading: stateless, any thread.

#include <string>
#include <string_view>
#include <vector>

#include "foundation/TextUtils.h"

namespace orvex2html {

using foundation::FindLineBreak;
using foundation::SplitLines;

// Without the characters up to and including the blank (code 32) at either end, like the
// profile and list routines of the markup's tools.
std::string_view TrimView(std::string_view AText);
// True when the text holds nothing but blanks and control characters.
bool IsBlank(std::string_view AText);

// ASCII case-insensitive tests; APattern must be lower-case.
bool StartsWithI(std::string_view AText, std::string_view APattern);
size_t FindI(std::string_view AText, std::string_view APattern, size_t AFrom = 0);
size_t RFindI(std::string_view AText, std::string_view APattern);
bool EqualsI(std::string_view AText, std::string_view APattern);

// Every occurrence replaced in one pass (inserted text is not searched again). ReplaceTextI
// ignores letter case; its pattern must be lower-case.
std::string ReplaceText(std::string_view AText, std::string_view APattern, std::string_view AWith);
std::string ReplaceTextI(std::string_view AText, std::string_view APattern, std::string_view AWith);
// Only the first occurrence replaced.
std::string ReplaceFirst(std::string_view AText, std::string_view APattern, std::string_view AWith);

// The text without its first ACount characters (UTF-8 code points; a stray continuation byte
// counts as a character of its own); empty when it is shorter.
std::string_view DropChars(std::string_view AText, size_t ACount);
// The number of UTF-8 code points.
size_t CharCount(std::string_view AText);

// The text before the last APattern; the whole text when APattern is absent.
std::string_view BeforeLast(std::string_view AText, std::string_view APattern);

}  // namespace orvex2html
