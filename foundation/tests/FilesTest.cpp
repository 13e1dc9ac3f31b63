/*
 * Tests the ini-file, text-file and folder helpers on files in a temporary folder. Ini reads
 * follow profile rules: section and key names compare without case, the first match wins, values
 * run to the line end, and a missing file, section or key gives the caller's default. Ini writes
 * change one key in place and keep every other line. The tests also show they lose no key under
 * concurrent writers in threads and in another process, keep the file's mode and symbolic links,
 * and refuse to touch a file they cannot read. Failures are reported as trace lines, which
 * TTraceCapture counts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "RunAsUser.h"
#include "TempFolder.h"
#include "TraceCapture.h"
#include "foundation/Folders.h"
#include "foundation/IniFile.h"
#include "foundation/TextFiles.h"

using namespace foundation;

namespace {

// Reads the raw bytes, so line ends and encodings can be compared exactly.
std::string Bytes(const std::string& AFileName) {
  std::string data;
  ReadFileBytes(AFileName, data);
  return data;
}

}  // namespace

TEST(IniFile, ProfileSemanticsOnRead) {
  TTempFolder folder;
  const std::string ini = folder / "a.ini";
  // Lines end in CRLF; the file holds a comment, a second key spelled in other case, a quoted
  // value, a bad number, an empty value and a second [etc] section further on.
  SaveTextToFile(ini,
                 "; comment\r\n[Etc]\r\nProductName = OrvexCode ; not a comment\r\nCountry=Korea\r\ncountry=Second\r\n"
                 "Quoted=\"  padded  \"\r\nNumber=42\r\nBadNumber=4x\r\nEmpty=\r\n\r\n[etc]\r\nLate=yes\r\n[Other]\r\nCountry=Other\r\n");
  struct {
    const char* description;
    const char* section;
    const char* key;
    std::string expected;
  } cases[] = {
      {"the value runs to the line end", "Etc", "ProductName", "OrvexCode ; not a comment"},
      {"names compare without case, first match wins", "ETC", "COUNTRY", "Korea"},
      {"enclosing quotes go", "Etc", "Quoted", "  padded  "},
      {"an empty value is a value", "Etc", "Empty", ""},
      {"a missing key gives the default", "Etc", "Missing", "default"},
      {"a missing section gives the default", "Nowhere", "Country", "default"},
      {"sections are kept apart", "Other", "Country", "Other"},
      {"of a section that appears twice only the first counts", "Etc", "Late", "default"},
  };
  // Every case reads with the default "default", so a failed lookup shows as that word.
  for (const auto& c : cases) EXPECT_EQ(ReadIniStr(ini, c.section, c.key, "default"), c.expected) << c.description;
  EXPECT_EQ(ReadIniInt(ini, "Etc", "Number", 7), 42);
  // 4x is not a whole number, so the default 7 comes back rather than 4.
  EXPECT_EQ(ReadIniInt(ini, "Etc", "BadNumber", 7), 7);
  EXPECT_EQ(ReadIniInt(ini, "Etc", "Missing", 7), 7);
  EXPECT_EQ(ReadIniStr(folder / "missing.ini", "Etc", "Country", "d"), "d");

  // The stale entry shows that IniSection clears the list before filling it.
  std::vector<std::string> entries{"stale"};
  IniSection(ini, "etc", entries);
  // Entries are the raw lines of the first matching section only: keys keep their case, quotes
  // stay, the blank line is dropped and Late from the second [etc] is absent.
  EXPECT_EQ(entries, (std::vector<std::string>{"ProductName=OrvexCode ; not a comment", "Country=Korea",
                                               "country=Second", "Quoted=\"  padded  \"", "Number=42", "BadNumber=4x",
                                               "Empty="}));
  // A missing file gives an empty list, not the previous one.
  IniSection(folder / "missing.ini", "Etc", entries);
  EXPECT_TRUE(entries.empty());
}

TEST(IniFile, WritesKeepTheRestOfTheFile) {
  TTempFolder folder;
  const std::string ini = folder / "w.ini";
  SaveTextToFile(ini, "; keep me\r\n[Etc]\r\nA=1\r\n\r\n[Other]\r\nA=other\r\n");
  // Written as etc/a, the existing Etc/A line is replaced in place and keeps its spelling of the
  // names.
  WriteIniStr(ini, "etc", "a", "changed");
  // A new key goes after the last key of its section, before the blank line.
  WriteIniInt(ini, "Etc", "B", 5);
  // A new section is appended after a blank line, and the file's CRLF line ends are kept for it.
  WriteIniStr(ini, "New", "K", "v");
  EXPECT_EQ(Bytes(ini), "; keep me\r\n[Etc]\r\nA=changed\r\nB=5\r\n\r\n[Other]\r\nA=other\r\n\r\n[New]\r\nK=v\r\n");
  EXPECT_EQ(ReadIniInt(ini, "Etc", "B", 0), 5);

  const std::string fresh = folder / "fresh.ini";
  WriteIniStr(fresh, "Etc", "Driver", "installed");
  // A new file uses bare LF line ends and no blank line before its first section.
  EXPECT_EQ(Bytes(fresh), "[Etc]\nDriver=installed\n");

  TTraceCapture capture;
  // A write into a missing folder fails with one trace line and no exception.
  WriteIniStr(folder / "no/such/folder/x.ini", "Etc", "K", "v");
  ASSERT_EQ(capture.Matching("Disk.WriteIniStr - ").size(), 1u);
}

// Writers of different keys of one file, in two threads and in a second process, lose none of
// them.
TEST(IniFile, ConcurrentWritersLoseNoKey) {
  TTempFolder folder;
  const std::string ini = folder / "shared.ini";
  constexpr int kWrites = 60;
  const auto writeKeys = [&](const std::string& AWriter) {
    for (int i = 0; i < kWrites; ++i) WriteIniInt(ini, "Etc", AWriter + std::to_string(i), i);
  };
  // Flushes buffered trace output before the fork, so the child does not write the same buffered
  // lines a second time.
  TraceFlush();
  const pid_t child = ::fork();
  if (child == 0) {
    // The child leaves with _exit, skipping the test framework's teardown and exit handlers copied
    // from the parent.
    writeKeys("process");
    ::_exit(0);
  }
  std::thread first(writeKeys, "first"), second(writeKeys, "second");
  first.join();
  second.join();
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::vector<std::string> entries;
  IniSection(ini, "Etc", entries);
  // 180 lines: 60 keys from each of three writers, none lost to an overlapping read-modify-write.
  EXPECT_EQ(entries.size(), 3u * kWrites);
  for (const std::string writer : {"first", "second", "process"}) {
    for (int i = 0; i < kWrites; ++i) EXPECT_EQ(ReadIniInt(ini, "Etc", writer + std::to_string(i), -1), i) << writer << i;
  }
  // Only shared.ini remains, so any temporary files the writes used are gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "no temporary file is left";
}

TEST(IniFile, WritesKeepTheFilesModeAndLinks) {
  TTempFolder folder;
  const std::string ini = folder / "private.ini";
  SaveTextToFile(ini, "[Etc]\nA=1\n");
  ::chmod(ini.c_str(), 0640);
  WriteIniStr(ini, "Etc", "B", "2");
  struct stat status {};
  ASSERT_EQ(::stat(ini.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);

  // A relative link in another folder: the write lands in the file the link names.
  std::filesystem::create_directory(folder / "links");
  const std::string link = folder / "links/link.ini";
  // The target is relative to the links folder, so resolving it from the current directory would
  // miss the file.
  std::filesystem::create_symlink("../private.ini", link);
  WriteIniStr(link, "Etc", "C", "3");
  // The link stays a link: the write did not replace it with a plain file.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(Bytes(ini), "[Etc]\nA=1\nB=2\nC=3\n");
  ASSERT_EQ(::stat(ini.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// A file that exists but cannot be read would lose its contents: the write is refused.
TEST(IniFile, AnUnreadableFileIsLeftUntouched) {
  TTempFolder folder;
  const std::string ini = folder / "locked.ini";
  const std::string contents = "[Etc]\nKeep=me\n";
  SaveTextToFile(ini, contents);
  // Root ignores read permissions, so a plain chmod would not make the file unreadable to it.
  if (::geteuid() == 0) {
    // Root reads every file: the write is tried as an ordinary user who may write the folder but
    // not read the file.
    ::chmod(folder.Path().c_str(), 0777);
    ::chmod(ini.c_str(), 0600);
    bool ok = false;
    // RunAsNobody reports through ok whether it could run the call as that user.
    test::RunAsNobody(
        [&] {
          WriteIniStr(ini, "Etc", "K", "v");
          return std::string();
        },
        ok);
    ASSERT_TRUE(ok) << "could not run as " << test::NobodyName();
  } else {
    ::chmod(ini.c_str(), 0200);
    TTraceCapture capture;
    WriteIniStr(ini, "Etc", "K", "v");
    EXPECT_EQ(capture.Matching("Disk.WriteIniStr - ").size(), 1u);
    ::chmod(ini.c_str(), 0600);
  }
  EXPECT_EQ(Bytes(ini), contents);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "no temporary file is left";
}

TEST(TextFiles, LoadFileAsUtf8EndsEveryLineWithCrLf) {
  TTempFolder folder;
  struct {
    const char* description;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"a last line without a line end", "one\ntwo", "one\r\ntwo\r\n"},
      {"mixed line ends", "a\r\nb\rc\n", "a\r\nb\r\nc\r\n"},
      {"an empty file", "", ""},
      {"a byte-order mark is skipped", "\xEF\xBB\xBF한글\n", "한글\r\n"},
      {"invalid UTF-8 becomes the replacement character", "a\xFFz\n", "a\xEF\xBF\xBDz\r\n"},
      {"empty lines stay", "\n\n", "\r\n\r\n"},
  };
  // Each case overwrites t.txt; the save truncates, so no bytes of an earlier case remain.
  for (const auto& c : cases) {
    const std::string file = folder / "t.txt";
    SaveTextToUTF8(file, c.bytes);
    // Every line end, whether CR, LF or CRLF, becomes CRLF, and a last line gets one even without
    // it.
    EXPECT_EQ(LoadFileAsUTF8(file), c.expected) << c.description;
  }
  TTraceCapture capture;
  // A missing file reads as empty text and writes one trace line.
  EXPECT_EQ(LoadFileAsUTF8(folder / "missing.txt"), "");
  EXPECT_EQ(capture.Matching("LoadFileAsUTF8 - ").size(), 1u);
}

TEST(TextFiles, SavesWriteExactlyTheText) {
  TTempFolder folder;
  SaveTextToFile(folder / "a.txt", "line\r\n한");
  EXPECT_EQ(Bytes(folder / "a.txt"), "line\r\n한");
  SaveTextToUTF8(folder / "a.txt", "x");
  EXPECT_EQ(Bytes(folder / "a.txt"), "x") << "the file is truncated";
  TTraceCapture capture;
  SaveTextToUTF8(folder / "missing/b.txt", "x");
  SaveTextToFile(folder / "missing/b.txt", "x");
  // Each save into a missing folder reports once, under its own function name.
  EXPECT_EQ(capture.Matching("SaveTextToUTF8 - ").size(), 1u);
  EXPECT_EQ(capture.Matching("SaveTextToFile - ").size(), 1u);
}

TEST(Folders, EndWithASlashAndFollowTheEnvironment) {
  for (const std::string& folder : {AppFolder(), TempFolder(), CommonAppDataFolder(), StateFolder(), RuntimeFolder()}) {
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/') << folder;
  }
  EXPECT_TRUE(FileExists(AppFileName()));
  // AppFolder is the directory of the program file, trailing slash included.
  EXPECT_EQ(AppFolder() + AppFileName().substr(AppFileName().rfind('/') + 1), AppFileName());
  TTempFolder folder;
  ::setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
  // CommonAppDataFolder reads XDG_DATA_HOME when called, so it follows a change made while
  // running.
  EXPECT_EQ(CommonAppDataFolder(), folder.Path());
  EXPECT_TRUE(ForceDirectories(folder / "a/b/c"));
  EXPECT_TRUE(DirectoryExists(folder / "a/b/c"));
}
