/*
 * Runs TDownload against a local test server that serves the Served folder, saving into an empty
 * Target folder. Each test checks the saved bytes and names, and that no hidden temporary file
 * remains. Names() lists hidden entries too, so a leftover temporary file would show. The server
 * paths under /drop/ and /slow/ serve a connection that breaks off and a slow transfer.
 */
#include "downloader/Download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

#include "LocalServer.h"
#include "TempFolder.h"
#include "foundation/TextFiles.h"

using namespace downloader;

namespace {

std::string Content(const std::string& AFileName) {
  std::string data;
  return foundation::ReadFileBytes(AFileName, data) ? data : "<missing>";
}

}  // namespace

namespace {

// The names in a folder, hidden ones included, sorted.
std::vector<std::string> Names(const std::string& AFolder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(AFolder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string RandomBytes(size_t ASize) {
  // A fixed seed makes the data the same in every run.
  std::mt19937_64 random(42);
  std::string data(ASize, '\0');
  for (auto& c : data) c = static_cast<char>(random());
  return data;
}

// A server folder and an empty download folder.
struct TFixture {
  foundation::TTempFolder Served;
  foundation::TTempFolder Target;
  // Port() is 0 when the server did not start, which each test asserts before use.
  foundation::TLocalServer Server{DOWNLOADER_TEST_SERVER, {Served.Path()}};
};

}  // namespace

TEST(Download, ALargeFileArrivesIntact) {
  TFixture f;
  ASSERT_NE(f.Server.Port(), 0) << "the test server did not start";
  const std::string data = RandomBytes(20 * 1024 * 1024);
  foundation::SaveTextToFile(f.Served / "kit image.bin", data);

  // %20 in the address must become a blank in the saved name.
  TDownload download(f.Server.Base() + "/kit%20image.bin", f.Target.Path());
  std::vector<TDownloadProgress> reports;
  download.OnProgress = [&](const TDownloadProgress& AProgress) { reports.push_back(AProgress); };
  ASSERT_TRUE(download.Run()) << download.Error();

  EXPECT_EQ(download.FileName(), "kit image.bin");
  EXPECT_EQ(download.SavedPath(), f.Target / "kit image.bin");
  EXPECT_EQ(Names(f.Target.Path()), std::vector<std::string>{"kit image.bin"}) << "no temporary file is left";
  std::string saved;
  ASSERT_TRUE(foundation::ReadFileBytes(download.SavedPath(), saved));
  EXPECT_TRUE(saved == data) << "the saved bytes differ (" << saved.size() << " bytes)";
  ASSERT_FALSE(reports.empty());
  // The last report must show the whole file as both received and total, and a speed above zero.
  EXPECT_EQ(reports.back().Received, static_cast<int64_t>(data.size()));
  EXPECT_EQ(reports.back().Total, static_cast<int64_t>(data.size()));
  EXPECT_GT(reports.back().BytesPerSecond, 0);
}

TEST(Download, SameNamesGetNumbers) {
  TFixture f;
  ASSERT_NE(f.Server.Port(), 0);
  foundation::SaveTextToFile(f.Served / "blink.zip", "zip data");
  // A file of the user's own already has the name, so the two downloads take (1) and (2) and leave
  // it alone.
  foundation::SaveTextToFile(f.Target / "blink.zip", "mine");
  for (const char* expected : {"blink (1).zip", "blink (2).zip"}) {
    TDownload download(f.Server.Base() + "/blink.zip", f.Target.Path());
    ASSERT_TRUE(download.Run()) << download.Error();
    EXPECT_EQ(download.SavedPath(), f.Target / expected);
  }
  EXPECT_EQ(Content(f.Target / "blink.zip"), "mine");
  EXPECT_EQ(Content(f.Target / "blink (2).zip"), "zip data");
}

TEST(Download, FailuresLeaveNothingBehind) {
  TFixture f;
  ASSERT_NE(f.Server.Port(), 0);
  foundation::SaveTextToFile(f.Served / "big.bin", RandomBytes(4 * 1024 * 1024));
  // The "refused port" case connects to foundation::ClosedPort() instead of the server.
  const std::string refused = "http://127.0.0.1:" + std::to_string(foundation::ClosedPort()) + "/big.bin";
  struct {
    const char* description;
    std::string url;
    const char* error;
  } cases[] = {
      {"a file the server does not have", f.Server.Base() + "/missing.zip", "404"},
      {"a refused port", refused, "The download failed"},
      {"a connection that breaks off half way", f.Server.Base() + "/drop/big.bin", "The download failed"},
      {"an address that is no web address", "ftp://127.0.0.1/big.bin", "Only http and https"},
      {"a local file", "file:///etc/hostname", "Only http and https"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    TDownload download(c.url, f.Target.Path());
    EXPECT_FALSE(download.Run());
    EXPECT_NE(download.Error().find(c.error), std::string::npos) << download.Error();
    // Checked after each case: a failure must remove its temporary file, and a refused address
    // must create none.
    EXPECT_TRUE(Names(f.Target.Path()).empty()) << "a file was left behind";
  }
}

TEST(Download, CancellingStopsAndLeavesNothing) {
  TFixture f;
  ASSERT_NE(f.Server.Port(), 0);
  foundation::SaveTextToFile(f.Served / "slow.bin", RandomBytes(4 * 1024 * 1024));
  TDownload download(f.Server.Base() + "/slow/slow.bin", f.Target.Path());
  int reports = 0;
  download.OnProgress = [&](const TDownloadProgress& AProgress) {
    // Cancels from inside the callback on the second report that carries data, which runs on the
    // thread that runs Run().
    if (AProgress.Received > 0 && ++reports == 2) download.Cancel();
  };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(download.Run());
  // Finishing within 4 seconds is taken as proof that the slow transfer stopped early.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "the whole file was fetched";
  EXPECT_TRUE(download.Cancelled());
  EXPECT_NE(download.Error().find("cancelled"), std::string::npos) << download.Error();
  // The cancelled download leaves the folder empty.
  EXPECT_TRUE(Names(f.Target.Path()).empty());
}
