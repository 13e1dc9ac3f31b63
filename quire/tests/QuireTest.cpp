/*
 * Exercises the C interface of Quire.h end to end, against the local test store and against local
 * servers that fail on purpose. Each handle is opened through createQuireAt with a TCalls record
 * as its context, so the progress and listing callbacks land in that record for checking. Besides
 * results, the tests check the trace lines captured during each call. Above all, no line may ever
 * carry either key, and failed or refused downloads must leave local files as they were.
 */
#include "quire/Quire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "LocalServer.h"
#include "TempFolder.h"
#include "TestStore.h"
#include "TraceCapture.h"

using namespace quire::test;
using namespace std::string_literals;

namespace {

// Collects what the callbacks report: every progress pair in order, and the size of each listed
// name. A name listed twice keeps only its last size.
struct TCalls {
  std::vector<std::pair<int32_t, int32_t>> Progress;
  std::map<std::string, int32_t> Listed;
};

void OnProgress(void* AContext, int32_t ACurrent, int32_t ATotal) {
  static_cast<TCalls*>(AContext)->Progress.emplace_back(ACurrent, ATotal);
}

void OnListed(void* AContext, const char* AName, int32_t ASize) { static_cast<TCalls*>(AContext)->Listed[AName] = ASize; }

using THandle = std::unique_ptr<void, void (*)(QuireHandle)>;

// The secret comes before the access key here, unlike in createQuireAt, so a case can pass a wrong
// secret alone. The handle is released through releaseQuire when it goes out of scope.
THandle Open(void* AContext, const std::string& AEndpoint, const char* ASecret = kSecretKey,
             const char* AAccessKey = kAccessKeyID) {
  return THandle(createQuireAt(AContext, AEndpoint.c_str(), AAccessKey, ASecret, kRegion), &releaseQuire);
}

bool Exists(const std::string& AFileName) { return std::filesystem::exists(AFileName); }

// No trace line may carry either key.
void ExpectNoKeys(foundation::TTraceCapture& ATrace) {
  for (const auto& line : ATrace.Lines()) {
    EXPECT_EQ(line.find(kSecretKey), std::string::npos) << line;
    EXPECT_EQ(line.find(kAccessKeyID), std::string::npos) << line;
  }
}

}  // namespace

TEST(Quire, BinaryDocumentsTravelByteForByte) {
  TTestStore store;
  ASSERT_NE(store.Port(), 0) << "the test store did not start (run quire/teststore/setup.sh)";
  foundation::TTempFolder folder;
  foundation::TTraceCapture trace;
  TCalls calls;
  THandle quire = Open(&calls, store.Endpoint());
  ASSERT_TRUE(quire);

  const std::string id = "c0ffee00112233445566778899aabbccddeeff00112233445566778899aabbcc";
  // 3 * 1024 * 1024 + 17 = 3145745 bytes of seeded binary content, with every byte value among
  // them.
  const std::string picture = BinaryContent(3 * 1024 * 1024 + 17, 1);
  // The s suffix keeps the embedded \0 and the "end" after it; a plain literal would stop at the
  // \0. Korean text, quotes, CR LF and a backslash check that the content is carried untouched.
  const std::string question = "보드가 \"연결\"되지 않아요\r\n\\n\0end"s;
  WriteFile(folder / "up.jpg", picture);
  WriteFile(folder / "up.question", question);

  ASSERT_EQ(uploadQuire(quire.get(), kBucket, (id + ".jpg").c_str(), (folder / "up.jpg").c_str(), &OnProgress), 0);
  ASSERT_FALSE(calls.Progress.empty()) << "no upload progress";
  // The last progress call must report the whole file as both current and total, here (3145745,
  // 3145745).
  EXPECT_EQ(calls.Progress.back(), std::make_pair(int32_t(picture.size()), int32_t(picture.size())));
  ASSERT_EQ(uploadQuire(quire.get(), kBucket, (id + ".question").c_str(), (folder / "up.question").c_str(), nullptr), 0);
  // A second question under another identifier must not show in the listing of the first.
  ASSERT_EQ(uploadQuire(quire.get(), kBucket, "other.question", (folder / "up.question").c_str(), nullptr), 0);

  // The prefix is the identifier, so "other.question" must not appear. The map compares names and
  // sizes in one step.
  listQuire(quire.get(), kBucket, id.c_str(), &OnListed);
  EXPECT_EQ(calls.Listed, (std::map<std::string, int32_t>{{id + ".jpg", int32_t(picture.size())},
                                                          {id + ".question", int32_t(question.size())}}));

  // The download replaces a file that is already there.
  WriteFile(folder / "down.jpg", "an older picture");
  calls.Progress.clear();
  ASSERT_EQ(downloadQuire(quire.get(), kBucket, (id + ".jpg").c_str(), (folder / "down.jpg").c_str(), &OnProgress), 0);
  // EXPECT_TRUE on == keeps gtest from printing two 3 MiB strings when they differ.
  EXPECT_TRUE(ReadFile(folder / "down.jpg") == picture) << "the downloaded picture differs";
  ASSERT_FALSE(calls.Progress.empty()) << "no download progress";
  // Only the current count of the last download call is checked, not its total.
  EXPECT_EQ(calls.Progress.back().first, int32_t(picture.size()));
  ASSERT_EQ(downloadQuire(quire.get(), kBucket, (id + ".question").c_str(), (folder / "down.question").c_str(), nullptr), 0);
  EXPECT_EQ(ReadFile(folder / "down.question"), question);

  EXPECT_EQ(deleteQuire(quire.get(), kBucket, (id + ".jpg").c_str()), 0);
  // A missing object gives the store's 404 as the result, and no file is created in its place.
  EXPECT_EQ(downloadQuire(quire.get(), kBucket, (id + ".jpg").c_str(), (folder / "gone.jpg").c_str(), nullptr), 404);
  EXPECT_FALSE(Exists(folder / "gone.jpg"));
  calls.Listed.clear();
  listQuire(quire.get(), kBucket, id.c_str(), &OnListed);
  EXPECT_EQ(calls.Listed, (std::map<std::string, int32_t>{{id + ".question", int32_t(question.size())}}));
  // The store answers a delete of a missing object as done, and so does the library.
  EXPECT_EQ(deleteQuire(quire.get(), kBucket, (id + ".jpg").c_str()), 0);
  // Covers every trace line of the test, including those of progress, listing and the failed
  // download.
  ExpectNoKeys(trace);
}

TEST(Quire, TheStoreRefusesWrongKeys) {
  TTestStore store;
  ASSERT_NE(store.Port(), 0) << "the test store did not start (run quire/teststore/setup.sh)";
  foundation::TTempFolder folder;
  WriteFile(folder / "doc", "content");
  THandle good = Open(nullptr, store.Endpoint());
  ASSERT_EQ(uploadQuire(good.get(), kBucket, "kept.editor", (folder / "doc").c_str(), nullptr), 0);

  struct {
    const char* description;
    const char* accessKey;
    const char* secret;
  } cases[] = {
      {"a wrong secret key gives a signature the store rejects", kAccessKeyID, "q8Dp3Ib1zQi1Td2Hn7Va1Lg1Sp9Py8Oj3Rv2Nq3Q"},
      {"an access key the store does not know", "AKIA7QUIRETEST000099", kSecretKey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    foundation::TTraceCapture trace;
    THandle bad = Open(nullptr, store.Endpoint(), c.secret, c.accessKey);
    // Each of the three operations must be refused with 403, and each refusal is traced once, as
    // the count of three below checks.
    EXPECT_EQ(uploadQuire(bad.get(), kBucket, "intruder.editor", (folder / "doc").c_str(), nullptr), 403);
    WriteFile(folder / "local", "mine");
    EXPECT_EQ(downloadQuire(bad.get(), kBucket, "kept.editor", (folder / "local").c_str(), nullptr), 403);
    // A refused download must neither truncate nor replace the file already there.
    EXPECT_EQ(ReadFile(folder / "local"), "mine") << "a refused download touched the file";
    EXPECT_EQ(deleteQuire(bad.get(), kBucket, "kept.editor"), 403);
    EXPECT_EQ(trace.Matching("answered 403").size(), 3u);
    for (const auto& line : trace.Lines()) EXPECT_EQ(line.find(c.secret), std::string::npos) << line;
  }
  // Nothing the wrong keys asked for happened.
  EXPECT_EQ(downloadQuire(good.get(), kBucket, "intruder.editor", (folder / "x").c_str(), nullptr), 404);
  // The good handle sees what the wrong keys could not change: no intruder object, and the kept
  // object with its content intact.
  EXPECT_EQ(downloadQuire(good.get(), kBucket, "kept.editor", (folder / "x").c_str(), nullptr), 0);
  EXPECT_EQ(ReadFile(folder / "x"), "content");
}

TEST(Quire, FailuresAreResultsAndTraceLines) {
  foundation::TTempFolder folder;
  // Two servers that fail on purpose: "fault" answers 500 InternalError, and "cut" breaks off a
  // download partway, as the case descriptions say.
  foundation::TLocalServer faulty(QUIRE_FAULT_STORE, {"fault"});
  foundation::TLocalServer cut(QUIRE_FAULT_STORE, {"cut"});
  ASSERT_NE(faulty.Port(), 0);
  ASSERT_NE(cut.Port(), 0);
  // A port with nothing listening, so every operation fails without an HTTP answer and gives
  // QUIRE_ERROR_TRANSPORT.
  const std::string down = "http://127.0.0.1:" + std::to_string(foundation::ClosedPort());
  WriteFile(folder / "doc", "content");
  WriteFile(folder / "kept", "an earlier download");

  struct {
    const char* description;
    std::string endpoint;
    const char* operation;  // "upload", "download", "delete"
    std::string file;
    int32_t result;
    const char* traced;
  } cases[] = {
      {"a store that is down, upload", down, "upload", folder / "doc", QUIRE_ERROR_TRANSPORT, "TStoreClient.Upload - "},
      {"a store that is down, download", down, "download", folder / "new", QUIRE_ERROR_TRANSPORT, "TStoreClient.Download - "},
      {"a store that is down, delete", down, "delete", "", QUIRE_ERROR_TRANSPORT, "TStoreClient.Delete - "},
      {"a store fault, upload", faulty.Base(), "upload", folder / "doc", 500, "answered 500 (InternalError)"},
      {"a store fault, download", faulty.Base(), "download", folder / "new", 500, "answered 500 (InternalError)"},
      {"a store fault keeps the earlier file", faulty.Base(), "download", folder / "kept", 500, "answered 500"},
      {"a store fault, delete", faulty.Base(), "delete", "", 500, "answered 500"},
      {"a download broken off after 1000 of 100000 bytes", cut.Base(), "download", folder / "new",
       QUIRE_ERROR_TRANSPORT, "TStoreClient.Download - "},
      {"a broken-off download keeps the earlier file", cut.Base(), "download", folder / "kept", QUIRE_ERROR_TRANSPORT,
       "TStoreClient.Download - "},
      {"a local file that is missing is not sent", faulty.Base(), "upload", folder / "missing", QUIRE_ERROR_FILE,
       "cannot read the file"},
      {"a folder is no document", faulty.Base(), "upload", folder.Path(), QUIRE_ERROR_FILE, "cannot read the file"},
      {"a download into a folder that does not exist", cut.Base(), "download", folder / "no/such/file",
       QUIRE_ERROR_FILE, "cannot create a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    foundation::TTraceCapture trace;
    THandle quire = Open(nullptr, c.endpoint);
    const std::string operation = c.operation;
    int32_t result = 0;
    if (operation == "upload") result = uploadQuire(quire.get(), kBucket, "a.question", c.file.c_str(), nullptr);
    if (operation == "download") result = downloadQuire(quire.get(), kBucket, "a.question", c.file.c_str(), nullptr);
    if (operation == "delete") result = deleteQuire(quire.get(), kBucket, "a.question");
    EXPECT_EQ(result, c.result);
    // Exactly one matching line per failure; the count of all lines is printed to help when it
    // differs.
    EXPECT_EQ(trace.Matching(c.traced).size(), 1u) << "trace lines: " << trace.Lines().size();
    ExpectNoKeys(trace);
  }
  // Failed downloads leave no file of their own behind, and the earlier download is as it was.
  std::vector<std::string> left;
  // Only doc and kept may remain: no "new" file and no partial file from any failed download.
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"doc", "kept"}));
  EXPECT_EQ(ReadFile(folder / "kept"), "an earlier download");

  // Listing a store that fails reports nothing and traces the failure.
  foundation::TTraceCapture trace;
  TCalls calls;
  THandle quire = Open(&calls, faulty.Base());
  // listQuire gives no result to check, so the failure shows only as no callbacks and one trace
  // line.
  listQuire(quire.get(), kBucket, "a", &OnListed);
  EXPECT_TRUE(calls.Listed.empty());
  EXPECT_EQ(trace.Matching("TStoreClient.List - ").size(), 1u);
}

TEST(Quire, MissingArgumentsAreRefused) {
  // A missing endpoint or secret makes creation return nullptr instead of a handle.
  EXPECT_EQ(createQuireAt(nullptr, nullptr, kAccessKeyID, kSecretKey, kRegion), nullptr);
  EXPECT_EQ(createQuire(nullptr, kAccessKeyID, nullptr, kRegion), nullptr);
  // Nothing listens on port 1. The expected QUIRE_ERROR_ARGUMENT results below, instead of
  // transport errors, require the argument checks to come before any connection attempt.
  THandle quire = Open(nullptr, "http://127.0.0.1:1");
  EXPECT_EQ(uploadQuire(nullptr, kBucket, "a", "/etc/hostname", nullptr), QUIRE_ERROR_ARGUMENT);
  EXPECT_EQ(uploadQuire(quire.get(), kBucket, nullptr, "/etc/hostname", nullptr), QUIRE_ERROR_ARGUMENT);
  EXPECT_EQ(downloadQuire(quire.get(), nullptr, "a", "/tmp/x", nullptr), QUIRE_ERROR_ARGUMENT);
  EXPECT_EQ(deleteQuire(quire.get(), kBucket, nullptr), QUIRE_ERROR_ARGUMENT);
  // A null handle must be harmless both to listQuire and to releaseQuire.
  listQuire(nullptr, kBucket, "", &OnListed);  // does nothing
  releaseQuire(nullptr);
}
