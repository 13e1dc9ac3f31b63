#pragma once

// Options kept outside the program folder: whether the USB driver installer has been started.
// The flag lives in <application data>/OrvexCode/OrvexCode.ini, section "Etc", key "Driver".
// Threading: main thread.

#include <string>

namespace core {

class TOption {
 public:
  bool IsDriverInstalled() const;
  void SetIsDriverInstalled(bool AValue);
  static std::string DriverFlagFileName();
};

}  // namespace core
