#pragma once

// The computer's own settings file, kept by its administrator: a key set there wins over the same
// section and key of a program's settings file, so one file configures every program of the kit on
// the computer (and a district every computer). Every read opens the files anew.
// Threading: stateless, any thread.

#include <string>

namespace foundation {

// /etc/orvexit/orvexit.ini, or the file $ORVEX_SITE_SETTINGS names (so a program can be tried
// against another computer's settings, and tests need no file in /etc).
std::string SiteSettingsFileName();

// The value from the computer's settings file when it has the key, else from AFileName, else
// ADefault. An integer the computer's file spells badly counts as not set there.
std::string ReadSettingStr(const std::string& AFileName, const std::string& ASection, const std::string& AKey,
                           const std::string& ADefault);
int ReadSettingInt(const std::string& AFileName, const std::string& ASection, const std::string& AKey, int ADefault);

}  // namespace foundation
