#pragma once

// The one message and record type: a forgiving wrapper around one parsed JSON value.
// Readers never fail on a missing member, writers replace a member in one call (the new member goes
// to the end), and the document travels as its compact text.
// We parse with a small parser of our own: none at hand keeps a number's text, keeps member order,
// accepts raw control characters inside strings and writes non-ASCII unescaped all at once.
// Threading: none; a document is used by one thread at a time and crosses threads as text.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace foundation {

// The error of a typed read whose text is not a number of that kind.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TJsonMember;

struct TJsonValue {
  enum class TKind { Null, False, True, Number, String, Array, Object };
  TKind Kind = TKind::Null;
  std::string Text;  // a number's text as written, or a string's content
  std::vector<TJsonValue> Items;
  std::vector<TJsonMember> Members;

  // Parses standard JSON with raw control characters allowed inside strings; false on bad input.
  static bool Parse(const std::string& AText, TJsonValue& AValue);
  // The compact text form.
  void WriteTo(std::string& AOut) const;
  std::string ToText() const;
  const TJsonValue* Find(const std::string& AName) const;
};

struct TJsonMember {
  std::string Name;
  TJsonValue Value;
};

// Appends AText as a JSON string literal (quotes included) to AOut.
void WriteJsonString(const std::string& AText, std::string& AOut);

class TJsonData {
 public:
  TJsonData() = default;
  explicit TJsonData(const TJsonValue& AJsonObject);
  explicit TJsonData(const std::string& AText);
  explicit TJsonData(const char* AText) : TJsonData(std::string(AText)) {}

  std::string Text() const;
  void SetText(const std::string& AText);
  int Count() const;
  bool IsEmpty() const { return !FJSONObject; }
  const TJsonValue* Value() const { return FJSONObject.get(); }

  void LoadFromFile(const std::string& AFileName);
  void SaveToFile(const std::string& AFileName) const;

  std::string GetValues(const std::string& AName) const;
  int32_t GetIntegers(const std::string& AName) const;
  int64_t GetInt64s(const std::string& AName) const;
  double GetDoubles(const std::string& AName) const;
  bool GetBooleans(const std::string& AName) const;
  TJsonData GetJsonData(const std::string& AName) const;
  std::string GetJsonText(const std::string& AName) const;

  std::string GetNames(int AIndex) const;
  TJsonData GetJsonData(int AIndex) const;
  std::string GetJsonText(int AIndex) const;

  void SetValues(const std::string& AName, const std::string& AValue);
  void SetIntegers(const std::string& AName, int32_t AValue);
  void SetInt64s(const std::string& AName, int64_t AValue);
  void SetDoubles(const std::string& AName, double AValue);
  void SetBooleans(const std::string& AName, bool AValue);
  void SetJsonData(const std::string& AName, const std::string& AText);

  void Delete(int AIndex);
  void Delete(const std::string& AName);

 private:
  const TJsonValue* Member(const std::string& AName) const;
  std::string MemberText(const std::string& AName) const;
  void EnsureObject();
  void Put(const std::string& AName, TJsonValue AValue);

  std::unique_ptr<TJsonValue> FJSONObject;

 public:
  TJsonData(const TJsonData& AOther);
  TJsonData& operator=(const TJsonData& AOther);
  TJsonData(TJsonData&&) noexcept = default;
  TJsonData& operator=(TJsonData&&) noexcept = default;
  ~TJsonData() = default;
};

// Fills ADocument from a slash-separated command text ("Code=Upload/FileName=lib\main.py"); items
// without "=" are skipped and "\" in a value becomes "/". ADelimiter is accepted and not used: the
// separator is always "/", as the pages expect.
void CommandToJsonData(const std::string& ACommand, const std::string& ADelimiter, TJsonData& ADocument);
std::string CommandToJsonText(const std::string& ACommand, const std::string& ADelimiter);

}  // namespace foundation
