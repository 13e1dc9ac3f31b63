#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <TempFolder.h>

#include "ChildProcess.h"
#include "Peers.h"
#include "ScopedEnvironment.h"

namespace {

using namespace std::chrono_literals;

std::string ReadAll(const std::string& AFileName) {
  std::ifstream file(AFileName);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Two starts of the program: the first files its question from its command line, the second finds
// the first running, says so and files nothing, and the first goes on.
TEST(Program, RunsOnceAndTakesTheQuestionFromItsCommandLine) {
  foundation::TTempFolder data;
  std::filesystem::create_directories(data / "run");
  std::filesystem::create_directories(data / "tmp");
  quire::test::TScopedEnvironment runtime("XDG_RUNTIME_DIR", data / "run");
  quire::test::TScopedEnvironment state("XDG_STATE_HOME", data / "state");
  quire::test::TScopedEnvironment config("XDG_CONFIG_HOME", data / "config");
  quire::test::TScopedEnvironment temp("TMPDIR", data / "tmp");
  quire::test::TScopedEnvironment platform("QT_QPA_PLATFORM", "offscreen");
  ASSERT_TRUE(callcenter::AddTeacher(data.Path(), "kim", "pw"));
  callcenter::TServerProcess server(data.Path());
  ASSERT_NE(server.Port(), 0);
  const std::string ini = std::string(VELOTAP_PROGRAM_PATH) + ".ini";
  std::ofstream(ini) << "[Server]\nHost=127.0.0.1\nPort=" << server.Port() << "\n";
  callcenter::TTeacher teacher(server.Port(), "kim", "pw");
  ASSERT_TRUE(teacher.Take("OkLogin"));

  callcenter::TChildProcess first({VELOTAP_PROGRAM_PATH, "-id=first-question", "-screen_shot=false"});
  const auto question = teacher.Take("NewQuestion", 20s);
  ASSERT_TRUE(question);
  EXPECT_EQ(question->GetValues("doc_id"), "first-question");

  callcenter::TChildProcess second({VELOTAP_PROGRAM_PATH, "-id=second-question"});
  const std::string log = data / "state/orvexit/velotap.log";
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (ReadAll(log).find("another question is in progress") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(ReadAll(log).find("another question is in progress"), std::string::npos);
  EXPECT_FALSE(teacher.Take("NewQuestion", 2s)) << "the second start files nothing";
  EXPECT_EQ(first.Wait(100ms), -1) << "the first goes on";
  std::filesystem::remove(ini);
}

}  // namespace
