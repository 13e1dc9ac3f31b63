/*
 * Tests the name, numbering, move and folder rules of DownloadTarget against literal expectations
 * and a temporary folder. The folder test uses TEnvironment to point HOME and XDG_CONFIG_HOME into
 * a temporary home, so the user's real settings are neither read nor changed.
 */
#include "downloader/DownloadTarget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TempFolder.h"
#include "foundation/Folders.h"
#include "foundation/TextFiles.h"

using namespace downloader;

namespace {

// Gives "<missing>" when the file cannot be read, so a lost file fails the comparison with a
// readable value.
std::string Content(const std::string& AFileName) {
  std::string data;
  return foundation::ReadFileBytes(AFileName, data) ? data : "<missing>";
}

}  // namespace

TEST(DownloadTarget, FileNamesComeFromTheLastPathSegment) {
  struct {
    const char* description;
    const char* url;
    const char* name;
  } cases[] = {
      {"a plain name", "http://example.org/kits/lesson1.zip", "lesson1.zip"},
      {"%20 becomes a blank", "http://example.org/my%20kit%20v2.zip", "my kit v2.zip"},
      {"query and fragment are not part of the name", "https://example.org/a/b.7z?token=1/2#part", "b.7z"},
      {"Korean in percent escapes", "http://example.org/%EB%B3%B4%EB%93%9C.zip", "보드.zip"},
      {"an escaped slash cannot climb out of the folder", "http://example.org/..%2F..%2Fetc%2Fpasswd", ".._.._etc_passwd"},
      {"an escaped \"..\" is no name", "http://example.org/a/%2E%2E", "download"},
      {"\".\" is no name", "http://example.org/a/.", "download"},
      {"a folder address has no name", "http://example.org/files/", "download"},
      {"no path at all", "http://example.org", "download"},
      {"blanks only", "http://example.org/%20%20", "download"},
      {"control characters and a zero byte", "http://example.org/a%00b%0Ac.exe", "a_b_c.exe"},
      {"invalid UTF-8", "http://example.org/%FFx.zip", "\xEF\xBF\xBDx.zip"},
      {"a broken escape stays as written", "http://example.org/100%25%2.zip", "100%%2.zip"},
  };
  // The escape cases hold because decoding happens after the segment is split off. "%2F" becomes
  // '/' and then '_', and in "100%25%2.zip" only "%25" is a valid escape.
  for (const auto& c : cases) EXPECT_EQ(FileNameFromUrl(c.url), c.name) << c.description;

  // 304 bytes exceed the limit of 200, so the name is cut to 196 'x' plus the kept ".zip".
  const std::string longName = FileNameFromUrl("http://example.org/" + std::string(300, 'x') + ".zip");
  EXPECT_EQ(longName, std::string(196, 'x') + ".zip") << "shortened before its extension";
  std::string longKorean = "http://example.org/";
  for (int i = 0; i < 100; ++i) longKorean += "%EB%B3%B4";
  // These are three hundred bytes of 3-byte characters without an extension. Byte 200 is inside a
  // character, so the cut falls back to 198.
  EXPECT_EQ(FileNameFromUrl(longKorean).size(), 198u) << "never cut inside a character (3 bytes each)";
}

TEST(DownloadTarget, NumbersGoBeforeTheExtension) {
  EXPECT_EQ(NumberedName("kit.zip", 0), "kit.zip");
  EXPECT_EQ(NumberedName("kit.zip", 1), "kit (1).zip");
  // Only the last dot counts, and a leading dot starts a hidden name.
  EXPECT_EQ(NumberedName("archive.tar.gz", 2), "archive.tar (2).gz");
  EXPECT_EQ(NumberedName("README", 3), "README (3)");
  EXPECT_EQ(NumberedName(".hidden", 1), ".hidden (1)");
}

TEST(DownloadTarget, AnExistingFileIsNeverReplaced) {
  foundation::TTempFolder folder;
  foundation::SaveTextToUTF8(folder / "kit.zip", "old");
  foundation::SaveTextToUTF8(folder / "kit (1).zip", "older");
  foundation::SaveTextToUTF8(folder / "part", "new");
  // kit.zip and kit (1).zip are taken, so the third name is used and both old files keep their
  // content.
  EXPECT_EQ(MoveToFreeName(folder / "part", folder.Path(), "kit.zip"), folder / "kit (2).zip");
  EXPECT_EQ(Content(folder / "kit.zip"), "old");
  EXPECT_EQ(Content(folder / "kit (1).zip"), "older");
  EXPECT_EQ(Content(folder / "kit (2).zip"), "new");
  EXPECT_FALSE(foundation::FileExists(folder / "part"));
  // A missing source file is an error, not a reason to try further numbers.
  EXPECT_THROW(MoveToFreeName(folder / "gone", folder.Path(), "x"), std::runtime_error);
}

namespace {

// Sets an environment variable for one scope.
class TEnvironment {
 public:
  TEnvironment(const char* AName, const std::string& AValue) : FName(AName) {
    // The old value is kept so the destructor can restore it, or unset the variable when it had
    // none.
    if (const char* old = std::getenv(AName)) FOld = old, FHad = true;
    ::setenv(AName, AValue.c_str(), 1);
  }
  ~TEnvironment() { FHad ? ::setenv(FName, FOld.c_str(), 1) : ::unsetenv(FName); }

 private:
  const char* FName;
  std::string FOld;
  bool FHad = false;
};

}  // namespace

TEST(DownloadTarget, TheDownloadFolderIsTheUsersOne) {
  foundation::TTempFolder home;
  TEnvironment homeVariable("HOME", home.Path());
  TEnvironment config("XDG_CONFIG_HOME", home / "config");

  // Without a configuration file, the folder falls back to ~/Downloads, which is created.
  EXPECT_EQ(DownloadFolder(), home / "Downloads/") << "nothing configured: ~/Downloads";
  EXPECT_TRUE(foundation::DirectoryExists(home / "Downloads"));

  foundation::ForceDirectories(home / "config");
  foundation::SaveTextToUTF8(home / "config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
  EXPECT_EQ(DownloadFolder(), home / "Téléchargements/") << "the configured folder, created";
  EXPECT_TRUE(foundation::DirectoryExists(home / "Téléchargements"));

  // "$HOME/" names the home folder, which after normalising equals home and is refused.
  foundation::SaveTextToUTF8(home / "config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/\"\n");
  EXPECT_EQ(DownloadFolder(), home / "Downloads/") << "the home folder itself means: not configured";
}
