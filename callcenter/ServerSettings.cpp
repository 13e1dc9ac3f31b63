#include "ServerSettings.h"

#include <foundation/IniFile.h>

namespace callcenter {

TServerSettings TServerSettings::Load(const std::string& AIniFileName) {
  TServerSettings settings;
  auto read = [&](const char* AKey, int ADefault) {
    const int value = foundation::ReadIniInt(AIniFileName, "Server", AKey, ADefault);
    return value > 0 ? value : ADefault;
  };
  settings.Port = read("Port", settings.Port);
  settings.KeepAliveMs = read("KeepAliveMs", settings.KeepAliveMs);
  settings.IdleTimeoutMs = read("IdleTimeoutMs", settings.IdleTimeoutMs);
  settings.LoginsPerMinute = read("LoginsPerMinute", settings.LoginsPerMinute);
  settings.MaxPendingKB = read("MaxPendingKB", settings.MaxPendingKB);
  return settings;
}

}  // namespace callcenter
