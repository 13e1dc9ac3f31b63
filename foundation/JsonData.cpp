/*
 * Parses JSON text into a TJsonValue tree, writes it back compactly, and wraps one tree in
 * TJsonData for member reads and writes. TParser walks the text with one cursor: each Parse method
 * starts at its opening character and leaves the cursor just past what it consumed, and ParseValue
 * picks the method by the first character. TJsonData owns its tree through FJSONObject, which is
 * null when the text failed to parse or the file could not be read. Typed readers go through
 * MemberText, and every member write goes through Put, which first makes the root an object.
 */
#include "JsonData.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "TextFiles.h"
#include "TextUtils.h"
#include "Trace.h"

namespace foundation {

namespace {

// Deep enough for any message of the kit, shallow enough that hostile input cannot exhaust the stack.
constexpr int kMaxDepth = 512;

// Holds only a reference to the text, so the text must outlive the parser; FPos is its only state.
class TParser {
 public:
  explicit TParser(const std::string& AText) : FText(AText) {}

  // Succeeds only when one value fills the whole text, blanks aside; for "1 2" the cursor stops at
  // the second value and the parse fails.
  bool ParseDocument(TJsonValue& AValue) {
    SkipBlanks();
    if (!ParseValue(AValue, 0)) return false;
    SkipBlanks();
    return FPos == FText.size();
  }

 private:
  void SkipBlanks() {
    while (FPos < FText.size()) {
      const char c = FText[FPos];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++FPos;
    }
  }

  // compare clips the length at the end of the text, so "tru" at the end does not match; the
  // cursor moves only on a match.
  bool Literal(const char* AWord) {
    const size_t length = std::strlen(AWord);
    if (FText.compare(FPos, length, AWord) != 0) return false;
    FPos += length;
    return true;
  }

  bool ParseValue(TJsonValue& AValue, int ADepth) {
    // Depth counts enclosing containers: the root is 0 and each array or object passes depth+1 to
    // its elements, so the 513th nested level fails. Running out of text also fails here, as in
    // "[1,".
    if (ADepth > kMaxDepth || FPos >= FText.size()) return false;
    switch (FText[FPos]) {
      case '{':
        return ParseObject(AValue, ADepth);
      case '[':
        return ParseArray(AValue, ADepth);
      case '"':
        AValue.Kind = TJsonValue::TKind::String;
        return ParseString(AValue.Text);
      case 't':
        AValue.Kind = TJsonValue::TKind::True;
        return Literal("true");
      case 'f':
        AValue.Kind = TJsonValue::TKind::False;
        return Literal("false");
      case 'n':
        AValue.Kind = TJsonValue::TKind::Null;
        return Literal("null");
      default:
        // Any other first character is tried as a number; ParseNumber rejects anything that does
        // not start with '-' or a digit, so stray characters fail there.
        AValue.Kind = TJsonValue::TKind::Number;
        return ParseNumber(AValue.Text);
    }
  }

  bool ParseObject(TJsonValue& AValue, int ADepth) {
    AValue.Kind = TJsonValue::TKind::Object;
    ++FPos;
    SkipBlanks();
    if (FPos < FText.size() && FText[FPos] == '}') {
      ++FPos;
      return true;
    }
    for (;;) {
      SkipBlanks();
      // Member names must be strings, so "{a:1}" fails; after a comma a closing brace fails here
      // too, so a trailing comma is rejected.
      if (FPos >= FText.size() || FText[FPos] != '"') return false;
      std::string name;
      if (!ParseString(name)) return false;
      SkipBlanks();
      if (FPos >= FText.size() || FText[FPos] != ':') return false;
      ++FPos;
      SkipBlanks();
      TJsonValue member;
      if (!ParseValue(member, ADepth + 1)) return false;
      // Duplicate names are all kept in file order; Find returns the first of them.
      AValue.Members.push_back({std::move(name), std::move(member)});
      SkipBlanks();
      if (FPos >= FText.size()) return false;
      if (FText[FPos] == ',') {
        ++FPos;
        continue;
      }
      if (FText[FPos] != '}') return false;
      ++FPos;
      return true;
    }
  }

  bool ParseArray(TJsonValue& AValue, int ADepth) {
    AValue.Kind = TJsonValue::TKind::Array;
    ++FPos;
    SkipBlanks();
    if (FPos < FText.size() && FText[FPos] == ']') {
      ++FPos;
      return true;
    }
    for (;;) {
      // After a comma a value is required, so "[1,]" fails in ParseValue.
      SkipBlanks();
      TJsonValue item;
      if (!ParseValue(item, ADepth + 1)) return false;
      AValue.Items.push_back(std::move(item));
      SkipBlanks();
      if (FPos >= FText.size()) return false;
      if (FText[FPos] == ',') {
        ++FPos;
        continue;
      }
      if (FText[FPos] != ']') return false;
      ++FPos;
      return true;
    }
  }

  // Reads exactly four hex digits of either case, e.g. "00e9" gives 0xE9; fails when fewer than
  // four characters remain or one is not a hex digit.
  bool Hex4(uint32_t& ACode) {
    if (FPos + 4 > FText.size()) return false;
    ACode = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = FText[FPos++];
      ACode <<= 4;
      if (c >= '0' && c <= '9') ACode |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') ACode |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') ACode |= static_cast<uint32_t>(c - 'A' + 10);
      else return false;
    }
    return true;
  }

  // Every character other than the quote and the backslash is taken as it is, raw control
  // characters included: block program files hold unescaped line breaks and tabs.
  bool ParseString(std::string& AOut) {
    ++FPos;
    for (;;) {
      // Copies each run up to the next quote or backslash with one append rather than one
      // character at a time.
      const size_t stop = FText.find_first_of("\"\\", FPos);
      if (stop == std::string::npos) return false;
      AOut.append(FText, FPos, stop - FPos);
      FPos = stop + 1;
      if (FText[stop] == '"') return true;
      // A backslash at the very end of the text leaves the string unterminated.
      if (FPos >= FText.size()) return false;
      const char escape = FText[FPos++];
      switch (escape) {
        case '"': AOut += '"'; break;
        case '\\': AOut += '\\'; break;
        case '/': AOut += '/'; break;
        case 'b': AOut += '\b'; break;
        case 'f': AOut += '\f'; break;
        case 'n': AOut += '\n'; break;
        case 'r': AOut += '\r'; break;
        case 't': AOut += '\t'; break;
        case 'u': {
          uint32_t code;
          if (!Hex4(code)) return false;
          if (code >= 0xD800 && code <= 0xDBFF && FText.compare(FPos, 2, "\\u") == 0) {
            const size_t save = FPos;
            FPos += 2;
            uint32_t low;
            if (Hex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else {
              // The second escape was not a low surrogate: the cursor goes back so that escape is
              // parsed on its own, and the lone high surrogate becomes U+FFFD.
              FPos = save;
              code = 0xFFFD;
            }
          } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
          }
          AppendUtf8(code, AOut);
          break;
        }
        default:
          return false;
      }
    }
  }

  bool Digits() {
    const size_t start = FPos;
    while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9') ++FPos;
    return FPos > start;
  }

  // Checks the JSON number grammar and keeps the text as written, so "1.50" stays "1.50". A
  // leading "0" takes no further digits: in "012" the number ends after "0" and the caller then
  // fails on the "1". "-", "1." and "1e" fail.
  bool ParseNumber(std::string& AOut) {
    const size_t start = FPos;
    if (FPos < FText.size() && FText[FPos] == '-') ++FPos;
    if (FPos < FText.size() && FText[FPos] == '0') {
      ++FPos;
    } else if (!Digits()) {
      return false;
    }
    if (FPos < FText.size() && FText[FPos] == '.') {
      ++FPos;
      if (!Digits()) return false;
    }
    if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
      ++FPos;
      if (FPos < FText.size() && (FText[FPos] == '+' || FText[FPos] == '-')) ++FPos;
      if (!Digits()) return false;
    }
    AOut.assign(FText, start, FPos - start);
    return true;
  }

  const std::string& FText;
  size_t FPos = 0;
};

TJsonValue StringValue(const std::string& AText) {
  TJsonValue value;
  value.Kind = TJsonValue::TKind::String;
  value.Text = AText;
  return value;
}

TJsonValue NumberValue(std::string AText) {
  TJsonValue value;
  value.Kind = TJsonValue::TKind::Number;
  value.Text = std::move(AText);
  return value;
}

// Accepts one leading '+', which from_chars does not, and requires every character to be used:
// "+7" gives 7, while "1.5", "" or a value outside the range of T throws EConvertError.
template <typename T>
T ParseInteger(const std::string& AText) {
  T result{};
  const char* first = AText.data();
  const char* last = first + AText.size();
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, result);
  if (first == last || error != std::errc() || end != last) {
    throw EConvertError("'" + AText + "' is not a valid integer value");
  }
  return result;
}

}  // namespace

// AValue is reset first, so none of its old content survives; on failure it may hold what was
// parsed before the error.
bool TJsonValue::Parse(const std::string& AText, TJsonValue& AValue) {
  AValue = TJsonValue();
  return TParser(AText).ParseDocument(AValue);
}

void WriteJsonString(const std::string& AText, std::string& AOut) {
  AOut += '"';
  for (const char c : AText) {
    switch (c) {
      case '"': AOut += "\\\""; break;
      case '\\': AOut += "\\\\"; break;
      case '\b': AOut += "\\b"; break;
      case '\f': AOut += "\\f"; break;
      case '\n': AOut += "\\n"; break;
      case '\r': AOut += "\\r"; break;
      case '\t': AOut += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          AOut += escape;
        } else {
          AOut += c;
        }
    }
  }
  AOut += '"';
}

void TJsonValue::WriteTo(std::string& AOut) const {
  switch (Kind) {
    case TKind::Null: AOut += "null"; break;
    case TKind::False: AOut += "false"; break;
    case TKind::True: AOut += "true"; break;
    // Numbers are written from their kept text, so a parsed "1.50" comes back unchanged.
    case TKind::Number: AOut += Text; break;
    case TKind::String: WriteJsonString(Text, AOut); break;
    case TKind::Array: {
      AOut += '[';
      bool first = true;
      for (const auto& item : Items) {
        if (!first) AOut += ',';
        first = false;
        item.WriteTo(AOut);
      }
      AOut += ']';
      break;
    }
    case TKind::Object: {
      AOut += '{';
      bool first = true;
      for (const auto& [name, value] : Members) {
        if (!first) AOut += ',';
        first = false;
        WriteJsonString(name, AOut);
        AOut += ':';
        value.WriteTo(AOut);
      }
      AOut += '}';
      break;
    }
  }
}

std::string TJsonValue::ToText() const {
  std::string text;
  WriteTo(text);
  return text;
}

const TJsonValue* TJsonValue::Find(const std::string& AName) const {
  if (Kind != TKind::Object) return nullptr;
  for (const auto& [name, value] : Members) {
    if (name == AName) return &value;
  }
  return nullptr;
}

TJsonData::TJsonData(const TJsonValue& AJsonObject) : FJSONObject(std::make_unique<TJsonValue>(AJsonObject)) {}

TJsonData::TJsonData(const std::string& AText) { SetText(AText); }

// The copy owns a separate tree; a copy of an empty document is empty.
TJsonData::TJsonData(const TJsonData& AOther)
    : FJSONObject(AOther.FJSONObject ? std::make_unique<TJsonValue>(*AOther.FJSONObject) : nullptr) {}

TJsonData& TJsonData::operator=(const TJsonData& AOther) {
  if (this != &AOther) FJSONObject = AOther.FJSONObject ? std::make_unique<TJsonValue>(*AOther.FJSONObject) : nullptr;
  return *this;
}

std::string TJsonData::Text() const { return FJSONObject ? FJSONObject->ToText() : std::string(); }

// Parses into a fresh value and swaps it in only on success, so a failed parse leaves the document
// empty rather than holding partial content.
void TJsonData::SetText(const std::string& AText) {
  auto value = std::make_unique<TJsonValue>();
  if (TJsonValue::Parse(AText, *value)) {
    FJSONObject = std::move(value);
  } else {
    FJSONObject.reset();
  }
}

// An array or scalar root counts 0, so reads and deletes by index see nothing in it.
int TJsonData::Count() const {
  return FJSONObject && FJSONObject->Kind == TJsonValue::TKind::Object ? static_cast<int>(FJSONObject->Members.size())
                                                                       : 0;
}

void TJsonData::LoadFromFile(const std::string& AFileName) {
  std::string bytes;
  if (!ReadFileBytes(AFileName, bytes)) {
    FJSONObject.reset();
    return;
  }
  auto startsWith = [&](const char* ABom, size_t ALength) { return bytes.compare(0, ALength, ABom, ALength) == 0; };
  if (startsWith("\xEF\xBB\xBF", 3)) {
    SetText(bytes.substr(3));
  } else if (startsWith("\xFF\xFE", 2) || startsWith("\xFE\xFF", 2)) {
    const bool little = bytes[0] == '\xFF';
    std::u16string wide;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
      wide += static_cast<char16_t>(little ? (a | b << 8) : (b | a << 8));
    }
    SetText(Utf16ToUtf8(wide));
  } else {
    SetText(bytes);
  }
}

// The compact text followed by CR LF; an empty document writes only CR LF.
void TJsonData::SaveToFile(const std::string& AFileName) const { SaveTextToFile(AFileName, Text() + "\r\n"); }

const TJsonValue* TJsonData::Member(const std::string& AName) const {
  return FJSONObject ? FJSONObject->Find(AName) : nullptr;
}

// The text typed reads work on: a number's text or a string's content; true and false read as 1
// and 0, null as 0; an object or an array has no number in it.
std::string TJsonData::MemberText(const std::string& AName) const {
  const TJsonValue* value = Member(AName);
  // A missing member reads as "0", so typed reads of it give 0 or false instead of throwing.
  if (!value) return "0";
  switch (value->Kind) {
    case TJsonValue::TKind::Number:
    case TJsonValue::TKind::String: return value->Text;
    case TJsonValue::TKind::True: return "1";
    case TJsonValue::TKind::False:
    case TJsonValue::TKind::Null: return "0";
    default: throw EConvertError("'" + value->ToText() + "' is not a number");
  }
}

// Unlike the typed reads, a missing member, an object or an array reads as empty, and true, false
// and null read as their JSON words.
std::string TJsonData::GetValues(const std::string& AName) const {
  try {
    const TJsonValue* value = Member(AName);
    if (!value) return {};
    switch (value->Kind) {
      case TJsonValue::TKind::String:
      case TJsonValue::TKind::Number: return value->Text;
      case TJsonValue::TKind::True: return "true";
      case TJsonValue::TKind::False: return "false";
      case TJsonValue::TKind::Null: return "null";
      default: return {};
    }
  } catch (const std::exception& error) {
    Trace(Format("TJsonData.GetValues - %s", error.what()));
    return {};
  }
}

// A string member is converted too: the string "42" reads as 42, and "abc" throws EConvertError.
int32_t TJsonData::GetIntegers(const std::string& AName) const { return ParseInteger<int32_t>(MemberText(AName)); }

int64_t TJsonData::GetInt64s(const std::string& AName) const { return ParseInteger<int64_t>(MemberText(AName)); }

double TJsonData::GetDoubles(const std::string& AName) const {
  const std::string text = MemberText(AName);
  TJsonValue number;
  // The text must be one JSON number, so "0x10" or "inf" throws; a missing member reads as 0.
  if (!TJsonValue::Parse(text, number) || number.Kind != TJsonValue::TKind::Number) {
    throw EConvertError("'" + text + "' is not a valid floating point value");
  }
  double result = 0;
  std::from_chars(text.data(), text.data() + text.size(), result);
  return result;
}

// Only exactly 1 is true: "2" reads as false, and a text that is not an integer throws.
bool TJsonData::GetBooleans(const std::string& AName) const { return GetIntegers(AName) == 1; }

TJsonData TJsonData::GetJsonData(const std::string& AName) const {
  const TJsonValue* value = Member(AName);
  return value ? TJsonData(*value) : TJsonData();
}

std::string TJsonData::GetJsonText(const std::string& AName) const { return GetJsonData(AName).Text(); }

std::string TJsonData::GetNames(int AIndex) const {
  // Count is 0 for an empty or non-object root, which also keeps FJSONObject from being
  // dereferenced then.
  if (AIndex < 0 || AIndex >= Count()) return {};
  return FJSONObject->Members[static_cast<size_t>(AIndex)].Name;
}

TJsonData TJsonData::GetJsonData(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) return TJsonData();
  return TJsonData(FJSONObject->Members[static_cast<size_t>(AIndex)].Value);
}

std::string TJsonData::GetJsonText(int AIndex) const { return GetJsonData(AIndex).Text(); }

void TJsonData::EnsureObject() {
  // A document that holds no object (empty, or a bare array or scalar) becomes a fresh object, so
  // that the write is never lost.
  if (!FJSONObject || FJSONObject->Kind != TJsonValue::TKind::Object) {
    FJSONObject = std::make_unique<TJsonValue>();
    FJSONObject->Kind = TJsonValue::TKind::Object;
  }
}

// The root becomes an object, the first member of that name is removed, and the new one is
// appended, so a rewritten member moves to the end. An empty name adds nothing but still removes a
// member named "".
void TJsonData::Put(const std::string& AName, TJsonValue AValue) {
  EnsureObject();
  Delete(AName);
  if (AName.empty()) return;
  FJSONObject->Members.push_back({AName, std::move(AValue)});
}

void TJsonData::SetValues(const std::string& AName, const std::string& AValue) { Put(AName, StringValue(AValue)); }

void TJsonData::SetIntegers(const std::string& AName, int32_t AValue) { Put(AName, NumberValue(std::to_string(AValue))); }

void TJsonData::SetInt64s(const std::string& AName, int64_t AValue) { Put(AName, NumberValue(std::to_string(AValue))); }

void TJsonData::SetDoubles(const std::string& AName, double AValue) {
  // A non-finite value is stored as null, which GetDoubles reads back as 0.
  if (!std::isfinite(AValue)) {
    // JSON has no text for these; null keeps the document valid.
    Put(AName, TJsonValue());
    return;
  }
  char buffer[64];
  // to_chars writes the shortest text that reads back as the same double, e.g. 0.1 as "0.1"; 64
  // bytes hold any such text.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, AValue);
  (void)error;
  Put(AName, NumberValue(std::string(buffer, end)));
}

// Stored as the numbers 1 and 0, which GetBooleans reads back; true and false members read the
// same way through MemberText.
void TJsonData::SetBooleans(const std::string& AName, bool AValue) { Put(AName, NumberValue(AValue ? "1" : "0")); }

void TJsonData::SetJsonData(const std::string& AName, const std::string& AText) {
  TJsonValue value;
  // Any valid JSON text is stored, a scalar or an array included; invalid text removes the member
  // instead.
  if (TJsonValue::Parse(AText, value)) {
    Put(AName, std::move(value));
  } else {
    // Like every member write, it makes the object first, even when there is nothing to add.
    EnsureObject();
    Delete(AName);
  }
}

void TJsonData::Delete(int AIndex) {
  if (AIndex < 0 || AIndex >= Count()) return;
  FJSONObject->Members.erase(FJSONObject->Members.begin() + AIndex);
}

void TJsonData::Delete(const std::string& AName) {
  if (!FJSONObject || FJSONObject->Kind != TJsonValue::TKind::Object) return;
  auto& members = FJSONObject->Members;
  for (auto it = members.begin(); it != members.end(); ++it) {
    // Only the first member of that name is removed.
    if (it->Name == AName) {
      members.erase(it);
      return;
    }
  }
}

void CommandToJsonData(const std::string& ACommand, const std::string& /*ADelimiter*/, TJsonData& ADocument) {
  // Each item splits at its first '=', so "A=b=c" stores A as "b=c", and "FileName=lib\main.py"
  // stores FileName as "lib/main.py". A name given twice keeps the later value, moved to the end.
  for (const std::string& item : SplitQuoted(ACommand, '/')) {
    const auto equals = item.find('=');
    if (equals == std::string::npos) continue;
    ADocument.SetValues(item.substr(0, equals), ReplaceAll(item.substr(equals + 1), "\\", "/"));
  }
}

std::string CommandToJsonText(const std::string& ACommand, const std::string& ADelimiter) {
  TJsonData document;
  CommandToJsonData(ACommand, ADelimiter, document);
  // A command with no item holding "=" leaves the document empty and gives "".
  return document.Text();
}

}  // namespace foundation
