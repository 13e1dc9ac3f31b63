/*
 * Runs TQuire against a local test store and checks three things: calls work with no handler
 * assigned, assigned upload, download and list events reach their handlers with the sender, and a
 * deleted object downloads as 404.
 */
#include "velotap/docs/Quire.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "TempFolder.h"
#include "TestStore.h"

using namespace quire::test;

TEST(TQuire, EventsReachTheirHandlersWithTheSender) {
  TTestStore store;
  // A port of 0 means the store is not running, and the assertion ends the test at once.
  ASSERT_NE(store.Port(), 0) << "the test store did not start (run quire/teststore/setup.sh)";
  foundation::TTempFolder folder;
  const std::string content = BinaryContent(200000, 7);
  WriteFile(folder / "doc", content);
  velotap::TQuire quire(store.Endpoint(), kAccessKeyID, kSecretKey, kRegion);

  // Unassigned events: the calls work and nothing is raised.
  ASSERT_EQ(quire.Upload(kBucket, "silent.editor", folder / "doc"), 0);
  quire.List(kBucket, "silent");

  std::vector<int32_t> uploaded;
  std::vector<int32_t> downloaded;
  std::map<std::string, int32_t> listed;
  quire.OnUpload = [&](velotap::TQuire* ASender, int32_t ACurrent, int32_t ATotal) {
    EXPECT_EQ(ASender, &quire);
    // An upload may report a total of 0 as well as the file's size, so both are accepted.
    EXPECT_TRUE(ATotal == 0 || ATotal == int32_t(content.size())) << ATotal;
    uploaded.push_back(ACurrent);
  };
  quire.OnDownload = [&](velotap::TQuire* ASender, int32_t ACurrent, int32_t) {
    EXPECT_EQ(ASender, &quire);
    downloaded.push_back(ACurrent);
  };
  quire.OnList = [&](velotap::TQuire* ASender, const std::string& AName, int32_t ASize) {
    EXPECT_EQ(ASender, &quire);
    listed[AName] = ASize;
  };
  ASSERT_EQ(quire.Upload(kBucket, "loud.editor", folder / "doc"), 0);
  ASSERT_EQ(quire.Download(kBucket, "loud.editor", folder / "back"), 0);
  EXPECT_TRUE(ReadFile(folder / "back") == content);
  // The empty prefix lists every object, including "silent.editor", which was uploaded before
  // OnList was set.
  quire.List(kBucket, "");
  ASSERT_FALSE(uploaded.empty());
  EXPECT_EQ(uploaded.back(), int32_t(content.size()));
  ASSERT_FALSE(downloaded.empty());
  EXPECT_EQ(downloaded.back(), int32_t(content.size()));
  EXPECT_EQ(listed, (std::map<std::string, int32_t>{{"loud.editor", int32_t(content.size())},
                                                    {"silent.editor", int32_t(content.size())}}));
  EXPECT_EQ(quire.Delete(kBucket, "loud.editor"), 0);
  // After the delete, the same download gives status 404.
  EXPECT_EQ(quire.Download(kBucket, "loud.editor", folder / "again"), 404);
}
