/*
 * Tests that only one instance of the program runs per runtime folder. The first start takes a
 * lock and listens on a socket; a later start knocks on that socket and then exits. The first test
 * runs the real program twice, and the second drives two lock objects in one process.
 */
#include "orvexcode/shell/SingleInstance.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <filesystem>

#include "QtTestApp.h"
#include "TempFolder.h"

namespace {

// The program itself, started twice with a home of its own: the second start must end at once,
// silently, and the first window must hear of it.
TEST(SingleInstanceTest, ASecondStartEndsAtOnceAndTheFirstWindowComesForward) {
  foundation::QtTestApp();
  foundation::TTempFolder home;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Points every per-user folder at a fresh temporary folder, so the lock and socket cannot meet a
  // running copy's.
  for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
    environment.insert(name, QString::fromStdString(home.Path()));
  }
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  // Tracing to stderr lets the test read the first process's "BringToFront" line.
  environment.insert("ORVEX_TRACE", "stderr");
  environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
  const QString program = QString(ORVEX_APP_DIR) + "/orvexcode";
  const QStringList arguments{"OrvexCode", "Korea", "English", "-Local"};

  QProcess first;
  first.setProcessEnvironment(environment);
  first.start(program, arguments);
  ASSERT_TRUE(first.waitForStarted(5000));

  ::setenv("XDG_RUNTIME_DIR", home.Path().c_str(), 1);
  // The socket path comes from XDG_RUNTIME_DIR, so this process needs the same value as the
  // children.
  const std::string socket = shell::TSingleInstance().ServerPath();
  // Waits up to 300 × 20 ms, six seconds, for the first start to begin listening.
  for (int i = 0; i < 300 && !std::filesystem::exists(socket); ++i) QTest::qWait(20);
  ASSERT_TRUE(std::filesystem::exists(socket)) << "the first start listens for later ones";

  QProcess second;
  second.setProcessEnvironment(environment);
  second.start(program, arguments);
  // A second start that went on to open its own window would never end by itself.
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  // A second start that exits cleanly and prints nothing has quit without opening a window.
  EXPECT_EQ(second.readAllStandardOutput(), QByteArray());

  QByteArray trace;
  // Gathers stderr for up to two seconds until the knock's trace appears.
  for (int i = 0; i < 100 && !trace.contains("BringToFront"); ++i) {
    QTest::qWait(20);
    trace += first.readAllStandardError();
  }
  EXPECT_TRUE(trace.contains("BringToFront")) << trace.toStdString();
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  first.waitForFinished(5000);
}

TEST(SingleInstanceTest, TheLockIsHeldOncePerName) {
  foundation::QtTestApp();
  foundation::TTempFolder home;
  ::setenv("XDG_RUNTIME_DIR", home.Path().c_str(), 1);
  shell::TSingleInstance first("OrvexCodeTest");
  shell::TSingleInstance second("OrvexCodeTest");
  EXPECT_TRUE(first.IsFirst());
  EXPECT_FALSE(second.IsFirst());
  // Without a listener, the knock fails even though the lock is held.
  EXPECT_FALSE(second.KnockOnFirst()) << "nobody listens yet";
  int knocks = 0;
  first.Listen([&knocks] { ++knocks; });
  EXPECT_TRUE(second.KnockOnFirst());
  for (int i = 0; i < 50 && knocks == 0; ++i) QTest::qWait(10);
  EXPECT_EQ(knocks, 1);
}

}  // namespace
