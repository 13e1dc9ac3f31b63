#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>
#include <sys/stat.h>

#include "TempFolder.h"
#include "TraceCapture.h"
#include "foundation/NamedMutex.h"
#include "foundation/NamedShareMemory.h"
#include "foundation/Packet.h"
#include "foundation/Para.h"
#include "foundation/Shell.h"
#include "foundation/SystemInfo.h"
#include "foundation/TextUtils.h"
#include "foundation/TextFiles.h"

using namespace foundation;

TEST(Para, SwitchesAndParameters) {
  const TPara para(std::vector<std::string>{"-Local", "OrvexCode", "-id=abc=def", "-x=", "Korea"});
  EXPECT_TRUE(para.SwitchExists("local"));
  EXPECT_TRUE(para.SwitchExists("LOCAL"));
  EXPECT_FALSE(para.SwitchExists("OrvexCode")) << "an argument without the dash is a parameter";
  EXPECT_EQ(para.SwitchValue("Local"), "");
  EXPECT_EQ(para.SwitchValue("ID"), "abc=def");
  EXPECT_EQ(para.SwitchValue("missing"), "");
  EXPECT_EQ(para.Parameters(), (std::vector<std::string>{"OrvexCode", "Korea"}));
  EXPECT_EQ(para.Switchs(), (std::vector<std::string>{"Local=", "id=abc=def", "x="}));
  EXPECT_EQ(para.ParamStr(1), "-Local") << "positions count switches too";
  EXPECT_EQ(para.ParamStr(9), "");
}

TEST(NamedShareMemory, SlotsHoldTextAcrossCallsAndRefuseWhatDoesNotFit) {
  const std::string name = "EditorSlot-" + RandomText(8) + " with/odd:chars";
  TTraceCapture capture;
  EXPECT_EQ(TNamedShareMemory::Read(name), "");
  EXPECT_EQ(capture.Matching("[ERROR] OpenFileMapping = ").size(), 1u);

  const std::string program = "print(\"한글\")\r\n\tx = 1  # 😀";
  EXPECT_TRUE(TNamedShareMemory::Write(name, program));
  EXPECT_EQ(TNamedShareMemory::Read(name), program);
  EXPECT_TRUE(TNamedShareMemory::Write(name, ""));
  EXPECT_EQ(TNamedShareMemory::Read(name), "") << "an empty write clears the slot";

  const std::string fits(TNamedShareMemory::kMaxLength, 'a');
  EXPECT_TRUE(TNamedShareMemory::Write(name, fits));
  EXPECT_EQ(TNamedShareMemory::Read(name), fits);
  EXPECT_FALSE(TNamedShareMemory::Write(name, fits + "b"));
  EXPECT_EQ(TNamedShareMemory::Read(name), fits) << "a refused text leaves the slot as it was";
  EXPECT_NE(TNamedShareMemory::ShmName("a/b"), TNamedShareMemory::ShmName("a_b"));
}

TEST(Shell, RunCommandCapturesBothStreamsInTheFolder) {
  TTempFolder folder;
  EXPECT_EQ(RunCommand("pwd; echo err >&2", folder.Path()), folder.Path().substr(0, folder.Path().size() - 1) + "\nerr\n");
  EXPECT_EQ(RunCommand("exit 3", ""), "");
}

TEST(Shell, ShellExecuteFileStartsProgramsWithArgumentsNeverThroughAShell) {
  TTempFolder folder;
  const std::string script = folder / "tool.sh";
  const std::string out = folder / "out.txt";
  SaveTextToFile(script, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + out + "\"\n");
  ::chmod(script.c_str(), 0755);
  EXPECT_GT(ShellExecuteFile(script, "one \"two words\" ;rm -rf x $(id)", folder.Path()), 32);
  std::string written;
  for (int i = 0; i < 200 && written.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ReadFileBytes(out, written);
  }
  EXPECT_EQ(written, "one|two words|;rm|-rf|x|$(id)|");
  EXPECT_EQ(ShellExecuteFile(folder / "missing.exe", "", ""), 2);
}

TEST(SystemInfo, Values) {
  EXPECT_FALSE(ComputerName().empty());
  EXPECT_FALSE(UserName().empty());
  const std::string mac = MacAddress();
  EXPECT_TRUE(mac.empty() || std::regex_match(mac, std::regex("[0-9a-f]{12}"))) << mac;
}

TEST(Packet, CopiesAndOwnership) {
  TMemory empty(0);
  EXPECT_EQ(empty.Data, nullptr);
  TMemory text(std::string("abc"));
  EXPECT_EQ(text.Size, 3);
  EXPECT_EQ(text.ToString(), "abc");
  int tag = 0;
  TMemory copy(text.Data, text.Size, &tag);
  EXPECT_NE(copy.Data, text.Data);
  EXPECT_EQ(copy.ToString(), "abc");
  TMemory assigned(10);
  assigned.Assign(copy);
  EXPECT_EQ(assigned.ToString(), "abc");
  EXPECT_EQ(assigned.Tag, &tag);
  TPacket plain(std::string("x"));
  plain.Release();
  EXPECT_EQ(plain.Data, nullptr);
}

TEST(NamedMutex, OneHolderAtATime) {
  const std::string name = "OrvexCode_test_" + RandomText(6);
  auto first = std::make_unique<TNamedMutex>(name);
  EXPECT_TRUE(first->Acquired());
  // A lock taken through another open file description conflicts, as another process's would.
  TNamedMutex second(name);
  EXPECT_FALSE(second.Acquired());
  first.reset();
  TNamedMutex third(name);
  EXPECT_TRUE(third.Acquired());
}
