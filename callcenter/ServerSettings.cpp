/*
 * Reads the "Server" section of the ini file into a settings value, starting from the defaults in
 * the struct.
 */
#include "ServerSettings.h"

#include <foundation/IniFile.h>

namespace callcenter {

TServerSettings TServerSettings::Load(const std::string& AIniFileName) {
  TServerSettings settings;
  // Values of 0 or below fall back to the default, so no limit can be switched off. For example,
  // LoginsPerMinute=0 leaves it at 30.
  auto read = [&](const char* AKey, int ADefault) {
    const int value = foundation::ReadIniInt(AIniFileName, "Server", AKey, ADefault);
    return value > 0 ? value : ADefault;
  };
  settings.Port = read("Port", settings.Port);
  settings.KeepAliveMs = read("KeepAliveMs", settings.KeepAliveMs);
  settings.IdleTimeoutMs = read("IdleTimeoutMs", settings.IdleTimeoutMs);
  settings.LoginsPerMinute = read("LoginsPerMinute", settings.LoginsPerMinute);
  settings.AccountLoginsPerMinute = read("AccountLoginsPerMinute", settings.AccountLoginsPerMinute);
  settings.ConnectionsPerAddress = read("ConnectionsPerAddress", settings.ConnectionsPerAddress);
  settings.RowRequestsPerMinute = read("RowRequestsPerMinute", settings.RowRequestsPerMinute);
  settings.MaxPendingKB = read("MaxPendingKB", settings.MaxPendingKB);
  // 0 is a value of its own here: keep everything.
  const int retention = foundation::ReadIniInt(AIniFileName, "Server", "RetentionDays", settings.RetentionDays);
  // Here 0 is accepted and only a negative value falls back to the default.
  settings.RetentionDays = retention >= 0 ? retention : settings.RetentionDays;
  return settings;
}

}  // namespace callcenter
