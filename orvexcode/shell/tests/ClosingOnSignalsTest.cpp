// The program itself, ended as a desktop ends it: each of SIGTERM, SIGHUP and SIGINT takes the close
// button's way, so the program ends normally within the shutdown's time, keeps its window placement
// and leaves no shared-memory slot behind; a slot a crashed run left is gone once it has started.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "QtTestApp.h"
#include "TempFolder.h"
#include "foundation/NamedShareMemory.h"
#include "foundation/Trace.h"

namespace {

namespace fs = std::filesystem;

bool SlotExists(const std::string& AName) {
  const int fd = ::shm_open(foundation::TNamedShareMemory::ShmName(AName).c_str(), O_RDONLY, 0);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

// A slot written by a process that then ended without its clean-up, as after a crash.
void LeaveSlotBehind(const std::string& AName) {
  foundation::TraceFlush();
  const pid_t child = ::fork();
  if (child == 0) ::_exit(foundation::TNamedShareMemory::Write(AName, "an earlier run") ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
}

TEST(ClosingOnSignalsTest, EachSignalClosesTheProgramAsItsCloseButtonDoes) {
  foundation::QtTestApp();
  // A product of its own in the program folder, whose start page writes the editor's slot.
  const foundation::TTempFolder product(ORVEX_APP_DIR "/");
  const std::string name = fs::path(product.Path()).parent_path().filename().string();
  fs::create_directories(product / "English");
  {
    std::ofstream page(product / "English/free.html");
    page << "<html><body><script>App.SetString('editor.text', 'print(1)');</script>start</body></html>";
  }
  const std::string prefix = "signal-" + name;
  ::setenv("ORVEX_SLOT_PREFIX", prefix.c_str(), 1);

  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    foundation::TTempFolder home;
    LeaveSlotBehind("editor.filename");
    ASSERT_TRUE(SlotExists("editor.filename"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
      environment.insert(variable, QString::fromStdString(home.Path()));
    }
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    environment.insert("ORVEX_SLOT_PREFIX", QString::fromStdString(prefix));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QString(ORVEX_APP_DIR) + "/orvexcode", {QString::fromStdString(name), "Korea", "English", "-Local", "-Free"});
    ASSERT_TRUE(program.waitForStarted(5000));
    for (int i = 0; i < 1000 && !SlotExists("editor.text"); ++i) QTest::qWait(20);
    ASSERT_TRUE(SlotExists("editor.text")) << "the start page wrote the slot";
    EXPECT_FALSE(SlotExists("editor.filename")) << "the crashed run's slot is gone";

    ::kill(static_cast<pid_t>(program.processId()), signal);
    EXPECT_TRUE(program.waitForFinished(3000)) << "ended within the shutdown's time";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(SlotExists("editor.text")) << "no slot is left behind";
    EXPECT_TRUE(fs::exists(home / "OrvexIT/orvexcode.ini")) << "the window's placement is kept";
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished(5000);
    }
  }
  ::unsetenv("ORVEX_SLOT_PREFIX");
}

}  // namespace
