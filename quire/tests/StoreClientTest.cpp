/*
 * Tests the parts of TStoreClient that signing and listing depend on. These are the
 * percent-encoding rules, the parsing of one ListObjectsV2 page, and a listing that spans several
 * pages against the test store.
 */
#include "quire/StoreClient.h"

#include <gtest/gtest.h>

#include <set>

#include "TempFolder.h"
#include "TestStore.h"

using namespace quire;

TEST(StoreClient, UriEncodeFollowsTheSignatureRules) {
  struct {
    const char* description;
    const char* text;
    bool keepSlash;
    const char* encoded;
  } cases[] = {
      {"unreserved characters stay", "Az09-_.~", false, "Az09-_.~"},
      {"a slash stays in object names", "a/b c", true, "a/b%20c"},
      {"a slash is encoded in query values", "a/b", false, "a%2Fb"},
      {"reserved characters and UTF-8 bytes, upper-case hex", "+=&?é", false, "%2B%3D%26%3F%C3%A9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // "é" is the two UTF-8 bytes C3 A9, and each is encoded on its own.
    EXPECT_EQ(UriEncode(c.text, c.keepSlash), c.encoded);
  }
}

TEST(StoreClient, ParseListPage) {
  // Entity and numeric references in keys are decoded: &#x3C; is "<" and &#12371; is "こ". The ETag
  // element is ignored.
  const TListPage page = ParseListPage(
      "<?xml version=\"1.0\"?><ListBucketResult><Name>b</Name><IsTruncated>true</IsTruncated>"
      "<Contents><Key>a&amp;b&lt;&#x3C;&#12371;.jpg</Key><Size>3145745</Size></Contents>"
      "<Contents><Key>c.question</Key><ETag>&quot;x&quot;</ETag><Size>0</Size></Contents>"
      "<NextContinuationToken>1/2+3=</NextContinuationToken></ListBucketResult>");
  ASSERT_EQ(page.Entries.size(), 2u);
  EXPECT_EQ(page.Entries[0].Name, "a&b<<こ.jpg");
  EXPECT_EQ(page.Entries[0].Size, 3145745);
  EXPECT_EQ(page.Entries[1].Name, "c.question");
  EXPECT_EQ(page.Entries[1].Size, 0);
  // The token is kept raw, with its "/", "+" and "=" not decoded.
  EXPECT_EQ(page.NextToken, "1/2+3=");

  const TListPage last = ParseListPage(
      "<ListBucketResult><IsTruncated>false</IsTruncated><NextContinuationToken>stale</NextContinuationToken>"
      "</ListBucketResult>");
  EXPECT_TRUE(last.Entries.empty());
  // IsTruncated false wins over a NextContinuationToken that is present, so the stale token is
  // dropped.
  EXPECT_EQ(last.NextToken, "") << "a complete listing has no next page";
}

TEST(StoreClient, ListingGoesOnPageByPage) {
  quire::test::TTestStore store;
  ASSERT_NE(store.Port(), 0) << "the test store did not start (run quire/teststore/setup.sh)";
  foundation::TTempFolder folder;
  quire::test::WriteFile(folder / "doc", "x");
  TStoreClient client(store.Endpoint(), quire::test::kAccessKeyID, quire::test::kSecretKey, quire::test::kRegion);
  std::set<std::string> uploaded;
  // The names carry a space, a "+" and "é", so both the prefix and the continuation token must
  // survive encoding in the signed query.
  for (int i = 0; i < 7; ++i) {
    const std::string name = "id " + std::to_string(i) + "+é.question";
    ASSERT_EQ(client.Upload(quire::test::kBucket, name, folder / "doc", nullptr), 0) << name;
    uploaded.insert(name);
  }
  ASSERT_EQ(client.Upload(quire::test::kBucket, "other.question", folder / "doc", nullptr), 0);
  // Pages of two: the continuation token travels in the signed query of the next request.
  client.SetListPageSize(2);
  std::set<std::string> listed;
  int calls = 0;
  EXPECT_EQ(client.List(quire::test::kBucket, "id ", [&](const std::string& AName, int32_t ASize) {
    ++calls;
    // Each object was uploaded from the one-byte file "x".
    EXPECT_EQ(ASize, 1);
    listed.insert(AName);
  }), 0);
  // The set alone would hide a duplicate; the count of seven catches it.
  EXPECT_EQ(calls, 7) << "an object reported twice or left out";
  EXPECT_EQ(listed, uploaded);
}
