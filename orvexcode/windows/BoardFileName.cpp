/*
 * Builds the board file name by trimming the entry, removing its last extension and appending
 * ".py".
 */
#include "BoardFileName.h"

#include "foundation/TextUtils.h"

namespace windows {

std::string BoardFileName(const std::string& AEntered) {
  std::string name = foundation::Trim(AEntered);
  if (name.empty()) return name;
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  return name + ".py";
}

}  // namespace windows
