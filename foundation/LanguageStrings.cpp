#include "LanguageStrings.h"

#include "Folders.h"
#include "IniFile.h"
#include "TextUtils.h"

namespace foundation {

namespace {

std::vector<std::string>& LanguageStrings() {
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
    if (equals != std::string::npos && SameText(line.substr(0, equals), AKey)) {
      text = line.substr(equals + 1);
      break;
    }
  }
  if (text.empty()) text = ADefault;
  return ReplaceAll(text, "\\n", "\r\n");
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
