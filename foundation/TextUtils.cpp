/*
 * Byte-string helpers for UTF-8 text: a validating decoder and an encoder, case mapping that keeps
 * byte lengths, searches and cuts by delimiter, line and quoted-field splitting, and UTF-8/UTF-16
 * conversion. Case mapping never changes the byte length, so a position found in a LowerCase copy
 * also indexes the original text, and every case-insensitive search here relies on that. Invalid
 * sequences are handled one byte at a time: left unchanged by case mapping, replaced by U+FFFD
 * when sanitising or converting, and counted as one character.
 */
#include "TextUtils.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <locale.h>
#include <random>

namespace foundation {

namespace {

// Decodes one UTF-8 sequence at APos; false for an invalid one (ALength is then 1).
bool DecodeUtf8(const std::string& AText, size_t APos, uint32_t& ACode, size_t& ALength) {
  // The cast makes bytes above 0x7F compare as 0x80 to 0xFF rather than as negative values.
  const auto byte = [&](size_t AIndex) { return static_cast<unsigned char>(AText[AIndex]); };
  const unsigned char lead = byte(APos);
  // Set before any check, so every failure reports one byte and the caller steps past only the
  // lead byte.
  ALength = 1;
  if (lead < 0x80) {
    ACode = lead;
    return true;
  }
  size_t length;
  uint32_t code;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return false;
  }
  if (APos + length > AText.size()) return false;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(APos + i) & 0xC0) != 0x80) return false;
    code = code << 6 | (byte(APos + i) & 0x3F);
  }
  static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms, values past U+10FFFF and surrogates; for example, C0 80 decodes to 0,
  // which is below the two-byte minimum of 0x80, so it fails.
  if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  ACode = code;
  ALength = length;
  return true;
}

}  // namespace

// The byte count follows from the code's range; for example, U+00E9 becomes C3 A9.
void AppendUtf8(uint32_t ACode, std::string& AOut) {
  if (ACode < 0x80) {
    AOut += static_cast<char>(ACode);
  } else if (ACode < 0x800) {
    AOut += static_cast<char>(0xC0 | (ACode >> 6));
    AOut += static_cast<char>(0x80 | (ACode & 0x3F));
  } else if (ACode < 0x10000) {
    AOut += static_cast<char>(0xE0 | (ACode >> 12));
    AOut += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
    AOut += static_cast<char>(0x80 | (ACode & 0x3F));
  } else {
    AOut += static_cast<char>(0xF0 | (ACode >> 18));
    AOut += static_cast<char>(0x80 | ((ACode >> 12) & 0x3F));
    AOut += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
    AOut += static_cast<char>(0x80 | (ACode & 0x3F));
  }
}

namespace {

size_t Utf8Size(uint32_t ACode) { return ACode < 0x80 ? 1 : ACode < 0x800 ? 2 : ACode < 0x10000 ? 3 : 4; }

locale_t Utf8Locale() {
  // Created once, on first use; if newlocale fails the result is null, and MapCase then maps ASCII
  // letters only.
  static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

// Maps the case of every character whose other case has the same UTF-8 length, so that byte
// positions stay valid between a text and its folded copy.
std::string MapCase(const std::string& AText, bool AUpper) {
  std::string result = AText;
  for (size_t pos = 0; pos < AText.size();) {
    uint32_t code;
    size_t length;
    const bool valid = DecodeUtf8(AText, pos, code, length);
    if (valid && code < 0x80) {
      if (AUpper && code >= 'a' && code <= 'z') result[pos] = static_cast<char>(code - 32);
      if (!AUpper && code >= 'A' && code <= 'Z') result[pos] = static_cast<char>(code + 32);
    } else if (valid && Utf8Locale()) {
      const auto mapped = static_cast<uint32_t>(AUpper ? towupper_l(static_cast<wint_t>(code), Utf8Locale())
                                                       : towlower_l(static_cast<wint_t>(code), Utf8Locale()));
      // A mapping that would change the byte count is dropped: U+00E9 and U+00C9 both take two
      // bytes and are swapped, but a pair whose encodings differ in length is left alone.
      if (mapped != code && Utf8Size(mapped) == length) {
        std::string encoded;
        AppendUtf8(mapped, encoded);
        result.replace(pos, length, encoded);
      }
    }
    // An invalid byte advances by one and stays unchanged in result.
    pos += length;
  }
  return result;
}

size_t FindIn(const std::string& AText, const std::string& ADelimiter, bool AIgnoreCase) {
  // An empty delimiter never matches, so callers give their not-found result.
  if (ADelimiter.empty()) return std::string::npos;
  return AIgnoreCase ? LowerCase(AText).find(LowerCase(ADelimiter)) : AText.find(ADelimiter);
}

size_t FindLastIn(const std::string& AText, const std::string& ADelimiter, bool AIgnoreCase) {
  if (ADelimiter.empty()) return std::string::npos;
  return AIgnoreCase ? LowerCase(AText).rfind(LowerCase(ADelimiter)) : AText.rfind(ADelimiter);
}

}  // namespace

std::string LowerCase(const std::string& AText) { return MapCase(AText, false); }

std::string UpperCase(const std::string& AText) { return MapCase(AText, true); }

// Case mapping keeps byte length, so texts of different sizes can never match and the two copies
// are not made.
bool SameText(const std::string& A, const std::string& B) { return A.size() == B.size() && LowerCase(A) == LowerCase(B); }

std::string Trim(const std::string& AText) {
  size_t first = 0, last = AText.size();
  while (first < last && static_cast<unsigned char>(AText[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(AText[last - 1]) <= ' ') --last;
  return AText.substr(first, last - first);
}

bool StartsText(const std::string& APrefix, const std::string& AText) {
  return AText.size() >= APrefix.size() && SameText(AText.substr(0, APrefix.size()), APrefix);
}

std::string ReplaceAll(std::string AText, const std::string& AFrom, const std::string& ATo) {
  if (AFrom.empty()) return AText;
  // The next search starts after the inserted text, so a replacement that contains AFrom is not
  // rescanned: replacing "a" with "ab" in "aa" gives "abab" and stops.
  for (size_t pos = AText.find(AFrom); pos != std::string::npos; pos = AText.find(AFrom, pos + ATo.size())) {
    AText.replace(pos, AFrom.size(), ATo);
  }
  return AText;
}

std::string TextBefore(const std::string& AText, const std::string& ADelimiter, bool AIgnoreCase) {
  const size_t pos = FindIn(AText, ADelimiter, AIgnoreCase);
  // A missing or empty delimiter gives an empty string, not the whole text.
  return pos == std::string::npos ? std::string() : AText.substr(0, pos);
}

size_t FindLineBreak(std::string_view AText, size_t AFrom) {
  // A plain loop: a search for "either of two bytes" through the library tests every byte with a
  // call of its own, and lesson text is split into lines several times over.
  for (size_t i = AFrom; i < AText.size(); ++i) {
    if (AText[i] == '\n' || AText[i] == '\r') return i;
  }
  return std::string_view::npos;
}

std::vector<std::string_view> SplitLines(std::string_view AText) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  // Empty text gives no lines, and a final break adds no empty line: "a\r\n\nb\n" gives "a", ""
  // and "b".
  while (start < AText.size()) {
    const size_t end = FindLineBreak(AText, start);
    if (end == std::string_view::npos) {
      lines.push_back(AText.substr(start));
      break;
    }
    lines.push_back(AText.substr(start, end - start));
    start = end + 1;
    // CR LF counts as one break, while a lone CR or a lone LF each ends a line.
    if (AText[end] == '\r' && start < AText.size() && AText[start] == '\n') ++start;
  }
  return lines;
}

std::vector<std::string> SplitQuoted(const std::string& AText, char ADelimiter) {
  std::vector<std::string> items;
  if (AText.empty()) return items;
  size_t pos = 0;
  for (;;) {
    std::string item;
    // A field that opens with a quote runs to the matching quote; a doubled quote inside stands
    // for one quote, and an unclosed quote takes the rest of the text.
    if (pos < AText.size() && AText[pos] == '"') {
      ++pos;
      while (pos < AText.size()) {
        if (AText[pos] == '"') {
          if (pos + 1 < AText.size() && AText[pos + 1] == '"') {
            item += '"';
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        item += AText[pos++];
      }
    }
    while (pos < AText.size() && AText[pos] != ADelimiter) item += AText[pos++];
    items.push_back(std::move(item));
    // A trailing delimiter yields a last empty item: "a," gives "a" and "", and "\"x,y\",z" gives
    // "x,y" and "z".
    if (pos >= AText.size()) break;
    ++pos;  // the delimiter
  }
  return items;
}

std::string DelimitedItem(const std::string& AText, char ADelimiter, int AIndex) {
  const auto items = SplitQuoted(AText, ADelimiter);
  // A negative or out-of-range index gives an empty string, as does empty text.
  if (AIndex < 0 || static_cast<size_t>(AIndex) >= items.size()) return {};
  return items[static_cast<size_t>(AIndex)];
}

std::string TextBetween(const std::string& AText, const std::string& AStart, const std::string& AEnd, bool AIgnoreCase) {
  const std::string text = AIgnoreCase ? LowerCase(AText) : AText;
  const std::string start = AIgnoreCase ? LowerCase(AStart) : AStart;
  const std::string end = AIgnoreCase ? LowerCase(AEnd) : AEnd;
  // An empty marker on either side counts as not found and gives an empty result, and the end
  // marker is sought only after the start marker.
  const size_t first = start.empty() ? std::string::npos : text.find(start);
  if (first == std::string::npos) return {};
  const std::string rest = text.substr(first + start.size());
  const size_t last = end.empty() ? std::string::npos : rest.find(end);
  return last == std::string::npos ? std::string() : rest.substr(0, last);
}

std::string DeleteThroughFirst(const std::string& AText, const std::string& ADelimiter, bool AIgnoreCase) {
  const size_t pos = FindIn(AText, ADelimiter, AIgnoreCase);
  return pos == std::string::npos ? AText : AText.substr(pos + ADelimiter.size());
}

std::string KeepThroughLast(const std::string& AText, const std::string& ADelimiter, bool AIgnoreCase) {
  const size_t pos = FindLastIn(AText, ADelimiter, AIgnoreCase);
  // The result keeps the last delimiter itself, whereas DeleteFromLast drops it.
  return pos == std::string::npos ? AText : AText.substr(0, pos + ADelimiter.size());
}

std::string DeleteFromLast(const std::string& AText, const std::string& ADelimiter, bool AIgnoreCase) {
  const size_t pos = FindLastIn(AText, ADelimiter, AIgnoreCase);
  return pos == std::string::npos ? AText : AText.substr(0, pos);
}

std::string CutAtFirst(const std::string& AText, const std::string& ADelimiter) {
  const size_t pos = FindIn(AText, ADelimiter, false);
  return pos == std::string::npos ? AText : AText.substr(0, pos);
}

void EnsureLastChar(std::string& AText, char AChar) {
  if (AText.empty() || AText.back() != AChar) AText += AChar;
}

std::string DataToText(const void* AData, int ASize) {
  if (!AData || ASize <= 0) return {};
  return std::string(static_cast<const char*>(AData), static_cast<size_t>(ASize));
}

void TextToData(const std::string& AText, void*& AData, int& ASize) {
  AData = nullptr;
  ASize = 0;
  if (AText.empty()) return;
  // The block comes from malloc and belongs to the caller, who releases it with free; empty text
  // or a failed allocation leaves AData null and ASize zero.
  AData = std::malloc(AText.size());
  if (!AData) return;
  std::memcpy(AData, AText.data(), AText.size());
  ASize = static_cast<int>(AText.size());
}

std::string RandomText(int ACount) {
  // "z" stands in the place of "k": the alphabet is part of what peers have seen of us.
  static constexpr char kAlphabet[] = "abcdefghijzlmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
  // The generator is seeded from the clock on each call, so two calls that read the same clock
  // value return the same text.
  std::mt19937 generator(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
  // sizeof counts the terminating NUL, so the last index is sizeof minus two: the 62 letters and
  // digits give indexes 0 to 61.
  std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
  std::string text;
  for (int i = 0; i < ACount; ++i) text += kAlphabet[pick(generator)];
  return text;
}

std::string SpacesToTabs(const std::string& AText) {
  size_t groups = 0;
  while (AText.compare(groups * 4, 4, "    ") == 0) ++groups;
  return std::string(groups, '\t') + AText.substr(groups * 4);
}

std::string NowAsTimeTuple() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[64];
  // The fields are year, month, day, 0, hour, minute, second and 0, with the offsets of tm's year
  // and month undone.
  std::snprintf(buffer, sizeof buffer, "(%04d, %02d, %02d, 0, %02d, %02d, %02d, 0)", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return buffer;
}

std::string SanitizeUtf8(const std::string& AText) {
  std::string result;
  result.reserve(AText.size());
  for (size_t pos = 0; pos < AText.size();) {
    uint32_t code;
    size_t length;
    if (DecodeUtf8(AText, pos, code, length)) {
      result.append(AText, pos, length);
    } else {
      result += "\xEF\xBF\xBD";
    }
    pos += length;
  }
  return result;
}

size_t Utf8Length(const std::string& AText) {
  size_t count = 0;
  for (size_t pos = 0; pos < AText.size(); ++count) {
    uint32_t code;
    size_t length;
    DecodeUtf8(AText, pos, code, length);
    pos += length;
  }
  return count;
}

std::u16string Utf8ToUtf16(const std::string& AText) {
  std::u16string result;
  for (size_t pos = 0; pos < AText.size();) {
    uint32_t code;
    size_t length;
    if (!DecodeUtf8(AText, pos, code, length)) code = 0xFFFD;
    pos += length;
    // A code point above U+FFFF becomes a surrogate pair: U+1F600 gives 0xF600 after the
    // subtraction, and so D83D followed by DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      result += static_cast<char16_t>(0xD800 + (code >> 10));
      result += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      result += static_cast<char16_t>(code);
    }
  }
  return result;
}

std::string Utf16ToUtf8(const std::u16string& AText) {
  std::string result;
  for (size_t i = 0; i < AText.size(); ++i) {
    uint32_t code = AText[i];
    // A high surrogate combines only with a low one that follows it; a lone or reversed surrogate
    // becomes U+FFFD.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    AppendUtf8(code, result);
  }
  return result;
}

}  // namespace foundation
