/*
 * Looks up a setting first in the computer's settings file, then in the program's own, opening
 * both files again on every call.
 */
#include "SiteSettings.h"

#include <cstdlib>

#include "IniFile.h"

namespace foundation {

namespace {

// No settings file holds this value, so it marks a key the file lacks.
constexpr const char* kUnset = "\x01unset";

}  // namespace

std::string SiteSettingsFileName() {
  const char* other = std::getenv("ORVEX_SITE_SETTINGS");
  return other != nullptr && *other != '\0' ? other : "/etc/orvexit/orvexit.ini";
}

std::string ReadSettingStr(const std::string& AFileName, const std::string& ASection, const std::string& AKey,
                           const std::string& ADefault) {
  // The sentinel default separates a key the site file lacks from one set to an empty string,
  // which still overrides.
  const std::string site = ReadIniStr(SiteSettingsFileName(), ASection, AKey, kUnset);
  return site != kUnset ? site : ReadIniStr(AFileName, ASection, AKey, ADefault);
}

int ReadSettingInt(const std::string& AFileName, const std::string& ASection, const std::string& AKey, int ADefault) {
  // The program's value, or ADefault, becomes the default of the site read, so the site file wins
  // only where it yields a number.
  return ReadIniInt(SiteSettingsFileName(), ASection, AKey, ReadIniInt(AFileName, ASection, AKey, ADefault));
}

}  // namespace foundation
