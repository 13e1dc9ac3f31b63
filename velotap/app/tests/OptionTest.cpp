/*
 * Checks TOption in two ways. Its ini path is the program's path with the last extension of the
 * file name swapped for .ini. Each getter reads the file again, so edits made by hand or by
 * another TOption show at once, with defaults and an 8-point floor for the chat font.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <TempFolder.h>

#include <velotap/app/Option.h>

namespace velotap {
namespace {

TEST(Option, IniFileIsTheProgramsPathWithItsExtensionReplaced) {
  const struct {
    const char* Description;
    const char* Program;
    const char* Ini;
  } cases[] = {
      {"an extension is replaced", "/opt/orvexit/velotap.exe", "/opt/orvexit/velotap.ini"},
      {"only the last extension", "/opt/a/velotap.1.bin", "/opt/a/velotap.1.ini"},
      {"no extension: appended", "/opt/orvexit/velotap", "/opt/orvexit/velotap.ini"},
      {"a dot in a folder is no extension", "/home/x.y/app/velotap", "/home/x.y/app/velotap.ini"},
  };
  // Each case's description is streamed into the failure message, so a failure names the case.
  for (const auto& c : cases) EXPECT_EQ(TOption::IniFileNameOf(c.Program), c.Ini) << c.Description;
}

TEST(Option, ValuesAreReadFromTheFileOnEveryAccess) {
  foundation::TTempFolder folder;
  TOption option(folder / "velotap.ini");
  // No file exists yet, so every getter returns its default.
  EXPECT_FALSE(option.UseSound());
  EXPECT_EQ(option.ChatFontSize(), 8);
  EXPECT_EQ(option.ServerPort(), 41000);
  EXPECT_EQ(option.RemoteHost(), "127.0.0.1");
  EXPECT_EQ(option.RemotePort(), 8282);

  std::ofstream(folder / "velotap.ini") << "[Sound]\nAlarm=2\n[Chat]\nFontSize=3\n[Server]\nHost=help.example\nPort=4100\n"
                                     << "[Remote]\nHost=relay.example\nPort=9000\n";
  // Alarm=2 is not 1, so the sound stays off.
  EXPECT_FALSE(option.UseSound()) << "only 1 turns the sound on";
  // FontSize=3 is below the floor and reads as 8.
  EXPECT_EQ(option.ChatFontSize(), 8) << "below 8 reads as 8";
  EXPECT_EQ(option.ServerHost(), "help.example");
  EXPECT_EQ(option.ServerPort(), 4100);
  EXPECT_EQ(option.RemoteHost(), "relay.example");
  EXPECT_EQ(option.RemotePort(), 9000);

  option.SetUseSound(true);
  option.SetChatFontSize(5);
  // A second TOption on the same file sees what the first one's setters wrote.
  TOption again(folder / "velotap.ini");
  EXPECT_TRUE(again.UseSound());
  // The 5 that was set reads back as 8.
  EXPECT_EQ(again.ChatFontSize(), 8);
  option.SetChatFontSize(14);
  // 14, set through the first instance after the second was made, is seen by the second, so it
  // holds no cached copy.
  EXPECT_EQ(again.ChatFontSize(), 14);
}

}  // namespace
}  // namespace velotap
