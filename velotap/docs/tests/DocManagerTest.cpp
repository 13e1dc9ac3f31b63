/*
 * Runs TDocManager against a local test store, and against a server that fails every request. It
 * checks uploads, byte-exact downloads, deletes, what Terminate removes, that failures return
 * false and leave a trace line, and the file-permission rule for the shared instance. Each test
 * points TMPDIR at its own folder, where WriteQuestion puts the files the manager uploads and
 * where downloads land.
 */
#include "velotap/docs/DocManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "LocalServer.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "TestStore.h"
#include "TraceCapture.h"

using namespace quire::test;
using velotap::TDocManager;

namespace {

// A fixed identifier, the base name of the question's four documents.
const std::string kID = "5f0c9a7e3b2d41f6a8c7e9b0d1f2a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4";

// ASecret can be overridden so one case can use a key the store rejects.
quire::TStoreSettings SettingsFor(const std::string& AEndpoint, const char* ASecret = kSecretKey) {
  return {AEndpoint, kBucket, kRegion, kAccessKeyID, ASecret};
}

// The empty prefix lists every object in the bucket. The handler is cleared afterwards so the
// lambda, which refers to the local set, is not kept after it is gone.
std::set<std::string> Objects(TDocManager& AManager) {
  std::set<std::string> names;
  AManager.Quire().OnList = [&](velotap::TQuire*, const std::string& AName, int32_t) { names.insert(AName); };
  AManager.Quire().List(kBucket, "");
  AManager.Quire().OnList = nullptr;
  return names;
}

// The question's files in the temporary folder, as the main program leaves them.
void WriteQuestion(const foundation::TTempFolder& AFolder) {
  WriteFile(AFolder / (kID + ".question"), "LED가 안 켜져요");
  WriteFile(AFolder / (kID + ".editor"), "from machine import Pin\r\nPin(2, Pin.OUT).on()\r\n");
  // Raw escape bytes must survive the round trip unchanged.
  WriteFile(AFolder / (kID + ".terminal"), ">>> \x1b[31mTraceback\x1b[0m\n");
  // The picture is binary and far larger than the text files.
  WriteFile(AFolder / (kID + ".jpg"), BinaryContent(1500000, 3));
}

}  // namespace

TEST(DocManager, UploadsTheTemporaryFilesUnderTheirNames) {
  TTestStore store;
  ASSERT_NE(store.Port(), 0) << "the test store did not start (run quire/teststore/setup.sh)";
  foundation::TTempFolder folder;
  TScopedEnvironment temp("TMPDIR", folder.Path());
  WriteQuestion(folder);
  TDocManager manager(SettingsFor(store.Endpoint()));
  for (const char* suffix : {".question", ".editor", ".terminal", ".jpg"}) EXPECT_TRUE(manager.Upload(kID + suffix)) << suffix;

  foundation::TTraceCapture trace;
  EXPECT_FALSE(manager.Upload(kID + ".missing")) << "a file that is not there";
  // The failure leaves exactly one trace line naming the file.
  EXPECT_EQ(trace.Matching(kID + ".missing").size(), 1u);
  EXPECT_EQ(Objects(manager), (std::set<std::string>{kID + ".question", kID + ".editor", kID + ".terminal", kID + ".jpg"}));

  // What the teacher's side fetches is what the student's side had, byte for byte.
  for (const char* suffix : {".question", ".editor", ".terminal", ".jpg"}) {
    const std::string name = kID + suffix;
    const std::string original = ReadFile(folder / name);
    // The local copy is removed first, so the download alone must recreate it.
    std::filesystem::remove(folder / name);
    EXPECT_TRUE(manager.Download(name)) << suffix;
    EXPECT_TRUE(ReadFile(folder / name) == original) << suffix;
  }
  EXPECT_FALSE(manager.Download(kID + ".missing"));
  // A failed download creates no file.
  EXPECT_FALSE(std::filesystem::exists(folder / (kID + ".missing")));
  EXPECT_TRUE(manager.Delete(kID + ".editor"));
  EXPECT_EQ(Objects(manager).count(kID + ".editor"), 0u);
}

TEST(DocManager, TerminateDeletesUnlessTheQuestionWasFiled) {
  TTestStore store;
  ASSERT_NE(store.Port(), 0) << "the test store did not start (run quire/teststore/setup.sh)";
  foundation::TTempFolder folder;
  TScopedEnvironment temp("TMPDIR", folder.Path());
  WriteQuestion(folder);
  TDocManager manager(SettingsFor(store.Endpoint()));
  manager.SetID(kID);
  EXPECT_TRUE(manager.ShouldDeleteOnTerminated()) << "documents go unless told otherwise";
  for (const char* suffix : {".question", ".editor", ".terminal", ".jpg"}) ASSERT_TRUE(manager.Upload(kID + suffix));
  // Its name does not start with kID, so Terminate must leave it.
  WriteFile(folder / "other.question", "another student's question");
  ASSERT_TRUE(manager.Upload("other.question"));

  // Filed: the documents stay for the teacher.
  manager.SetShouldDeleteOnTerminated(false);
  manager.Terminate();
  // 5 is the four documents plus other.question: nothing was deleted.
  EXPECT_EQ(Objects(manager).size(), 5u);

  // Left early: the four documents go, another question's stay.
  manager.SetShouldDeleteOnTerminated(true);
  manager.Terminate();
  EXPECT_EQ(Objects(manager), (std::set<std::string>{"other.question"}));
}

TEST(DocManager, TerminateAsksForEveryDocumentInOrderAndIgnoresFailures) {
  // A store that fails every request shows, through the trace, which deletes were asked for.
  foundation::TLocalServer faulty(QUIRE_FAULT_STORE, {"fault"});
  ASSERT_NE(faulty.Port(), 0);
  TDocManager manager(SettingsFor(faulty.Base()));
  manager.SetID(kID);
  foundation::TTraceCapture trace;
  manager.Terminate();  // no screenshot was taken: the picture's delete is asked for all the same
  const auto lines = trace.Matching("TStoreClient.Delete - ");
  // One line for each of the four suffixes, in the order Terminate asks.
  ASSERT_EQ(lines.size(), 4u);
  const char* suffixes[] = {".question", ".editor", ".terminal", ".jpg"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NE(lines[i].find(std::string(kBucket) + "/" + kID + suffixes[i] + ": the store answered 500"), std::string::npos)
        << lines[i];
  }
}

TEST(DocManager, StoreFailuresAreFalse) {
  TTestStore store;
  ASSERT_NE(store.Port(), 0) << "the test store did not start (run quire/teststore/setup.sh)";
  foundation::TTempFolder folder;
  TScopedEnvironment temp("TMPDIR", folder.Path());
  WriteQuestion(folder);
  // A port nothing listens on, so requests cannot connect.
  const std::string down = "http://127.0.0.1:" + std::to_string(foundation::ClosedPort());
  struct {
    const char* description;
    quire::TStoreSettings settings;
  } cases[] = {
      {"a wrong secret key (403)", SettingsFor(store.Endpoint(), "q8Py7St6tKf7Nj1Nq9Rb6Kl8Ps0Gy8Qb2Eg6XgKZ")},
      {"a store that is down", SettingsFor(down)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    foundation::TTraceCapture trace;
    TDocManager manager(c.settings);
    EXPECT_FALSE(manager.Upload(kID + ".question"));
    EXPECT_FALSE(manager.Download(kID + ".question"));
    EXPECT_FALSE(manager.Delete(kID + ".question"));
    // Each failed call leaves one trace line naming the object: three in all.
    EXPECT_EQ(trace.Matching(kID + ".question").size(), 3u);
  }
  // The download failed in both cases and left the existing file unchanged.
  EXPECT_EQ(ReadFile(folder / (kID + ".question")), "LED가 안 켜져요") << "a failed download touched the file";
}

TEST(DocManager, TheOneInstanceNeedsASafeStoreFile) {
  foundation::TTempFolder folder;
  TScopedEnvironment config("XDG_CONFIG_HOME", folder.Path());
  std::filesystem::create_directories(folder / "orvexit");
  const std::string file = folder / "orvexit/store.ini";
  WriteFile(file, std::string("[Store]\nEndpoint=http://127.0.0.1:1\nDocStoreBucket=b\nDocStoreAccessKeyID=") +
                      kAccessKeyID + "\nDocStoreSecretKey=" + kSecretKey + "\n");
  // 0644 lets every user read the file, so Obj must refuse it; the error names the file but not
  // the secret key.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  try {
    TDocManager::Obj();
    ADD_FAILURE() << "a store file every user may read was accepted";
  } catch (const quire::EStoreFileError& error) {
    EXPECT_NE(std::string(error.what()).find(file), std::string::npos) << error.what();
    EXPECT_EQ(std::string(error.what()).find(kSecretKey), std::string::npos);
  }
  // At 0600 the retry succeeds, and every later call returns the same instance.
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  TDocManager& manager = TDocManager::Obj();
  EXPECT_EQ(&manager, &TDocManager::Obj());
  EXPECT_TRUE(manager.ShouldDeleteOnTerminated());
}
