/*
 * Byte-level text helpers: trimming, ASCII case-insensitive search and replace, and UTF-8 code
 * point skipping and counting. Both replace-all routines share one loop and differ only in the
 * search function passed in; FindI walks the memchr hits of either case of the pattern's first
 * byte.
 */
#include "MarkupText.h"

#include <algorithm>
#include <cstring>

namespace orvex2html {

namespace {

// Only A to Z are folded; bytes of 128 and up stay, so UTF-8 text compares byte for byte.
inline char FoldAscii(char AChar) { return AChar >= 'A' && AChar <= 'Z' ? static_cast<char>(AChar + 32) : AChar; }

inline bool IsContinuation(char AChar) { return (static_cast<unsigned char>(AChar) & 0xC0) == 0x80; }

template <typename TFind>
std::string ReplaceWith(std::string_view AText, std::string_view APattern, std::string_view AWith, TFind AFind) {
  std::string result;
  // An empty pattern would match everywhere without advancing, so the text comes back whole.
  if (APattern.empty()) return std::string(AText);
  size_t from = 0;
  for (size_t pos = AFind(AText, APattern, 0); pos != std::string_view::npos; pos = AFind(AText, APattern, from)) {
    if (result.empty()) result.reserve(AText.size() + AWith.size());
    result.append(AText.substr(from, pos - from));
    result.append(AWith);
    from = pos + APattern.size();
  }
  // from stays 0 only when nothing matched, since each match advances it past a non-empty pattern.
  if (from == 0) return std::string(AText);
  result.append(AText.substr(from));
  return result;
}

size_t FindExact(std::string_view AText, std::string_view APattern, size_t AFrom) { return AText.find(APattern, AFrom); }

}  // namespace

std::string_view TrimView(std::string_view AText) {
  // Bytes up to 32 are cut at both ends; the unsigned cast keeps UTF-8 bytes, 128 and up, from
  // counting as blanks.
  size_t first = 0, last = AText.size();
  while (first < last && static_cast<unsigned char>(AText[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(AText[last - 1]) <= ' ') --last;
  return AText.substr(first, last - first);
}

bool IsBlank(std::string_view AText) { return TrimView(AText).empty(); }

bool StartsWithI(std::string_view AText, std::string_view APattern) {
  if (AText.size() < APattern.size()) return false;
  for (size_t i = 0; i < APattern.size(); ++i) {
    // Only the text byte is folded, so an upper-case letter in APattern never matches.
    if (FoldAscii(AText[i]) != APattern[i]) return false;
  }
  return true;
}

bool EqualsI(std::string_view AText, std::string_view APattern) {
  return AText.size() == APattern.size() && StartsWithI(AText, APattern);
}

size_t FindI(std::string_view AText, std::string_view APattern, size_t AFrom) {
  if (APattern.empty() || AText.size() < APattern.size()) return std::string_view::npos;
  const size_t last = AText.size() - APattern.size();
  const char lower = APattern[0];
  const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 32) : lower;
  // The next position of either letter case of the first byte, each cached until passed, so that
  // the search stays linear in the text.
  const auto next = [&](char AChar, size_t AAt) -> size_t {
    // A start past last, including an AFrom beyond the text, returns npos before memchr could get
    // a wrapped length.
    if (AAt > last) return std::string_view::npos;
    const void* hit = std::memchr(AText.data() + AAt, AChar, last - AAt + 1);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - AText.data()) : std::string_view::npos;
  };
  size_t nextLower = next(lower, AFrom);
  size_t nextUpper = upper == lower ? std::string_view::npos : next(upper, AFrom);
  for (;;) {
    const size_t pos = std::min(nextLower, nextUpper);
    if (pos == std::string_view::npos) return pos;
    // memchr already matched the first byte in one of its cases, so only the rest is compared.
    if (StartsWithI(AText.substr(pos + 1), APattern.substr(1))) return pos;
    // Only the stream whose hit was rejected moves on; the other keeps its cached position.
    if (pos == nextLower) nextLower = next(lower, pos + 1);
    else nextUpper = next(upper, pos + 1);
  }
}

size_t RFindI(std::string_view AText, std::string_view APattern) {
  if (APattern.empty() || AText.size() < APattern.size()) return std::string_view::npos;
  // The post-decrement tests pos before use, so positions run from the last fit down to 0 without
  // wrapping; "abab" with "ab" returns 2.
  for (size_t pos = AText.size() - APattern.size() + 1; pos-- > 0;) {
    if (StartsWithI(AText.substr(pos), APattern)) return pos;
  }
  return std::string_view::npos;
}

std::string ReplaceText(std::string_view AText, std::string_view APattern, std::string_view AWith) {
  return ReplaceWith(AText, APattern, AWith, FindExact);
}

std::string ReplaceTextI(std::string_view AText, std::string_view APattern, std::string_view AWith) {
  return ReplaceWith(AText, APattern, AWith, [](std::string_view AIn, std::string_view APat, size_t AFrom) {
    return FindI(AIn, APat, AFrom);
  });
}

std::string ReplaceFirst(std::string_view AText, std::string_view APattern, std::string_view AWith) {
  const size_t pos = APattern.empty() ? std::string_view::npos : AText.find(APattern);
  if (pos == std::string_view::npos) return std::string(AText);
  std::string result;
  result.reserve(AText.size() + AWith.size());
  result.append(AText.substr(0, pos)).append(AWith).append(AText.substr(pos + APattern.size()));
  return result;
}

std::string_view DropChars(std::string_view AText, size_t ACount) {
  size_t pos = 0;
  for (size_t n = 0; n < ACount && pos < AText.size(); ++n) {
    const bool lead = !IsContinuation(AText[pos]);
    ++pos;
    // A lead byte takes up to three continuation bytes along; a stray continuation byte is skipped
    // alone, as one character.
    for (int extra = 0; lead && extra < 3 && pos < AText.size() && IsContinuation(AText[pos]); ++extra) ++pos;
  }
  return AText.substr(pos);
}

size_t CharCount(std::string_view AText) {
  size_t count = 0;
  // Counts lead bytes only; continuation bytes add nothing.
  for (char c : AText) count += IsContinuation(c) ? 0 : 1;
  return count;
}

std::string_view BeforeLast(std::string_view AText, std::string_view APattern) {
  const size_t pos = APattern.empty() ? std::string_view::npos : AText.rfind(APattern);
  return pos == std::string_view::npos ? AText : AText.substr(0, pos);
}

}  // namespace orvex2html
