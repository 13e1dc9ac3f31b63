/*
 * Tests the help sender. Each Send writes the request's non-blank texts as owner-only files named
 * after a 64-character identifier, then starts the client program with that identifier and the
 * screen-shot member. A shell script takes the client's place and records its arguments in a file
 * next to itself, and the tests read that file back.
 */
#include "orvexcode/shell/HelpRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

#include "TempFolder.h"
#include "TraceCapture.h"
#include "foundation/TextFiles.h"

using shell::THelpRequest;
using shell::THelpSender;

namespace {

// A stand-in for the help-call client that writes each argument it gets on a line of its own.
std::string FakeClient(const foundation::TTempFolder& AFolder) {
  const std::string program = AFolder / "velotap";
  // The script writes its arguments to "$0.args", so the record lands at the script's own path
  // plus ".args".
  foundation::SaveTextToFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
  ::chmod(program.c_str(), 0755);
  return program;
}

std::string WaitForFile(const std::string& AFileName) {
  // Polls up to 200 times at 10 ms, about two seconds, because the client runs apart from the
  // test.
  for (int i = 0; i < 200 && !std::filesystem::exists(AFileName); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string data;
  // The file can exist before the script has finished writing it, so the wait gives it time to
  // complete.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  foundation::ReadFileBytes(AFileName, data);
  return data;
}

mode_t ModeOf(const std::string& AFileName) {
  struct stat info {};
  ::stat(AFileName.c_str(), &info);
  // Keeps only the permission bits, so the result compares directly with 0600.
  return info.st_mode & 0777;
}

TEST(HelpRequestTest, WritesPrivateFilesAndStartsTheClientWithTheIdentifier) {
  foundation::TTempFolder files, programs;
  const THelpSender sender(files.Path(), FakeClient(programs));
  // The members are the question, the screen-shot flag, the terminal text and the editor text, in
  // that order; the {div} marker comes out as "/".
  const std::string id = sender.Send({"why {div} does it fail?", "true", "Traceback\r\n", "print('안녕')"});

  ASSERT_EQ(id.size(), 64u);
  std::string text;
  ASSERT_TRUE(foundation::ReadFileBytes(files / (id + ".question"), text));
  EXPECT_EQ(text, "why / does it fail?");
  ASSERT_TRUE(foundation::ReadFileBytes(files / (id + ".terminal"), text));
  EXPECT_EQ(text, "Traceback\r\n");
  ASSERT_TRUE(foundation::ReadFileBytes(files / (id + ".editor"), text));
  EXPECT_EQ(text, "print('안녕')");
  for (const char* extension : {".question", ".terminal", ".editor"}) {
    EXPECT_EQ(ModeOf(files / (id + extension)), 0600u) << extension;
  }
  // The client gets exactly two arguments: the identifier and the screen-shot member.
  EXPECT_EQ(WaitForFile(programs / "velotap.args"), "-id=" + id + "\n-screen_shot=true\n");
}

TEST(HelpRequestTest, BlankTextsWriteNoFileAndEveryRequestHasItsOwnIdentifier) {
  foundation::TTempFolder files, programs;
  const THelpSender sender(files.Path(), FakeClient(programs));
  const std::string first = sender.Send({" ", "a \"b\" c", "\r\n", ""});
  EXPECT_EQ(WaitForFile(programs / "velotap.args"), "-id=" + first + "\n-screen_shot=a \"b\" c\n")
      << "the screen-shot member arrives unchanged as one argument";
  // A question of " " and a terminal text of "\r\n" count as blank, just like "".
  EXPECT_TRUE(std::filesystem::is_empty(files.Path()));
  const std::string second = sender.Send({"", "", "", ""});
  EXPECT_NE(first, second);
}

TEST(HelpRequestTest, AMissingClientIsTracedAndTheFilesAreWrittenAllTheSame) {
  foundation::TTempFolder files, programs;
  foundation::TTraceCapture trace;
  const THelpSender sender(files.Path(), programs / "velotap");
  const std::string id = sender.Send({"q", "", "t", ""});
  // Starting the client fails, and the failure is traced once without stopping the file writes.
  EXPECT_EQ(trace.Matching("could not be started").size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(files / (id + ".terminal")));
}

}  // namespace
