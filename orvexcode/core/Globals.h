#pragma once

// OrvexCode's process-wide settings and the rules that compose every content location from them.
// Locations are composed anew on every call, so a changed setting changes every later location.
// Threading: set and read on the main thread (bus handlers, the board link's reports and the callers
// of the serial link run there); no lock.

#include <map>
#include <string>

#include "foundation/LanguageStrings.h"

namespace core {

// Settings, with their values before LoadSettings.
std::string ProductName();  // "OrvexCode"
std::string Country();      // "Select"
std::string Language();     // "Select"
std::string BoardType();    // "Kal"
std::string BoardVersion(); // ""
bool UseLocalContent();     // false
bool FreeVersion();         // false

// AAlternative when it is not empty and Language is not "Korean"; else Language.
std::string LanguageOr(const std::string& AAlternative);
void SetCountry(const std::string& ACountry, const std::string& ALanguage);
void SetBoardType(const std::string& AType);
// Takes AVersion when the program folder holds common/py/<BoardType>/<AVersion>/, else "unknown".
void SetBoardVersion(const std::string& AVersion);
void SetProductName(const std::string& AName);
void SetUseLocalContent(bool AValue);
void SetFreeVersion(bool AValue);

// Fills CountryServers and loads the settings: from the command line when it has any argument
// (product, country, language by position, switches -Local and -Free), else from OrvexCode.ini,
// where the language "Auto" stands for LocaleLanguage(). A key the computer's settings file sets
// (foundation/SiteSettings.h) wins over OrvexCode.ini's, for the content servers too.
void LoadSettings();
using foundation::LocaleLanguage;
// The settings file: the program folder + "OrvexCode.ini".
std::string SettingsFileName();
// Country key to the base URL of its content server (ending with "/"); keys compared without case.
const std::map<std::string, std::string>& CountryServers();

// Content locations; each ends with a separator.
std::string ContentBase();
std::string ContentRoot();
std::string CommonRoot();
std::string LessonRoot();
std::string BlockCodesRoot();
std::string BoardLibraryRoot();
// The application data folder of the kit + "OrvexIT/", created when asked for.
std::string DataFolder();
// The browser's cache and profile folder: the user's cache folder + "orvexit/OrvexIT-" + the first argument.
std::string BrowserDataFolder();

}  // namespace core
