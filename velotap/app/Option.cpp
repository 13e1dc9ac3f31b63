/*
 * Reads and writes each option through the foundation ini helpers on the file name fixed at
 * construction. Obj builds the one instance on first use from the program's own file name. Student
 * preferences (sound, font size, version) use ReadIniInt and WriteIniInt; server and relay
 * addresses use ReadSettingStr and ReadSettingInt, with built-in defaults when a key is missing.
 */
#include "Option.h"

#include <foundation/Folders.h>
#include <foundation/IniFile.h>
#include <foundation/SiteSettings.h>

namespace velotap {

namespace {
constexpr int kMinFontSize = 8;
constexpr int kDefaultPort = 41000;
constexpr int kDefaultRemotePort = 8282;
}  // namespace

TOption::TOption(std::string AIniFileName) : FIniFileName(std::move(AIniFileName)) {}

TOption& TOption::Obj() {
  // A function-local static, built on the first call; C++ makes that initialisation happen once
  // even across threads.
  static TOption instance(IniFileNameOf(foundation::AppFileName()));
  return instance;
}

std::string TOption::IniFileNameOf(const std::string& AProgramFileName) {
  // Only a dot in the file name itself starts an extension; one in a folder name does not.
  const size_t slash = AProgramFileName.rfind('/');
  const size_t dot = AProgramFileName.rfind('.');
  // "a.d/velotap": slash 3, dot 1 < 3, so ".ini" is appended; a name with no dot at all takes the
  // same path.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return AProgramFileName + ".ini";
  // "a/b.exe": dot 3, substr(0, 4) is "a/b." and "ini" follows.
  return AProgramFileName.substr(0, dot + 1) + "ini";
}

// Only exactly 1 means on; a missing key reads as 0, off.
bool TOption::UseSound() const { return foundation::ReadIniInt(FIniFileName, "Sound", "Alarm", 0) == 1; }

void TOption::SetUseSound(bool AValue) { foundation::WriteIniInt(FIniFileName, "Sound", "Alarm", AValue ? 1 : 0); }

int TOption::ChatFontSize() const {
  const int size = foundation::ReadIniInt(FIniFileName, "Chat", "FontSize", kMinFontSize);
  // A missing key gives 8, and a stored 6 also reads as 8.
  return size < kMinFontSize ? kMinFontSize : size;
}

void TOption::SetChatFontSize(int AValue) {
  // Clamped on write too, so the file never holds a size below 8.
  foundation::WriteIniInt(FIniFileName, "Chat", "FontSize", AValue < kMinFontSize ? kMinFontSize : AValue);
}

int TOption::Version() const { return foundation::ReadIniInt(FIniFileName, "Etc", "version", 0); }

std::string TOption::ServerHost() const { return foundation::ReadSettingStr(FIniFileName, "Server", "Host", "127.0.0.1"); }

std::string TOption::RemoteHost() const { return foundation::ReadSettingStr(FIniFileName, "Remote", "Host", "127.0.0.1"); }

int TOption::RemotePort() const { return foundation::ReadSettingInt(FIniFileName, "Remote", "Port", kDefaultRemotePort); }

int TOption::ServerPort() const { return foundation::ReadSettingInt(FIniFileName, "Server", "Port", kDefaultPort); }

}  // namespace velotap
