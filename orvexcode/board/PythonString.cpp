/*
 * Turns UTF-8 text into the body of a Python string literal. Body decodes the text to UTF-16,
 * joins surrogate pairs back into code points, and writes each one either as itself or as an
 * escape; AppendEscape formats the numeric escapes. The two public functions differ only in
 * whether characters above U+009F stay as UTF-8.
 */
#include "PythonString.h"

#include <cstdio>

#include "foundation/TextUtils.h"

namespace board {

namespace {

void AppendEscape(const char* AFormat, uint32_t ACode, std::string& AOut) {
  // The longest escape, "\U" and eight hex digits, needs 10 characters plus the terminator.
  char escape[12];
  std::snprintf(escape, sizeof escape, AFormat, static_cast<unsigned>(ACode));
  AOut += escape;
}

std::string Body(std::string_view AText, char AQuote, bool AAsciiOnly) {
  std::string body;
  body.reserve(AText.size() + AText.size() / 8);
  // UTF-16 holds every character as one unit or a surrogate pair; invalid bytes are U+FFFD there.
  const std::u16string units = foundation::Utf8ToUtf16(std::string(AText));
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t code = units[i];
    // A high surrogate followed by another unit becomes one code point: 0xD83D, 0xDE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size()) {
      code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    if (code == '\\' || code == static_cast<unsigned char>(AQuote)) {
      body += '\\';
      body += static_cast<char>(code);
    } else if (code >= 0x20 && code < 0x7F) {
      body += static_cast<char>(code);
    } else if (code == '\t') {
      body += "\\t";
    } else if (code == '\n') {
      body += "\\n";
    } else if (code == '\r') {
      body += "\\r";
    } else if (code < 0x80) {
      AppendEscape("\\x%02x", code, body);
    } else if (!AAsciiOnly && code > 0x9F && (code < 0xD800 || code > 0xDFFF)) {
      foundation::AppendUtf8(code, body);
    } else if (code < 0x10000) {
      AppendEscape("\\u%04x", code, body);
    } else {
      AppendEscape("\\U%08x", code, body);
    }
  }
  return body;
}

}  // namespace

std::string PythonStringBody(std::string_view AText, char AQuote) { return Body(AText, AQuote, true); }

std::string PythonStringBodyUtf8(std::string_view AText, char AQuote) { return Body(AText, AQuote, false); }

}  // namespace board
