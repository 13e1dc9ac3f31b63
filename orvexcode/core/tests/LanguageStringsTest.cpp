/*
 * Writes a language file with a random name into the program folder, loads it, and checks the
 * lookups. Keys are found without regard to case. A "\n" in a value, or in a default, becomes
 * CRLF. An empty value falls back to the default, and an unknown language leaves only the
 * defaults.
 */
#include "foundation/LanguageStrings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/Folders.h"
#include "foundation/TextFiles.h"
#include "foundation/TextUtils.h"

using namespace foundation;

// Language files live in the program folder; each test run writes its own under a fresh name.
TEST(LanguageStrings, TableLookupsAndFallbacks) {
  const std::string language = "Test" + RandomText(8);
  const std::string file = AppFolder() + language + ".ini";
  SaveTextToFile(file, "[Strings]\r\nLogout=Logged out.\r\nTwoLines=Line one\\nLine two\r\nEmpty=\r\n"
                       "[TfrTerminal]\r\nlbInput.Caption=Input\r\n");
  LoadLanguageStrings(language);
  EXPECT_EQ(LangText("logout", "시스템에서 로그아웃되었습니다."), "Logged out.");
  EXPECT_EQ(LangText("TwoLines", ""), "Line one\r\nLine two");
  EXPECT_EQ(LangText("Empty", "기본"), "기본") << "an empty value gives the default";
  EXPECT_EQ(LangText("Missing", "a\\nb"), "a\r\nb") << "the default is converted too";
  EXPECT_EQ(LanguageFileName(language), file);
  EXPECT_EQ(LanguageSection(language, "TfrTerminal"), (std::vector<std::string>{"lbInput.Caption=Input"}));

  LoadLanguageStrings("NoSuchLanguage" + RandomText(8));
  EXPECT_EQ(LangText("Logout", "시스템에서 로그아웃되었습니다."), "시스템에서 로그아웃되었습니다.");
  // An unknown language's file name falls back to English.ini in the program folder.
  EXPECT_EQ(LanguageFileName("NoSuchLanguage"), AppFolder() + "English.ini");
  // Only the file this run wrote is removed.
  std::filesystem::remove(file);
}
