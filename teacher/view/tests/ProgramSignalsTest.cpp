// The viewer program, logged in to a call center, ended as a desktop ends it: each of SIGTERM,
// SIGHUP and SIGINT closes its window as the close button does, and it ends normally at once.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include "ChildProcess.h"
#include "Peers.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

namespace {

using namespace std::chrono_literals;

TEST(ProgramSignals, EachSignalClosesTheViewerAsItsCloseButtonDoes) {
  foundation::TTempFolder data;
  std::filesystem::create_directories(data / "run");
  quire::test::TScopedEnvironment runtime("XDG_RUNTIME_DIR", data / "run");
  quire::test::TScopedEnvironment state("XDG_STATE_HOME", data / "state");
  quire::test::TScopedEnvironment config("XDG_CONFIG_HOME", data / "config");
  quire::test::TScopedEnvironment platform("QT_QPA_PLATFORM", "offscreen");
  ASSERT_TRUE(callcenter::AddTeacher(data.Path(), "kim", "pw"));
  callcenter::TServerProcess server(data.Path());
  ASSERT_NE(server.Port(), 0);
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    callcenter::TChildProcess viewer({TEACHERVIEW_PROGRAM, "--port", std::to_string(server.Port()), "--user", "kim"});
    // The program says nothing when its window is up; it is well up after two seconds. A signal
    // that came before would end it by the signal, which the test reports.
    std::this_thread::sleep_for(2s);
    ASSERT_EQ(viewer.Wait(0ms), -1) << "the viewer is running";
    viewer.Kill(signal);
    EXPECT_EQ(viewer.Wait(3s), 0) << "ended normally within the shutdown's time";
  }
}

}  // namespace
