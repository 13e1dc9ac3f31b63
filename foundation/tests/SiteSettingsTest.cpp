/*
 * Checks that a setting is read from the computer-wide file named by ORVEX_SITE_SETTINGS when that
 * file sets the key, and from the program's own file otherwise. Each test gets a fresh folder
 * holding both files, and the variable points at the site file. TearDown restores the variable, so
 * one test's file never leaks into the next.
 */
#include "foundation/SiteSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "TempFolder.h"

namespace {

using namespace foundation;

// The computer's settings file of a test, named by the variable the programs read.
class SiteSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* previous = std::getenv("ORVEX_SITE_SETTINGS");
    // An unset variable is kept as empty text, and TearDown turns empty text back into unsetting
    // it.
    FPrevious = previous ? previous : "";
    ::setenv("ORVEX_SITE_SETTINGS", (FFolder / "site.ini").c_str(), 1);
    // The site file comments Port out with ';', gives Bad a value that is not a number and gives
    // Country an empty value; the rows and checks below depend on these lines.
    std::ofstream(FFolder / "site.ini") << "[Server]\nHost=callcenter.district.example\n;Port=41001\n"
                                           "[Remote]\nPort=8383\nBad=eleven\n[Etc]\nCountry=\n";
    std::ofstream(FFolder / "program.ini") << "[Server]\nHost=127.0.0.1\nPort=41000\n[Remote]\nHost=relay.local\n"
                                              "Bad=11\n[Etc]\nCountry=Korea\n";
  }
  void TearDown() override {
    if (FPrevious.empty()) ::unsetenv("ORVEX_SITE_SETTINGS");
    else ::setenv("ORVEX_SITE_SETTINGS", FPrevious.c_str(), 1);
  }

  TTempFolder FFolder;
  std::string FPrevious;
};

TEST_F(SiteSettings, TheComputersFileWinsKeyByKey) {
  const std::string program = FFolder / "program.ini";
  struct {
    const char* Description;
    const char* Section;
    const char* Key;
    const char* Expected;
  } cases[] = {
      {"a key the computer sets wins", "Server", "Host", "callcenter.district.example"},
      {"a key commented out in the computer's file is not set there", "Server", "Port", "41000"},
      {"a key only the program sets comes from the program", "Remote", "Host", "relay.local"},
      {"an empty value is a value: the computer clears the program's", "Etc", "Country", ""},
      {"neither sets it: the default", "Remote", "Missing", "default"},
  };
  // Each row's description is printed on failure, so a broken rule is named.
  for (const auto& row : cases) {
    EXPECT_EQ(ReadSettingStr(program, row.Section, row.Key, "default"), row.Expected) << row.Description;
  }
  // Only the site file sets Remote Port, so 8383 wins over the default 8282.
  EXPECT_EQ(ReadSettingInt(program, "Remote", "Port", 8282), 8383);
  EXPECT_EQ(ReadSettingInt(program, "Server", "Port", 1), 41000);
  // The site's "eleven" does not parse, so the program's 11 is used rather than the default 1.
  EXPECT_EQ(ReadSettingInt(program, "Remote", "Bad", 1), 11) << "a number spelt badly counts as not set";
}

TEST_F(SiteSettings, NoFileOnTheComputerLeavesTheProgramsSettings) {
  ::setenv("ORVEX_SITE_SETTINGS", (FFolder / "missing.ini").c_str(), 1);
  EXPECT_EQ(ReadSettingStr(FFolder / "program.ini", "Server", "Host", "x"), "127.0.0.1");
  EXPECT_EQ(ReadSettingInt(FFolder / "program.ini", "Server", "Port", 1), 41000);
}

}  // namespace
