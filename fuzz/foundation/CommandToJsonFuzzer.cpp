// Turns arbitrary command texts into documents: the result is always empty or a valid object (an
// item "=x" with an empty name makes an object without members), and only a text holding "=" gives
// an object.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/JsonData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const std::string command(reinterpret_cast<const char*>(AData), ASize);
  const std::string text = foundation::CommandToJsonText(command, "/");
  if (text.empty()) return 0;
  foundation::TJsonData document(text);
  if (document.Text() != text || text.front() != '{') std::abort();
  if (command.find('=') == std::string::npos) std::abort();
  return 0;
}
