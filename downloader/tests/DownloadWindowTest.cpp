/*
 * Tests TDownloadWindow against a local server. Each test builds a TFixture, which sets up the Qt
 * application, writes a 3 MiB file of seeded pseudo-random bytes into a temporary served folder
 * and starts the server on it, while the window downloads into a second temporary folder. WaitFor
 * pumps Qt events so the window's asynchronous work can go on while a test polls its status text,
 * its outcome or the Finished signal. Names lists what the download left behind.
 */
#include "downloader/DownloadWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <filesystem>
#include <random>

#include "LocalServer.h"
#include "QtTestApp.h"
#include "TempFolder.h"
#include "foundation/Folders.h"
#include "foundation/TextFiles.h"

using namespace downloader;

namespace {

// Polls ACondition and runs Qt events for up to 20 ms between checks, until the condition holds or
// AMilliseconds pass. The final call is returned, so a condition that turns true right at the
// deadline still counts.
bool WaitFor(const std::function<bool()>& ACondition, int AMilliseconds = 15000) {
  QElapsedTimer timer;
  timer.start();
  while (!ACondition() && timer.elapsed() < AMilliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return ACondition();
}

// Directory order is unspecified, so callers only compare the result with an empty list or a
// one-name list.
std::vector<std::string> Names(const std::string& AFolder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(AFolder)) names.push_back(entry.path().filename());
  return names;
}

struct TFixture {
  TFixture() {
    foundation::QtTestApp();
    // 3 × 1024 × 1024 = 3,145,728 bytes, which is 3.0 when divided by 1024², the "3.0 MB" the
    // first test waits for.
    std::string data(3 * 1024 * 1024, '\0');
    std::mt19937 random(7);
    for (auto& c : data) c = static_cast<char>(random());
    foundation::SaveTextToFile(Served / "blink lesson.zip", data);
  }
  foundation::TTempFolder Served;
  foundation::TTempFolder Target;
  // Declared after Served, so Served already exists when its path is passed here, because members
  // are built in declaration order.
  foundation::TLocalServer Server{DOWNLOADER_TEST_SERVER, {Served.Path()}};
};

}  // namespace

TEST(DownloadWindow, ShowsProgressAndCancels) {
  TFixture f;
  ASSERT_NE(f.Server.Port(), 0);
  TDownloadWindow window(f.Server.Base() + "/slow/blink%20lesson.zip", f.Target.Path());
  std::vector<TOutcome> finished;
  QObject::connect(&window, &TDownloadWindow::Finished, [&](TOutcome AOutcome) { finished.push_back(AOutcome); });
  window.show();
  window.Start();
  ASSERT_TRUE(WaitFor([&] { return window.StatusText().contains("3.0 MB"); })) << window.StatusText().toStdString();
  ASSERT_TRUE(WaitFor([&] { return window.StatusText().contains("/s"); })) << "no speed shown";
  EXPECT_EQ(window.Outcome(), TOutcome::Running);

  // The picture of a download under way, for a person to look at.
  const QImage shot = window.grab().toImage();
  EXPECT_GE(shot.width(), 460);
  std::filesystem::create_directories(SHOTS_FOLDER);
  EXPECT_TRUE(shot.save(SHOTS_FOLDER "downloader.png"));

  // Takes the first push button found, which the test treats as the cancel button.
  auto* cancel = window.findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  const QString cancelText = cancel->text();
  cancel->click();
  ASSERT_TRUE(WaitFor([&] { return !finished.empty(); }));
  EXPECT_EQ(finished, std::vector<TOutcome>{TOutcome::Cancelled});
  EXPECT_TRUE(Names(f.Target.Path()).empty()) << "the cancelled download left a file";
  EXPECT_NE(cancel->text(), cancelText) << "the button closes the window once the download has ended";
}

TEST(DownloadWindow, EndsWithTheSavedFileOrTheReason) {
  TFixture f;
  ASSERT_NE(f.Server.Port(), 0);
  struct {
    const char* description;
    std::string url;
    TOutcome outcome;
    const char* status;
  } cases[] = {
      {"saved", f.Server.Base() + "/blink%20lesson.zip", TOutcome::Saved, "blink lesson.zip"},
      {"the server has no such file", f.Server.Base() + "/none.zip", TOutcome::Failed, "404"},
      {"no web address", "file:///etc/hostname", TOutcome::Refused, "Only http and https"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    TDownloadWindow window(c.url, f.Target.Path());
    window.Start();
    ASSERT_TRUE(WaitFor([&] { return window.Outcome() != TOutcome::Running; }));
    EXPECT_EQ(window.Outcome(), c.outcome);
    EXPECT_TRUE(window.StatusText().contains(c.status)) << window.StatusText().toStdString();
  }
  // Only the saved case may leave a file; the 404 and refused cases must write nothing.
  EXPECT_EQ(Names(f.Target.Path()), std::vector<std::string>{"blink lesson.zip"});
}

// Closing the window while the download runs cancels it and removes what had arrived.
TEST(DownloadWindow, ClosingCancels) {
  TFixture f;
  ASSERT_NE(f.Server.Port(), 0);
  {
    TDownloadWindow window(f.Server.Base() + "/slow/blink%20lesson.zip", f.Target.Path());
    window.show();
    window.Start();
    ASSERT_TRUE(WaitFor([&] { return window.StatusText().contains("/s"); }));
    window.close();
    // Checked without WaitFor: close() must settle the outcome and remove the partial file before
    // it returns.
    EXPECT_EQ(window.Outcome(), TOutcome::Cancelled);
    EXPECT_TRUE(Names(f.Target.Path()).empty());
  }
}
