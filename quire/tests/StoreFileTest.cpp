/*
 * Tests the store file: how settings and their defaults are read, which files are refused and with
 * what message, where the file is looked for, and the message for a file this user cannot read.
 * Message turns an EStoreFileError into its text, so each case can compare messages. Any other
 * exception still escapes and fails the test.
 */
#include "quire/StoreFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "TempFolder.h"
#include "RunAsUser.h"
#include "ScopedEnvironment.h"
#include "TestStore.h"

using namespace quire;
using quire::test::WriteFile;
using TEnvironment = quire::test::TScopedEnvironment;

namespace {

std::string Message(const std::string& AFileName) {
  try {
    LoadStoreSettings(AFileName);
  } catch (const EStoreFileError& error) {
    return error.what();
  }
  return "(no error)";
}

}  // namespace

TEST(StoreFile, ReadsTheSettingsWithTheirDefaults) {
  foundation::TTempFolder folder;
  const std::string file = folder / "store.ini";
  // The key in [Other] must be ignored. "[store]", with a lower-case key and spaces around "=",
  // must still be read.
  WriteFile(file,
            "[Other]\nDocStoreAccessKeyID=WRONGSECTION\n"
            "[store]\ndocstoreaccesskeyid = AKIA7QUIRETEST000042\nDocStoreSecretKey=abc/def+ghi\n");
  ::chmod(file.c_str(), 0640);
  const TStoreSettings settings = LoadStoreSettings(file);
  EXPECT_EQ(settings.AccessKeyID, "AKIA7QUIRETEST000042");
  EXPECT_EQ(settings.SecretKey, "abc/def+ghi");
  EXPECT_EQ(settings.Bucket, "zevaroz-ezad-erivod");
  EXPECT_EQ(settings.Region, "ap-northeast-2");
  // No endpoint is given, so it is derived from the default region "ap-northeast-2".
  EXPECT_EQ(settings.Endpoint, "https://s3.ap-northeast-2.amazonaws.com");

  // Rewriting the existing file truncates it but keeps its 0640 mode.
  WriteFile(file, "[Store]\nEndpoint=http://127.0.0.1:9000\nDocStoreBucket=b\nDocStoreRegion=eu-west-1\n"
                  "DocStoreAccessKeyID=K\nDocStoreSecretKey=S\n");
  const TStoreSettings other = LoadStoreSettings(file);
  EXPECT_EQ(other.Endpoint, "http://127.0.0.1:9000");
  EXPECT_EQ(other.Bucket, "b");
  EXPECT_EQ(other.Region, "eu-west-1");
}

TEST(StoreFile, RefusesUnsafeOrIncompleteFiles) {
  foundation::TTempFolder folder;
  // Only the two keys without defaults; the bucket and region fall back to their defaults.
  const std::string full = "[Store]\nDocStoreAccessKeyID=AKIA7QUIRETEST000042\nDocStoreSecretKey=SECRETSECRET\n";
  struct {
    const char* description;
    std::string content;
    mode_t mode;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"owner only", full, 0600, nullptr},
      {"owner and group may read", full, 0640, nullptr},
      {"every user may read", full, 0644, "may be read by every user of this machine (mode 0644)"},
      {"every user may read and write", full, 0666, "(mode 0666)"},
      {"every user may read, nobody else", full, 0604, "(mode 0604)"},
      {"no secret key", "[Store]\nDocStoreAccessKeyID=AKIA7QUIRETEST000042\n", 0600, "has no DocStoreSecretKey"},
      {"no access key", "[Store]\nDocStoreSecretKey=SECRETSECRET\n", 0600, "has no DocStoreAccessKeyID"},
      {"an empty bucket", full + "DocStoreBucket=\n", 0600, "has no DocStoreBucket"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const std::string file = folder / "store.ini";
    // Each case starts from a new file rather than from the previous case's file.
    std::filesystem::remove(file);
    WriteFile(file, c.content);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    const std::string message = Message(file);
    if (!c.error) {
      EXPECT_EQ(message, "(no error)");
      continue;
    }
    EXPECT_NE(message.find(c.error), std::string::npos) << message;
    // No message may quote the secret, whatever check failed.
    EXPECT_EQ(message.find("SECRETSECRET"), std::string::npos) << "the key is in the message";
  }
  // A missing path and a folder fail at the stat checks, before any mode check.
  EXPECT_NE(Message(folder / "absent.ini").find("is missing"), std::string::npos);
  EXPECT_NE(Message(folder.Path()).find("no regular file"), std::string::npos);
}

TEST(StoreFile, TheUsersFileComesBeforeTheMachines) {
  foundation::TTempFolder folder;
  // The variable points at a folder with no store file yet, so the machine's path is returned.
  TEnvironment config("XDG_CONFIG_HOME", folder.Path() + "config");
  EXPECT_EQ(StoreFileName(), "/etc/orvexit/store.ini") << "no file of the user's";
  std::filesystem::create_directories(folder / "config/orvexit");
  WriteFile(folder / "config/orvexit/store.ini", "[Store]\n");
  EXPECT_EQ(StoreFileName(), folder / "config/orvexit/store.ini");
  // An empty XDG_CONFIG_HOME counts as unset, so HOME/.config is used. The scoped variables
  // restore their old values in reverse order at the end.
  TEnvironment noConfig("XDG_CONFIG_HOME", "");
  TEnvironment home("HOME", folder.Path() + "home");
  std::filesystem::create_directories(folder / "home/.config/orvexit");
  WriteFile(folder / "home/.config/orvexit/store.ini", "[Store]\n");
  EXPECT_EQ(StoreFileName(), folder / "home/.config/orvexit/store.ini") << "~/.config without the variable";
}

TEST(StoreFile, AFileTheUserCannotReadSaysSo) {
  foundation::TTempFolder folder;
  const std::string file = folder / "store.ini";
  WriteFile(file, "[Store]\nDocStoreAccessKeyID=AKIA7QUIRETEST000042\nDocStoreSecretKey=SECRETSECRET\n");
  // Mode 0000 passes the check for reading by every user, so the refusal must come from the access
  // check.
  ASSERT_EQ(::chmod(file.c_str(), 0000), 0);
  if (foundation::test::RunsAsNobody()) {
    // "nobody" has to reach the file to find it unreadable: the folders above it, the test run's
    // private temporary folder among them, are opened for passing through.
    for (std::filesystem::path path = folder.Path(); path.has_relative_path(); path = path.parent_path()) {
      struct stat status {};
      if (::stat(path.c_str(), &status) == 0 && (status.st_mode & S_IXOTH) == 0) {
        ASSERT_EQ(::chmod(path.c_str(), (status.st_mode & 07777) | S_IXOTH), 0) << path;
      }
    }
  }
  bool ok = false;
  // Runs as another user because access(R_OK) succeeds for root whatever the mode. ok reports
  // whether that run took place.
  const std::string message = foundation::test::RunAsOrdinaryUser([&] { return Message(file); }, ok);
  ASSERT_TRUE(ok);
  EXPECT_NE(message.find("cannot be read by this user"), std::string::npos) << message;
}
