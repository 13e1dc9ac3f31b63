#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <TempFolder.h>

#include "ChildProcess.h"
#include "Peers.h"
#include "ScopedEnvironment.h"
#include "TestStore.h"
#include "Xvfb.h"

namespace {

using namespace std::chrono_literals;

std::string ReadAll(const std::string& AFileName) {
  std::ifstream file(AFileName);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A home of the program's own for one test: its runtime, state, configuration and temporary
// folders, and the offscreen platform.
struct TProgramHome {
  foundation::TTempFolder Data;
  bool Made = std::filesystem::create_directories(Data / "run") && std::filesystem::create_directories(Data / "tmp");
  quire::test::TScopedEnvironment Runtime{"XDG_RUNTIME_DIR", Data / "run"};
  quire::test::TScopedEnvironment State{"XDG_STATE_HOME", Data / "state"};
  quire::test::TScopedEnvironment Config{"XDG_CONFIG_HOME", Data / "config"};
  quire::test::TScopedEnvironment Temp{"TMPDIR", Data / "tmp"};
  quire::test::TScopedEnvironment Platform{"QT_QPA_PLATFORM", "offscreen"};
};

// The options file beside the program, naming the call center; it goes again however the test ends.
struct TOptionsFile {
  explicit TOptionsFile(int APort) { std::ofstream(Name) << "[Server]\nHost=127.0.0.1\nPort=" << APort << "\n"; }
  ~TOptionsFile() { std::filesystem::remove(Name); }
  const std::string Name = std::string(VELOTAP_PROGRAM_PATH) + ".ini";
};

// Two starts of the program: the first files its question from its command line, the second finds
// the first running, says so and files nothing, and the first goes on. The first was asked for the
// screenshot: its picture of the screen reaches the store with the other documents.
TEST(Program, RunsOnceAndTakesTheQuestionFromItsCommandLine) {
  TProgramHome home;
  const foundation::TTempFolder& data = home.Data;
  TXvfb xserver(640, 480);
  if (xserver.Name().empty()) GTEST_SKIP() << "Xvfb did not start";
  quire::test::TScopedEnvironment display("DISPLAY", xserver.Name());
  quire::test::TTestStore store;
  ASSERT_NE(store.Port(), 0) << "run quire/teststore/setup.sh";
  ASSERT_TRUE(store.WriteStoreFile(data / "config"));
  std::ofstream(data / "tmp/first-question.question") << "왜 안 돼요?";
  ASSERT_TRUE(callcenter::AddTeacher(data.Path(), "kim", "pw"));
  callcenter::TServerProcess server(data.Path());
  ASSERT_NE(server.Port(), 0);
  const TOptionsFile options(server.Port());
  callcenter::TTeacher teacher(server.Port(), "kim", "pw");
  ASSERT_TRUE(teacher.Take("OkLogin"));

  callcenter::TChildProcess first({VELOTAP_PROGRAM_PATH, "-id=first-question", "-screen_shot=true"});
  const auto question = teacher.Take("NewQuestion", 20s);
  ASSERT_TRUE(question);
  EXPECT_EQ(question->GetValues("doc_id"), "first-question");

  std::filesystem::create_directories(data / "fetched");
  teacher.Command("fetch first-question " + (data / "fetched"));
  const auto fetched = teacher.Process().WaitForLine("fetch-done", 30s);
  ASSERT_TRUE(fetched);
  EXPECT_EQ(*fetched, "fetch-done 2") << "the question and the screenshot; the editor and terminal files were missing";
  EXPECT_EQ(ReadAll(data / "fetched/first-question.question"), "왜 안 돼요?");
  EXPECT_EQ(ReadAll(data / "fetched/first-question.jpg").substr(0, 2), "\xFF\xD8") << "a JPEG picture";

  callcenter::TChildProcess second({VELOTAP_PROGRAM_PATH, "-id=second-question"});
  const std::string log = data / "state/orvexit/velotap.log";
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (ReadAll(log).find("another question is in progress") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(ReadAll(log).find("another question is in progress"), std::string::npos);
  EXPECT_FALSE(teacher.Take("NewQuestion", 2s)) << "the second start files nothing";
  EXPECT_EQ(first.Wait(100ms), -1) << "the first goes on";
}

}  // namespace

namespace {

// The identifier names files and store objects: one that is no plain name ends the program before
// anything is read, uploaded or shown.
TEST(Program, AnIdentifierThatIsNoPlainNameEndsTheStart) {
  foundation::TTempFolder data;
  quire::test::TScopedEnvironment state("XDG_STATE_HOME", data / "state");
  quire::test::TScopedEnvironment runtime("XDG_RUNTIME_DIR", data.Path());
  quire::test::TScopedEnvironment platform("QT_QPA_PLATFORM", "offscreen");
  for (const char* id : {"-id=../../etc/passwd", "-id=a/b", "-id=", "-id=x y"}) {
    callcenter::TChildProcess program({VELOTAP_PROGRAM_PATH, id, "-screen_shot=false"});
    EXPECT_EQ(program.Wait(20s), 2) << id;
  }
}

}  // namespace

namespace {

// The desktop ends the program (logout, shutdown, kill): it closes as its window's close button
// does, ending normally and quickly, and the question ends on the call center's side.
TEST(Program, EachSignalClosesTheWindowAsTheCloseButtonDoes) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    TProgramHome home;
    const foundation::TTempFolder& data = home.Data;
    quire::test::TTestStore store;
    ASSERT_NE(store.Port(), 0) << "run quire/teststore/setup.sh";
    ASSERT_TRUE(store.WriteStoreFile(data / "config"));
    std::ofstream(data / "tmp/signal-question.question") << "도와주세요";
    ASSERT_TRUE(callcenter::AddTeacher(data.Path(), "kim", "pw"));
    callcenter::TServerProcess server(data.Path());
    ASSERT_NE(server.Port(), 0);
    const TOptionsFile options(server.Port());

    callcenter::TTeacher teacher(server.Port(), "kim", "pw");
    ASSERT_TRUE(teacher.Take("OkLogin"));

    callcenter::TChildProcess program({VELOTAP_PROGRAM_PATH, "-id=signal-question"});
    ASSERT_TRUE(teacher.Take("NewQuestion", 20s)) << "the window is up and has filed its question";
    const std::string log = data / "state/orvexit/velotap.log";
    program.Kill(signal);
    EXPECT_EQ(program.Wait(3s), 0) << "ended normally within the shutdown's time";
    EXPECT_NE(ReadAll(log).find("asks the program to close"), std::string::npos) << ReadAll(log);
  }
}

}  // namespace
