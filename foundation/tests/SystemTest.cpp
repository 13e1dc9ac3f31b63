/*
 * Tests the foundation pieces that reach the operating system: argument parsing, named
 * shared-memory slots, shell commands, system facts, packet memory and named mutexes. The slot
 * tests also open POSIX shared memory directly and split off child processes with fork, to check
 * naming, permissions, clean-up at exit and the removal of slots left behind. A TTraceCapture
 * around a call counts the error lines it traces.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "foundation/Trace.h"

using namespace foundation;

TEST(Para, SwitchesAndParameters) {
  // "-id=abc=def" splits at the first '=' only, and "-x=" is a switch with an empty value.
  const TPara para(std::vector<std::string>{"-Local", "OrvexCode", "-id=abc=def", "-x=", "Korea"});
  EXPECT_TRUE(para.SwitchExists("local"));
  EXPECT_TRUE(para.SwitchExists("LOCAL"));
  EXPECT_FALSE(para.SwitchExists("OrvexCode")) << "an argument without the dash is a parameter";
  EXPECT_EQ(para.SwitchValue("Local"), "");
  EXPECT_EQ(para.SwitchValue("ID"), "abc=def");
  EXPECT_EQ(para.SwitchValue("missing"), "");
  EXPECT_EQ(para.Parameters(), (std::vector<std::string>{"OrvexCode", "Korea"}));
  // Each switch is listed as name=value in its given case; a switch with no '=' gets one appended.
  EXPECT_EQ(para.Switchs(), (std::vector<std::string>{"Local=", "id=abc=def", "x="}));
  // Index 1 gives the first element of the vector; an index past the end gives empty text.
  EXPECT_EQ(para.ParamStr(1), "-Local") << "positions count switches too";
  EXPECT_EQ(para.ParamStr(9), "");
}

TEST(NamedShareMemory, SlotsHoldTextAcrossCallsAndRefuseWhatDoesNotFit) {
  // The slash, colon and spaces make ShmName turn the name into one valid shared-memory name, and
  // the random part keeps separate runs apart.
  const std::string name = "EditorSlot-" + RandomText(8) + " with/odd:chars";
  TTraceCapture capture;
  // A slot never written reads as empty and traces exactly one open error.
  EXPECT_EQ(TNamedShareMemory::Read(name), "");
  EXPECT_EQ(capture.Matching("[ERROR] OpenFileMapping = ").size(), 1u);

  // Korean text, CR LF, a tab and an emoji check that the text comes back byte for byte.
  const std::string program = "print(\"한글\")\r\n\tx = 1  # 😀";
  EXPECT_TRUE(TNamedShareMemory::Write(name, program));
  EXPECT_EQ(TNamedShareMemory::Read(name), program);
  EXPECT_TRUE(TNamedShareMemory::Write(name, ""));
  EXPECT_EQ(TNamedShareMemory::Read(name), "") << "an empty write clears the slot";

  // kMaxLength characters is the longest text accepted; one character more is refused.
  const std::string fits(TNamedShareMemory::kMaxLength, 'a');
  EXPECT_TRUE(TNamedShareMemory::Write(name, fits));
  EXPECT_EQ(TNamedShareMemory::Read(name), fits);
  EXPECT_FALSE(TNamedShareMemory::Write(name, fits + "b"));
  EXPECT_EQ(TNamedShareMemory::Read(name), fits) << "a refused text leaves the slot as it was";
  // Names that differ only by '/' against '_' must not share one object.
  EXPECT_NE(TNamedShareMemory::ShmName("a/b"), TNamedShareMemory::ShmName("a_b"));
}

// Any process of the user may put an object under a slot's name; one smaller than a slot is not
// mapped (touching it beyond its end would kill the process) and reads as empty text.
TEST(NamedShareMemory, ASlotSmallerThanASlotReadsAsEmpty) {
  struct {
    const char* description;
    std::string contents;
  } cases[] = {{"an empty object", ""}, {"an object of two characters", std::string("a\0b\0", 4)}};
  for (const auto& c : cases) {
    const std::string name = "ShortSlot-" + RandomText(8);
    const std::string shm = TNamedShareMemory::ShmName(name);
    // O_EXCL makes the test fail rather than reuse an object that already has this name.
    const int fd = ::shm_open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, c.contents.data(), c.contents.size()), static_cast<ssize_t>(c.contents.size()));
    ::close(fd);
    TTraceCapture capture;
    EXPECT_EQ(TNamedShareMemory::Read(name), "") << c.description;
    EXPECT_EQ(capture.Matching("[ERROR] MapViewOfFile = ").size(), 1u) << c.description;
    ::shm_unlink(shm.c_str());
  }
}

// Slots carry the user in their name, are the user's alone, and go when the process that made
// them ends, so that a later run never reads an earlier run's text; a slot that another process
// made stays for it.
TEST(NamedShareMemory, SlotsArePrivateAndEndWithTheProcessThatMadeThem) {
  const std::string name = "RunSlot-" + RandomText(8);
  const std::string shm = TNamedShareMemory::ShmName(name);
  // The shared-memory name carries the effective user id between dots.
  EXPECT_NE(shm.find("." + std::to_string(::geteuid()) + "."), std::string::npos) << shm;

  // Flushing first leaves no trace lines queued in the parent at the moment of the split.
  TraceFlush();
  const pid_t child = ::fork();
  if (child == 0) {
    const bool written = TNamedShareMemory::Write(name, "an earlier run");
    // The exit status reports the write. std::exit runs normal process end, unlike the _exit used
    // in the next test.
    std::exit(written ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(TNamedShareMemory::Read(name), "");
  // Once the child has ended through exit, its slot no longer exists.
  EXPECT_LT(::shm_open(shm.c_str(), O_RDONLY, 0), 0) << "the ended process left its slot behind";

  ASSERT_TRUE(TNamedShareMemory::Write(name, "this run"));
  struct stat status_ {};
  // On Linux, POSIX shared memory objects appear under /dev/shm, so stat can read the slot's
  // permission bits.
  ASSERT_EQ(::stat(("/dev/shm" + shm).c_str(), &status_), 0);
  EXPECT_EQ(status_.st_mode & 0777, 0600u);
  TNamedShareMemory::RemoveOwnSlots();
  EXPECT_LT(::shm_open(shm.c_str(), O_RDONLY, 0), 0);

  const std::string othersName = "OthersSlot-" + RandomText(8);
  const std::string others = TNamedShareMemory::ShmName(othersName);
  // The test creates this object first, so Write below only writes into it and does not make it;
  // RemoveOwnSlots must then leave it.
  const int fd = ::shm_open(others.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_TRUE(TNamedShareMemory::Write(othersName, "shared"));
  TNamedShareMemory::RemoveOwnSlots();
  EXPECT_EQ(TNamedShareMemory::Read(othersName), "shared");
  ::shm_unlink(others.c_str());
}

// A process that ends without its clean-up (killed, crashed) leaves its slots behind; they are
// never read as current text, are removed at the next start, and a live creator's slot stays.
TEST(NamedShareMemory, SlotsOfAProcessThatEndedUncleanAreNeverRead) {
  // "read" is found stale by Read, and "swept" is removed only by RemoveStaleSlots.
  const std::string read = "LeftSlot-" + RandomText(8), swept = "SweptSlot-" + RandomText(8);
  auto exists = [](const std::string& AName) {
    const int fd = ::shm_open(TNamedShareMemory::ShmName(AName).c_str(), O_RDONLY, 0);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  };
  TraceFlush();
  const pid_t child = ::fork();
  if (child == 0) {
    const bool written = TNamedShareMemory::Write(read, "an earlier run") && TNamedShareMemory::Write(swept, "old");
    ::_exit(written ? 0 : 1);  // no clean-up, as after a crash
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(exists(read)) << "the slot was left behind";

  TTraceCapture capture;
  EXPECT_EQ(TNamedShareMemory::Read(read), "");
  // Reading a slot whose creator has ended returns empty, traces one line and deletes the slot.
  EXPECT_EQ(capture.Matching("was left by a process that has ended").size(), 1u);
  EXPECT_FALSE(exists(read));

  const std::string live = "LiveSlot-" + RandomText(8);
  ASSERT_TRUE(TNamedShareMemory::Write(live, "this run"));
  // The bound is "at least one" because stale slots of other runs by the same user may also be
  // removed.
  EXPECT_GE(TNamedShareMemory::RemoveStaleSlots(), 1);
  EXPECT_FALSE(exists(swept));
  EXPECT_EQ(TNamedShareMemory::Read(live), "this run") << "the slot of a running process stays";

  // A left slot written again becomes the writer's own and goes when it ends.
  TraceFlush();
  const pid_t again = ::fork();
  // The child writes the removed name again and ends without clean-up; the parent's write then
  // takes the slot over as its own.
  if (again == 0) ::_exit(TNamedShareMemory::Write(read, "left") ? 0 : 1);
  ::waitpid(again, &status, 0);
  ASSERT_TRUE(TNamedShareMemory::Write(read, "taken over"));
  TNamedShareMemory::RemoveOwnSlots();
  EXPECT_FALSE(exists(read));
}

TEST(NamedShareMemory, APrefixFromTheEnvironmentKeepsSlotsApart) {
  const char* saved = std::getenv("ORVEX_SLOT_PREFIX");
  // The value is copied because a later setenv may change the memory that getenv's pointer refers
  // to.
  const std::string before = saved ? saved : "";
  ::setenv("ORVEX_SLOT_PREFIX", "run-1", 1);
  const std::string first = TNamedShareMemory::ShmName("editor.text");
  ::setenv("ORVEX_SLOT_PREFIX", "run/2", 1);
  const std::string second = TNamedShareMemory::ShmName("editor.text");
  ::unsetenv("ORVEX_SLOT_PREFIX");
  const std::string none = TNamedShareMemory::ShmName("editor.text");
  // The variable is restored only if it was set; otherwise it stays unset from the unsetenv above.
  if (saved) ::setenv("ORVEX_SLOT_PREFIX", before.c_str(), 1);
  EXPECT_NE(first.find(".run-1.editor_text."), std::string::npos) << first;
  // '/' in the prefix and '.' in the name both become '_', and the prefix sits between dots before
  // the name.
  EXPECT_NE(second.find(".run_2.editor_text."), std::string::npos) << second;
  EXPECT_EQ(none.find("run"), std::string::npos) << none;
}

TEST(Shell, RunCommandCapturesBothStreamsInTheFolder) {
  TTempFolder folder;
  // Path() ends with '/', which pwd does not print, so the last character is cut. Standard error
  // is captured after standard output.
  EXPECT_EQ(RunCommand("pwd; echo err >&2", folder.Path()), folder.Path().substr(0, folder.Path().size() - 1) + "\nerr\n");
  // A command that fails without output gives empty text, and an empty folder is accepted.
  EXPECT_EQ(RunCommand("exit 3", ""), "");
}

TEST(Shell, ShellExecuteFileStartsProgramsWithArgumentsNeverThroughAShell) {
  TTempFolder folder;
  const std::string script = folder / "tool.sh";
  const std::string out = folder / "out.txt";
  // The script writes each argument it receives followed by '|' to out.txt.
  SaveTextToFile(script, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + out + "\"\n");
  ::chmod(script.c_str(), 0755);
  // A result above 32 means started. The quotes make "two words" one argument, and ';', "rm -rf"
  // and "$(id)" must reach the script as plain words.
  EXPECT_GT(ShellExecuteFile(script, "one \"two words\" ;rm -rf x $(id)", folder.Path()), 32);
  std::string written;
  // The program runs on its own, so out.txt is polled up to 200 times at 10 ms, about two seconds
  // in all.
  for (int i = 0; i < 200 && written.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ReadFileBytes(out, written);
  }
  EXPECT_EQ(written, "one|two words|;rm|-rf|x|$(id)|");
  // A missing program gives 2 instead of a value above 32.
  EXPECT_EQ(ShellExecuteFile(folder / "missing.exe", "", ""), 2);
}

TEST(SystemInfo, Values) {
  EXPECT_FALSE(ComputerName().empty());
  EXPECT_FALSE(UserName().empty());
  const std::string mac = MacAddress();
  // The MAC address may be empty; otherwise it is 12 lowercase hex digits without separators.
  EXPECT_TRUE(mac.empty() || std::regex_match(mac, std::regex("[0-9a-f]{12}"))) << mac;
}

TEST(Packet, CopiesAndOwnership) {
  // A zero size allocates nothing and leaves Data null.
  TMemory empty(0);
  EXPECT_EQ(empty.Data, nullptr);
  TMemory text(std::string("abc"));
  EXPECT_EQ(text.Size, 3);
  EXPECT_EQ(text.ToString(), "abc");
  int tag = 0;
  // Built from a pointer and size, the memory gets its own copy of the bytes and keeps the given
  // tag.
  TMemory copy(text.Data, text.Size, &tag);
  EXPECT_NE(copy.Data, text.Data);
  EXPECT_EQ(copy.ToString(), "abc");
  TMemory assigned(10);
  // Assign replaces the 10 bytes with a copy of the other memory's bytes and its Tag.
  assigned.Assign(copy);
  EXPECT_EQ(assigned.ToString(), "abc");
  EXPECT_EQ(assigned.Tag, &tag);
  TPacket plain(std::string("x"));
  plain.Release();
  EXPECT_EQ(plain.Data, nullptr);
}

TEST(NamedMutex, OneHolderAtATime) {
  const std::string name = "OrvexCode_test_" + RandomText(6);
  // unique_ptr lets the first holder be destroyed partway through the test, releasing the name.
  auto first = std::make_unique<TNamedMutex>(name);
  EXPECT_TRUE(first->Acquired());
  // A lock taken through another open file description conflicts, as another process's would.
  TNamedMutex second(name);
  EXPECT_FALSE(second.Acquired());
  // Once first is destroyed, the lock is free, so third can take it.
  first.reset();
  TNamedMutex third(name);
  EXPECT_TRUE(third.Acquired());
}
