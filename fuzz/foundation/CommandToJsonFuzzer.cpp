// Turns arbitrary command texts into documents: the result is always empty or a valid object whose
// members all came from items holding "=".

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/JsonData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const std::string command(reinterpret_cast<const char*>(AData), ASize);
  const std::string text = foundation::CommandToJsonText(command, "/");
  if (text.empty()) return 0;
  foundation::TJsonData document(text);
  if (document.Count() == 0 || document.Text() != text) std::abort();
  if (command.find('=') == std::string::npos) std::abort();
  return 0;
}
