#include "orvexcode/board/UpdateControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/Folders.h"
#include "orvexcode/core/Globals.h"

using board::TUpdateControl;
using Lines = std::vector<std::string>;

namespace {

// A board library of its own in the program folder, selected as the current one.
class UpdateControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FFolder = std::filesystem::path(foundation::AppFolder()) / "common" / "py" / "Kal" / "vupdatetest";
    std::filesystem::remove_all(FFolder);
    std::filesystem::create_directories(FFolder);
    core::SetBoardType("Kal");
    core::SetBoardVersion("vupdatetest");
    ASSERT_EQ(core::BoardVersion(), "vupdatetest");
    FControl.OnWriteLn = [this](const std::string& AText) { FSent.push_back(AText); };
    // The update program is typed line by line here, as for a board without raw-paste.
    FControl.OnRunProgram = nullptr;
  }
  void TearDown() override { std::filesystem::remove_all(FFolder); }

  void Library(const std::string& AName, const std::string& AText) { std::ofstream(FFolder / AName, std::ios::binary) << AText; }
  // The board answers with one line; returns what the host sent for it.
  Lines Answer(const std::string& ALine) {
    FSent.clear();
    FControl.Execute(ALine + "\r\n");
    return FSent;
  }

  std::filesystem::path FFolder;
  TUpdateControl FControl;
  Lines FSent;
};

TEST_F(UpdateControlTest, TypesTheUpdateProgramThenStartsTheDialogue) {
  Library("versions.json", "{}");
  Library("update.py", "print('a\\tb')\r\n\tx = 1 # 주석\n");
  FControl.Update();
  EXPECT_EQ(FSent, (Lines{"_codes_ = ''", "_codes_ = _codes_ + 'print(\\'a\\\\tb\\')\\n'",
                          "_codes_ = _codes_ + '\\tx = 1 # \\uc8fc\\uc11d\\n'", "exec(_codes_)", "e:### NextFile"}));
  // No entries: the first request for a file ends the update.
  EXPECT_EQ(Answer("### NextFile"), Lines{"r:"});
}

TEST_F(UpdateControlTest, RewritesOnlyTheOutdatedFile) {
  Library("versions.json",
          R"({"lib.py": {"Version": "2.0"}, "skip.py": {"Version": ""}, "same.py": {"Version": "1.1"}})");
  Library("update.py", "pass\n");
  Library("lib.py", "def f():\n\treturn '안녕\\n'\n");
  FControl.Update();
  EXPECT_EQ(Answer("### NextFile"), Lines{"v:lib.py"});
  EXPECT_EQ(Answer("### OrvexCODE.Version: lib.py=1.9"), Lines{"o:lib.py"});
  EXPECT_EQ(Answer("### NextLine"), Lines{"w:def f():"});
  // The line goes as a literal's body, which update.py turns back into the exact text.
  EXPECT_EQ(Answer("### NextLine"), Lines{"w:\\treturn \\'\\uc548\\ub155\\\\n\\'"});
  EXPECT_EQ(Answer("### NextLine"), Lines{"c:lib.py"});
  EXPECT_EQ(Answer("### NextFile"), Lines{"v:same.py"});
  EXPECT_EQ(Answer("### OrvexCODE.Version: same.py=1.1:extra"), Lines{"e:### NextFile"});
  EXPECT_EQ(Answer("### NextFile"), Lines{"r:"});
  EXPECT_EQ(Answer("other output"), Lines{});
}

TEST_F(UpdateControlTest, AReplyWithoutVersionOrAMissingFileStillRewrites) {
  Library("versions.json", R"({"없는 it's.py": {"Version": "1"}})");
  FControl.Update();
  // File names are escaped as the lines are.
  EXPECT_EQ(Answer("### NextFile"), Lines{"v:\\uc5c6\\ub294 it\\'s.py"});
  EXPECT_EQ(Answer("### OrvexCODE.Version: 없는 it's.py"), Lines{"o:\\uc5c6\\ub294 it\\'s.py"});
  // The file is not in the library: it is written empty.
  EXPECT_EQ(Answer("### NextLine"), Lines{"c:\\uc5c6\\ub294 it\\'s.py"});
}

TEST_F(UpdateControlTest, AMissingVersionTableEndsAtOnce) {
  FControl.Update();
  EXPECT_EQ(FSent.back(), "e:### NextFile");
  EXPECT_EQ(Answer("### NextFile"), Lines{"r:"});
}

}  // namespace
