#pragma once

// Writes the body of a request to the call center: {"a": 1, "b": "x"}, members in the order they are
// added and spaced as the server was written against.
// Threading: none; a value.

#include <cstdint>
#include <string>

#include <foundation/JsonData.h>

namespace wire {

class TTextBody {
 public:
  TTextBody& Int(const char* AName, int64_t AValue) {
    Name(AName);
    FText += std::to_string(AValue);
    return *this;
  }
  TTextBody& Str(const char* AName, const std::string& AValue) {
    Name(AName);
    foundation::WriteJsonString(AValue, FText);
    return *this;
  }
  std::string Text() const { return FText + "}"; }

 private:
  void Name(const char* AName) {
    FText += FText.size() > 1 ? ", \"" : "\"";
    FText += AName;
    FText += "\": ";
  }
  std::string FText = "{";
};

}  // namespace wire
