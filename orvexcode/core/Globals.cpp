#include "Globals.h"

#include <cstdlib>

#include "foundation/Folders.h"
#include "foundation/IniFile.h"
#include "foundation/Para.h"
#include "foundation/SiteSettings.h"
#include "foundation/TextFiles.h"
#include "foundation/TextUtils.h"
#include "foundation/Trace.h"

using namespace foundation;

namespace core {

namespace {

struct TSettings {
  std::string ProductName = "OrvexCode";
  std::string Country = "Select";
  std::string Language = "Select";
  std::string BoardType = "Kal";
  std::string BoardVersion;
  bool UseLocalContent = false;
  bool FreeVersion = false;
  std::map<std::string, std::string> CountryServers;
};

TSettings& Settings() {
  static TSettings settings;
  return settings;
}

std::string WithSlash(std::string AURL) {
  EnsureLastChar(AURL, '/');
  return AURL;
}

}  // namespace

std::string ProductName() { return Settings().ProductName; }
std::string Country() { return Settings().Country; }
std::string Language() { return Settings().Language; }
std::string BoardType() { return Settings().BoardType; }
std::string BoardVersion() { return Settings().BoardVersion; }
bool UseLocalContent() { return Settings().UseLocalContent; }
bool FreeVersion() { return Settings().FreeVersion; }

std::string LanguageOr(const std::string& AAlternative) {
  return !AAlternative.empty() && Settings().Language != "Korean" ? AAlternative : Settings().Language;
}

void SetCountry(const std::string& ACountry, const std::string& ALanguage) {
  Settings().Country = ACountry;
  Settings().Language = ALanguage;
  Trace(Format("SetCountry - %s, %s", ACountry.c_str(), ALanguage.c_str()));
}

void SetBoardType(const std::string& AType) {
  Settings().BoardType = AType;
  Trace("SetBoardType - " + AType);
}

void SetBoardVersion(const std::string& AVersion) {
  const std::string folder = Format("%s/common/py/%s/%s/", DeleteFromLast(AppFolder(), "/").c_str(),
                                    Settings().BoardType.c_str(), AVersion.c_str());
  // A version is a folder name, never a path: "..", "/" or an empty text would leave the library.
  const bool plain = !AVersion.empty() && AVersion.find('/') == std::string::npos && AVersion != "." && AVersion != "..";
  Settings().BoardVersion = plain && DirectoryExists(folder) ? AVersion : "unknown";
  Trace("SetBoardVersion - " + Settings().BoardVersion);
}

void SetProductName(const std::string& AName) { Settings().ProductName = AName; }
void SetUseLocalContent(bool AValue) { Settings().UseLocalContent = AValue; }
void SetFreeVersion(bool AValue) { Settings().FreeVersion = AValue; }

std::string SettingsFileName() { return AppFolder() + "OrvexCode.ini"; }

const std::map<std::string, std::string>& CountryServers() { return Settings().CountryServers; }

void LoadSettings() {
  TSettings& settings = Settings();
  const std::string ini = SettingsFileName();
  // The content servers belong to the deployment: the settings file may name other hosts, and the
  // computer's settings file wins over the program folder's.
  const std::string server1 = WithSlash(ReadSettingStr(ini, "Servers", "Content1", "http://content.orvexit.com/"));
  const std::string server2 = WithSlash(ReadSettingStr(ini, "Servers", "Content2", "http://203.0.113.17/"));
  // The learning site's pages for Vietnam come from a host of their own: the learning site's main
  // host is an external domain of the web view, whose pages open in the system browser.
  const std::string server3 = WithSlash(ReadSettingStr(ini, "Servers", "Content3", "http://learn.orvexit.com/"));
  settings.CountryServers = {{"AWS", server1},       {"Korea", server1},     {"China", server1},
                             {"Indonesia", server2}, {"Vietnam", server3}};

  const TPara& para = Para();
  if (para.ParamCount() > 0) {
    // Positions count every argument, switches included.
    settings.ProductName = para.ParamStr(1);
    settings.Country = para.ParamStr(2);
    settings.Language = para.ParamStr(3);
    settings.UseLocalContent = para.SwitchExists("Local");
    settings.FreeVersion = para.SwitchExists("Free");
    return;
  }
  settings.ProductName = ReadSettingStr(ini, "Etc", "ProductName", "OrvexBlock");
  settings.Country = ReadSettingStr(ini, "Etc", "Country", "Select");
  settings.Language = ReadSettingStr(ini, "Etc", "Language", "Select");
  if (SameText(settings.Language, "Auto")) settings.Language = LocaleLanguage();
  settings.UseLocalContent = ReadSettingInt(ini, "Etc", "Use Local content", 0) == 1;
  settings.FreeVersion = ReadSettingInt(ini, "Etc", "Free Version", 0) == 1;
}

std::string ContentBase() {
  if (Settings().UseLocalContent) return AppFolder();
  for (const auto& [country, url] : Settings().CountryServers) {
    if (SameText(country, Settings().Country)) return url;
  }
  return {};
}

std::string ContentRoot() {
  if (Settings().UseLocalContent || LowerCase(Settings().Country) == "select") return AppFolder();
  return ContentBase() + "contents/coding/html/";
}

std::string CommonRoot() { return ContentRoot() + "common/"; }

std::string LessonRoot() {
  const TSettings& settings = Settings();
  if (settings.BoardType == "Dex" && settings.ProductName != "OrvexBlock") {
    return Format("%s%s/%s-Dex/", ContentRoot().c_str(), settings.ProductName.c_str(), settings.Language.c_str());
  }
  return ContentRoot() + settings.ProductName + "/" + settings.Language + "/";
}

std::string BlockCodesRoot() { return LessonRoot() + "blockcodes/"; }

std::string BoardLibraryRoot() {
  return CommonRoot() + Format("py/%s/%s/", Settings().BoardType.c_str(), Settings().BoardVersion.c_str());
}

std::string DataFolder() {
  const std::string folder = CommonAppDataFolder() + "OrvexIT/";
  ForceDirectories(folder);
  return folder;
}

// Under the user's own cache folder rather than the shared temporary folder, where another user
// could create the predictable name first and read or plant the browser's cookies.
std::string BrowserDataFolder() { return SpecialFolder(28) + "orvexit/OrvexIT-" + Para().ParamStr(1); }

}  // namespace core
