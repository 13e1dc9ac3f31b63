// Parses arbitrary text as a document and checks what must hold for every input: the text form of
// a parsed document parses again to the same text, and no read of any member fails, and any text survives as a member value.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/JsonData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const std::string input(reinterpret_cast<const char*>(AData), ASize);
  foundation::TJsonData document(input);
  const std::string text = document.Text();
  if (foundation::TJsonData(text).Text() != text) std::abort();
  for (int index = 0; index < document.Count(); ++index) {
    const std::string name = document.GetNames(index);
    document.GetValues(name);
    document.GetJsonText(index);
    try {
      document.GetInt64s(name);
      document.GetDoubles(name);
    } catch (const foundation::EConvertError&) {
    }
  }
  foundation::TJsonData message;
  message.SetValues("Code", input);
  if (foundation::TJsonData(message.Text()).GetValues("Code") != input) std::abort();
  return 0;
}
