#pragma once

// The process-wide string table of user-visible texts, loaded from the section "Strings" of the
// language file "<program folder><language>.ini". Every lookup carries the Korean text as default.
// Threading: written and read on the main thread.

#include <string>
#include <vector>

namespace foundation {

// Replaces the table by the section "Strings" of ALanguage's file, or empties it when there is none.
void LoadLanguageStrings(const std::string& ALanguage);
// The table's value for AKey, else ADefault; "\n" (backslash, n) becomes CR LF in either.
std::string LangText(const std::string& AKey, const std::string& ADefault);
// The program folder + ALanguage + ".ini" when it exists, else the program folder + "English.ini".
std::string LanguageFileName(const std::string& ALanguage);
// "Korean" when the user's locale (LC_ALL, LC_MESSAGES, LANG, the first one set) is Korean, else
// "English".
std::string LocaleLanguage();
// The entries of one window's section ("component.property=value"), in file order.
std::vector<std::string> LanguageSection(const std::string& ALanguage, const std::string& AClassName);

}  // namespace foundation
