/*
 * Tests how LoadSettings reads the command line, the program folder's OrvexCode.ini and the
 * computer's settings file, and how the content locations follow from the settings. Settings are
 * process-wide, so each load replaces what the previous one set. The fixture removes any settings
 * file and resets the board to Kal with no version before and after every test. Environment
 * variables the tests set are restored or unset once the load has read them.
 */
#include "orvexcode/core/Globals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>

#include "TempFolder.h"
#include "foundation/Folders.h"
#include "foundation/IniFile.h"
#include "foundation/Para.h"
#include "foundation/TextFiles.h"
#include "foundation/TextUtils.h"

using namespace core;
using foundation::AppFolder;

namespace {

// Loads the settings as the program does for the given command line. Every test starts from the
// same settings file state: none, unless the test writes one.
void LoadWith(std::vector<std::string> AArguments) {
  // The arguments are installed as the process's parameters, which are what LoadSettings reads.
  foundation::SetPara(foundation::TPara(AArguments));
  LoadSettings();
}

class GlobalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The board type and version are reset here directly. Every test then starts from Kal with no
    // version and no settings file.
    std::filesystem::remove(SettingsFileName());
    SetBoardType("Kal");
    SetBoardVersion("");
  }
  void TearDown() override { std::filesystem::remove(SettingsFileName()); }
};

}  // namespace

// With no arguments and no file, the country "Select" makes the content root the program folder.
// The lesson root is then the product, then the language: OrvexBlock/Select/.
TEST_F(GlobalsTest, NoArgumentsAndNoSettingsFileGiveTheDefaults) {
  LoadWith({});
  EXPECT_EQ(ProductName(), "OrvexBlock");
  EXPECT_EQ(Country(), "Select");
  EXPECT_EQ(Language(), "Select");
  EXPECT_FALSE(UseLocalContent());
  EXPECT_FALSE(FreeVersion());
  EXPECT_EQ(ContentRoot(), AppFolder());
  EXPECT_EQ(LessonRoot(), AppFolder() + "OrvexBlock/Select/");
  EXPECT_EQ(BlockCodesRoot(), AppFolder() + "OrvexBlock/Select/blockcodes/");
  EXPECT_EQ(CountryServers().size(), 5u);
}

TEST_F(GlobalsTest, LocationsFollowTheSettings) {
  // A single argument is enough to fill CountryServers for the lookups below.
  LoadWith({"x"});
  const std::string server1 = CountryServers().at("Korea");
  const std::string server3 = CountryServers().at("Vietnam");
  // AWS and Korea map to the same server.
  EXPECT_EQ(CountryServers().at("AWS"), server1);
  EXPECT_EQ(server1.back(), '/');
  const std::string html = "contents/coding/html/";
  // Each row gives a content root and a lesson folder. A known country gives its server + html,
  // while "Select" or -Local gives the program folder and an unknown country gives the bare
  // relative html. "-Dex" is added to the language only for OrvexCode on a Dex board. For example,
  // OrvexCode, Korea, Korean on Dex gives server1 + "contents/coding/html/OrvexCode/Korean-Dex/".
  struct {
    const char* description;
    std::vector<std::string> arguments;
    const char* boardType;
    std::string contentRoot;
    std::string lessonFolder;
  } cases[] = {
      {"a server country", {"OrvexCode", "Korea", "Korean"}, "Kal", server1 + html, "OrvexCode/Korean/"},
      {"a Dex board adds -Dex", {"OrvexCode", "Korea", "Korean"}, "Dex", server1 + html, "OrvexCode/Korean-Dex/"},
      {"OrvexBlock never adds -Dex", {"OrvexBlock", "Korea", "Korean"}, "Dex", server1 + html, "OrvexBlock/Korean/"},
      {"the country key ignores case", {"OrvexCode", "vietnam", "English"}, "Kal", server3 + html, "OrvexCode/English/"},
      {"Select in any case means the program folder", {"OrvexCode", "SELECT", "English"}, "Kal", AppFolder(), "OrvexCode/English/"},
      {"-Local wins over the country", {"OrvexCode", "Korea", "English", "-local"}, "Dex", AppFolder(), "OrvexCode/English-Dex/"},
      {"a country without a row gives a relative root", {"OrvexCode", "Mars", "English"}, "Kal", html, "OrvexCode/English/"},
  };
  for (const auto& c : cases) {
    LoadWith(c.arguments);
    // The board type is set after loading, so the row's type is the one the locations are built
    // from.
    SetBoardType(c.boardType);
    EXPECT_EQ(ContentRoot(), c.contentRoot) << c.description;
    EXPECT_EQ(CommonRoot(), c.contentRoot + "common/") << c.description;
    EXPECT_EQ(LessonRoot(), c.contentRoot + c.lessonFolder) << c.description;
    EXPECT_EQ(BlockCodesRoot(), c.contentRoot + c.lessonFolder + "blockcodes/") << c.description;
    // The version ends up "unknown" because no library folder exists for it.
    EXPECT_EQ(BoardLibraryRoot(), c.contentRoot + "common/py/" + c.boardType + "/unknown/") << c.description;
  }
}

TEST_F(GlobalsTest, PositionsCountSwitchesAndSwitchesMayStandAnywhere) {
  // Switches take up positions too: "-Free" is read as the product, and everything after it shifts
  // by one. Switches are matched without case.
  LoadWith({"-Free", "OrvexCode", "Korea", "-LOCAL"});
  EXPECT_EQ(ProductName(), "-Free");
  EXPECT_EQ(Country(), "OrvexCode");
  EXPECT_EQ(Language(), "Korea");
  EXPECT_TRUE(UseLocalContent());
  EXPECT_TRUE(FreeVersion());
  // A missing position gives an empty value, and a switch that is absent resets its flag to false.
  LoadWith({"OrvexCode"});
  EXPECT_EQ(Country(), "") << "a missing argument gives an empty setting";
  EXPECT_FALSE(UseLocalContent());
}

TEST_F(GlobalsTest, TheSettingsFileIsReadOnlyWithoutArguments) {
  // "Free Version=2" stays false because only exactly 1 counts. The Content2 server is stored
  // under Indonesia with a "/" added to its end.
  foundation::SaveTextToFile(SettingsFileName(),
                             "[Etc]\r\nProductName=OrvexCode\r\nCountry=Indonesia\r\nLanguage=English\r\n"
                             "Use Local content=1\r\nFree Version=2\r\n[Servers]\r\nContent2=http://127.0.0.1:9/base\r\n");
  LoadWith({});
  EXPECT_EQ(ProductName(), "OrvexCode");
  EXPECT_EQ(Country(), "Indonesia");
  EXPECT_TRUE(UseLocalContent());
  EXPECT_FALSE(FreeVersion()) << "a flag is true only for exactly 1";
  EXPECT_EQ(CountryServers().at("Indonesia"), "http://127.0.0.1:9/base/");
  // Local content is turned off so ContentBase comes from the country's server instead of the
  // program folder.
  SetUseLocalContent(false);
  EXPECT_EQ(ContentBase(), "http://127.0.0.1:9/base/");
  // Once there are arguments the file is ignored completely, its "Use Local content=1" included.
  LoadWith({"OrvexBlock", "Korea", "Korean"});
  EXPECT_EQ(ProductName(), "OrvexBlock");
  EXPECT_FALSE(UseLocalContent());
}

// A district configures every computer by one file in /etc: its keys win over the program folder's.
TEST_F(GlobalsTest, TheComputersSettingsFileWinsOverTheProgramFolders) {
  foundation::TTempFolder folder;
  foundation::SaveTextToFile(SettingsFileName(),
                             "[Etc]\r\nProductName=OrvexCode\r\nCountry=Korea\r\nLanguage=Korean\r\n"
                             "[Servers]\r\nContent1=http://content.orvexit.com/\r\n");
  // The computer's file overrides Country and the Content3 server. Its Language line is commented
  // out, so the program's Korean stays.
  foundation::SaveTextToFile(folder / "orvexit.ini", "[Etc]\nCountry=Vietnam\n;Language=English\n"
                                                     "[Servers]\nContent3=http://lessons.district.example/vn\n");
  setenv("ORVEX_SITE_SETTINGS", (folder / "orvexit.ini").c_str(), 1);
  LoadWith({});
  // The variable is unset right after loading so no later test reads the computer's file.
  unsetenv("ORVEX_SITE_SETTINGS");
  EXPECT_EQ(Country(), "Vietnam");
  EXPECT_EQ(Language(), "Korean") << "a key commented out in the computer's file leaves the program's";
  EXPECT_EQ(ProductName(), "OrvexCode");
  EXPECT_EQ(CountryServers().at("Vietnam"), "http://lessons.district.example/vn/");
  EXPECT_EQ(CountryServers().at("Korea"), "http://content.orvexit.com/");
  SetUseLocalContent(false);
  EXPECT_EQ(ContentBase(), "http://lessons.district.example/vn/");
}

// A desktop launcher starts the program without arguments: the settings file the kit ships opens
// the free start page of the bundled lessons, in Korean for a Korean locale and else in English.
TEST_F(GlobalsTest, TheShippedSettingsOpenTheBundledStartPageInTheLocalesLanguage) {
  // This is the settings file the kit ships, copied from the build's content folder into the
  // program folder.
  std::filesystem::copy_file(ORVEX_CONTENT_DIR "/OrvexCode.ini", SettingsFileName());
  const char* saved = std::getenv("LC_ALL");
  const std::string savedValue = saved ? saved : "";
  struct {
    const char* Description;
    const char* Locale;
    const char* Language;
  } cases[] = {
      {"a Korean locale", "ko_KR.UTF-8", "Korean"},
      {"an English locale", "en_GB.UTF-8", "English"},
      {"a locale without lessons of its own", "de_DE.UTF-8", "English"},
  };
  for (const auto& c : cases) {
    // LC_ALL decides LocaleLanguage, which the shipped file's "Auto" language follows. A German
    // locale, which has no lessons, gives English.
    setenv("LC_ALL", c.Locale, 1);
    LoadWith({});
    EXPECT_EQ(Language(), c.Language) << c.Description;
    EXPECT_EQ(ProductName(), "OrvexCode") << c.Description;
    EXPECT_TRUE(UseLocalContent()) << c.Description;
    EXPECT_TRUE(FreeVersion()) << c.Description;
    EXPECT_EQ(LessonRoot(), AppFolder() + "OrvexCode/" + c.Language + "/") << c.Description;
    // The bundled content lies in the program folder of the build, beside the programs.
    const std::string page = ORVEX_APP_DIR "/" + LessonRoot().substr(AppFolder().size()) + "free.html";
    EXPECT_TRUE(std::filesystem::is_regular_file(page)) << c.Description << ": " << page;
  }
  // LC_ALL is put back as it was found: restored if it was set, unset if it was not.
  if (saved) {
    setenv("LC_ALL", savedValue.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

TEST_F(GlobalsTest, BoardVersionNeedsALocalLibraryFolder) {
  // A random suffix makes the library folder unique to this run, so no leftover folder can satisfy
  // the check.
  const std::string version = "9.9." + foundation::RandomText(6);
  const std::string folder = AppFolder() + "common/py/Kal/" + version + "/";
  foundation::ForceDirectories(folder);
  struct {
    const char* description;
    std::string version;
    std::string expected;
  } cases[] = {
      {"a version with a folder", version, version},
      {"a version without one", "0.0.0-none", "unknown"},
      {"an empty version", "", "unknown"},
      {"a path is no version", "../Kal/" + version, "unknown"},
  };
  for (const auto& c : cases) {
    SetBoardVersion(c.version);
    EXPECT_EQ(BoardVersion(), c.expected) << c.description;
  }
  // The folder exists only under Kal, so with Dex the same version gives "unknown".
  SetBoardType("Dex");
  SetBoardVersion(version);
  EXPECT_EQ(BoardVersion(), "unknown") << "the folder belongs to the other board type";
  SetBoardType("Kal");
  SetBoardVersion("unknown");
  // Loading with "Select" makes the library root the program folder: AppFolder +
  // common/py/Kal/unknown/.
  LoadWith({"OrvexCode", "Select", "English"});
  EXPECT_TRUE(foundation::StartsText(AppFolder(), BoardLibraryRoot()));
  EXPECT_EQ(BoardLibraryRoot(), AppFolder() + "common/py/Kal/unknown/");
  std::filesystem::remove_all(folder);
}

TEST_F(GlobalsTest, LanguageOr) {
  struct {
    const char* language;
    const char* alternative;
    const char* expected;
  } cases[] = {
      {"Korean", "English", "Korean"},
      {"English", "English", "English"},
      {"Vietnamese", "English", "English"},
      {"English", "", "English"},
      {"Korean", "", "Korean"},
  };
  // The alternative wins unless it is empty or the language is Korean. For example, Vietnamese
  // with "English" gives English, and Korean with "English" stays Korean.
  for (const auto& c : cases) {
    SetCountry("Korea", c.language);
    EXPECT_EQ(LanguageOr(c.alternative), c.expected) << c.language << " / " << c.alternative;
  }
}
