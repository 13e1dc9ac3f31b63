/*
 * Keeps one process-wide table of "key=value" lines read from a language file and answers text
 * lookups from it. LangText finds nothing until LoadLanguageStrings has filled the table, and
 * every lookup then returns its default.
 */
#include "LanguageStrings.h"

#include <cstdlib>

#include "Folders.h"
#include "IniFile.h"
#include "TextUtils.h"

namespace foundation {

namespace {

std::vector<std::string>& LanguageStrings() {
  // A function-local static, made on first use, so the table exists before any load.
  static std::vector<std::string> table;
  return table;
}

}  // namespace

void LoadLanguageStrings(const std::string& ALanguage) {
  const std::string fileName = AppFolder() + ALanguage + ".ini";
  if (FileExists(fileName)) {
    IniSection(fileName, "Strings", LanguageStrings());
  } else {
    LanguageStrings().clear();
  }
}

std::string LangText(const std::string& AKey, const std::string& ADefault) {
  std::string text;
  for (const auto& line : LanguageStrings()) {
    const auto equals = line.find('=');
    // Keys compare without regard to case and the first match wins; a line splits at its first
    // "=", so the value may hold more.
    if (equals != std::string::npos && SameText(line.substr(0, equals), AKey)) {
      text = line.substr(equals + 1);
      break;
    }
  }
  // An entry with an empty value also falls back to the default.
  if (text.empty()) text = ADefault;
  return ReplaceAll(text, "\\n", "\r\n");
}

std::string LocaleLanguage() {
  // The first of these that is set names the language of messages, as the C library reads them.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    // Only the first set variable decides: "ko_KR.UTF-8" gives Korean, and with LC_ALL set to "C"
    // a Korean LANG is ignored.
    return LowerCase(value).rfind("ko", 0) == 0 ? "Korean" : "English";
  }
  return "English";
}

std::string LanguageFileName(const std::string& ALanguage) {
  const std::string fileName = AppFolder() + ALanguage + ".ini";
  return FileExists(fileName) ? fileName : AppFolder() + "English.ini";
}

std::vector<std::string> LanguageSection(const std::string& ALanguage, const std::string& AClassName) {
  std::vector<std::string> entries;
  IniSection(LanguageFileName(ALanguage), AClassName, entries);
  return entries;
}

}  // namespace foundation
