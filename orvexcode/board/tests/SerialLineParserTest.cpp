/*
 * Checks how TSerialLineParser turns chunks of board output into terminal text, Line events and
 * recorded reports. Each test feeds chunks through Execute. It then reads the text with GetText,
 * which hands the text over once, and inspects the lines and writes captured by the fixture.
 * Reports are read from the TEventRecorder codes. Two parameterized suites cover banner
 * recognition and prompt detection.
 */
#include "orvexcode/board/SerialLineParser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "EventRecorder.h"
#include "foundation/SystemInfo.h"
#include "foundation/TextUtils.h"
#include "orvexcode/board/Utf8Decoder.h"

using board::TSerialLineParser;
using board::testing::TEventRecorder;

namespace {

class SerialLineParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Events is replaced as a whole by the recorder's set, so the Line handler must be assigned
    // after it; in the other order the capture would be overwritten.
    FParser.Events = FBus.Events();
    FParser.Events.Line = [this](const std::string& ALine) { FLines.push_back(ALine); };
    FParser.OnWriteLn = [this](const std::string& AText) { FWritten.push_back(AText); };
  }
  // Each chunk goes to Execute separately, so a line can be split across calls as serial reads
  // would split it.
  void Feed(std::initializer_list<std::string> AChunks) {
    for (const auto& chunk : AChunks) FParser.Execute(chunk);
  }

  TEventRecorder FBus;
  TSerialLineParser FParser;
  std::vector<std::string> FLines;
  std::vector<std::string> FWritten;
};

TEST_F(SerialLineParserTest, ALineSplitOverChunksEndsBeforeThePrompt) {
  // The prompt releases the text even without a line end; the second GetText is empty because the
  // first took everything.
  Feed({"hel", "lo wor", "ld\r\n>>> "});
  EXPECT_EQ(FParser.GetText(), "hello world\r\n>>> ");
  EXPECT_EQ(FParser.GetText(), "");
  EXPECT_EQ(FLines, (std::vector<std::string>{"hello world\r\n"}));
}

TEST_F(SerialLineParserTest, TextWithoutLineEndOrPromptWaits) {
  Feed({"12"});
  EXPECT_EQ(FParser.GetText(), "");
  // A bare carriage return ends the line, which comes out as "\r\n" and includes the "12" held
  // back earlier.
  Feed({"3\r"});
  EXPECT_EQ(FParser.GetText(), "123\r\n");
}

TEST_F(SerialLineParserTest, UnknownMarkersAreDroppedAndListingFramesShown) {
  // Inside an Upload frame, unknown "###" lines and the frame markers are dropped, while plain
  // lines still show.
  Feed({"### System.Start.Upload: main.py\r", "### Whatever\r", "shown\r", "### System.End.Upload\r"});
  EXPECT_EQ(FParser.GetText(), "shown\r\n");
  // All four lines still reach the Line event, including the three that were not shown.
  EXPECT_EQ(FLines.size(), 4u);
  // View frames are shown in full, markers included.
  Feed({"### System.Start.View: main.py\r", "> x = 1\r", "### System.End.View\r"});
  EXPECT_EQ(FParser.GetText(), "### System.Start.View: main.py\r\n> x = 1\r\n### System.End.View\r\n");
}

TEST_F(SerialLineParserTest, BackspacesAreRemovedAlsoFromEarlierText) {
  // The backspace is stripped rather than applied: "ab" keeps both letters even though that text
  // was already released at the prompt.
  Feed({"ab\b>>> "});
  Feed({"c\bd\r"});
  EXPECT_EQ(FParser.GetText(), "ab>>> cd\r\n");
}

TEST_F(SerialLineParserTest, ValueLinesAreReportedWithTheirNameValueAndLine) {
  Feed({"### System.Line.Temp: 23.5 \"C\" \\ \r", "### System.Line.Light\r"});
  // Value marker lines produce reports only, with no terminal text.
  EXPECT_EQ(FParser.GetText(), "");
  const auto reports = FBus.Reports();
  ASSERT_EQ(FBus.Codes(), (std::vector<std::string>{"Value", "Value"}));
  EXPECT_EQ(reports[0].A, "Temp");
  // Trailing space is trimmed, but quotes and backslashes pass through unchanged.
  EXPECT_EQ(reports[0].B, "23.5 \"C\" \\");
  EXPECT_EQ(reports[0].C, "### System.Line.Temp: 23.5 \"C\" \\ \r\n");
  // A marker line without ":" gives an empty value and a name made from the whole line.
  EXPECT_EQ(reports[1].A, "Light");
  EXPECT_EQ(reports[1].B, "");
}

TEST_F(SerialLineParserTest, StartRebootAndMainMarkers) {
  Feed({"### System.Started\r", "### System.Reboot\r", "### System.MainIsRunning\r"});
  // Only Started produces a report; Reboot writes a reset command through OnWriteLn instead, and
  // MainIsRunning shows a fixed message naming main.py.
  EXPECT_EQ(FBus.Codes(), (std::vector<std::string>{"BoardStarted"}));
  EXPECT_EQ(FWritten, (std::vector<std::string>{"import machine; machine.reset()"}));
  EXPECT_EQ(FParser.GetText(), "\"main.py\" 파일이 실행 중입니다.\r\n");
}

struct TBannerCase {
  const char* Description;
  std::string Line;
  const char* Type;
  const char* Version;
};

// The first case picks the model by the presence of "esp32" and cuts the version at its first
// dash; the second shows the fallback model and an uncut version.
const TBannerCase kBannerCases[] = {
    {"esp32 anywhere in the line: the second model, version cut at the dash",
     "MicroPython v9.8.7-12-gabc on 2024-01-02; Orvex Dex module with ESP32\r\n", "Dex", "v9.8.7"},
    {"no esp32: the first model; no dash keeps the whole version",
     "MicroPython v9.8.6 on 2024-01-02; Orvex Kal module with K210\r\n", "Kal", "v9.8.6"},
};

class SerialLineParserBannerTest : public SerialLineParserTest, public ::testing::WithParamInterface<TBannerCase> {};

TEST_P(SerialLineParserBannerTest, ReportsTheFirmwaresTypeAndVersion) {
  const TBannerCase& row = GetParam();
  // Splitting at byte 20 makes the banner arrive mid-line in two chunks; a recognized banner is
  // not shown as text.
  Feed({row.Line.substr(0, 20), row.Line.substr(20)});
  const auto reports = FBus.Reports();
  ASSERT_EQ(FBus.Codes(), (std::vector<std::string>{"Banner"})) << row.Description;
  EXPECT_EQ(reports[0].A, row.Type) << row.Description;
  EXPECT_EQ(reports[0].B, row.Version) << row.Description;
  EXPECT_EQ(FParser.GetText(), "");
}

INSTANTIATE_TEST_SUITE_P(Banners, SerialLineParserBannerTest, ::testing::ValuesIn(kBannerCases));

TEST_F(SerialLineParserTest, AListedFileIsReportedWithTheMachinesAddressInIt) {
  Feed({"### System.Start.View: blink.py\r", "> mac = '@macaddress'\r", "> \tprint('안녕')\r", "### System.End.View\r"});
  const auto reports = FBus.Reports();
  ASSERT_EQ(FBus.Codes(), (std::vector<std::string>{"FileListed"}));
  EXPECT_EQ(reports[0].A, "blink.py");
  // The "> " prefixes are stripped, "@macaddress" becomes the machine's address, and the tab and
  // non-ASCII text are kept.
  EXPECT_EQ(reports[0].B, "mac = '" + foundation::MacAddress() + "'\r\n\tprint('안녕')\r\n");
}

// Text is announced once until it is taken, however much more arrives meanwhile, so that a
// flooding board costs its reader one wake-up per collection.
TEST_F(SerialLineParserTest, WaitingTextIsAnnouncedOnceUntilItIsTaken) {
  Feed({"12"});
  EXPECT_EQ(FBus.TextWaiting(), 0) << "no line yet";
  // Three more pieces, the prompt among them, still raise only the one announcement.
  Feed({"3\r", "4\r", ">>> "});
  EXPECT_EQ(FBus.TextWaiting(), 1);
  EXPECT_EQ(FParser.GetText(), "123\r\n4\r\n>>> ");
  Feed({"### System.Started\r"});
  EXPECT_EQ(FBus.TextWaiting(), 1) << "a marker line is no terminal text";
  // Taking the text with GetText rearms the announcement, so the next line raises a second one.
  Feed({"5\r"});
  EXPECT_EQ(FBus.TextWaiting(), 2);
  // Clear discards the waiting text and rearms the announcement as well, which gives the third.
  FParser.Clear();
  Feed({"6\r"});
  EXPECT_EQ(FBus.TextWaiting(), 3) << "cleared text is no longer waiting";
}

TEST_F(SerialLineParserTest, ABannerRuleNeedsBothItsPrefixAndItsChipPart) {
  // The line starts like a banner but lacks the chip part, so it is shown as plain text and
  // reported as nothing.
  Feed({"MicroPython v1.0 is great\r"});
  EXPECT_EQ(FParser.GetText(), "MicroPython v1.0 is great\r\n");
  EXPECT_EQ(FBus.Codes(), std::vector<std::string>{});
}

struct TPromptCase {
  const char* Description;
  std::vector<std::string> Chunks;
  bool AtPrompt;
};

// AtPrompt follows only the end of the output so far: a prompt counts even when split across
// chunks, but not once echo, program output or other text follows it.
const TPromptCase kPromptCases[] = {
    {"the prompt after the banner", {"MicroPython v1 on x; Dex module with ESP32\r\n", ">>> "}, true},
    {"a prompt split over chunks", {"\r\n>", ">> "}, true},
    {"the continuation prompt", {">>> for i in x:\r\n", "... "}, true},
    {"a line being echoed after the prompt", {">>> ", "print(1)"}, false},
    {"a program's output after the prompt's line", {">>> f()\r\n", "working\r\n"}, false},
    {"a program's own input() prompt", {">>> f()\r\n", "이름? "}, false},
    {"a prompt followed by text on its line", {">>> x"}, false},
};

class SerialLineParserPromptTest : public SerialLineParserTest, public ::testing::WithParamInterface<TPromptCase> {};

TEST_P(SerialLineParserPromptTest, KnowsWhetherTheBoardWaitsAtItsPrompt) {
  EXPECT_FALSE(FParser.AtPrompt());
  for (const auto& chunk : GetParam().Chunks) FParser.Execute(chunk);
  EXPECT_EQ(FParser.AtPrompt(), GetParam().AtPrompt) << GetParam().Description;
  // Clear also drops the prompt state.
  FParser.Clear();
  EXPECT_FALSE(FParser.AtPrompt());
}

INSTANTIATE_TEST_SUITE_P(Output, SerialLineParserPromptTest, ::testing::ValuesIn(kPromptCases));

TEST_F(SerialLineParserTest, TheEchoOfATypedStatementShowsTheLineTyped) {
  // Each registration maps one echoed statement to the text shown in its place.
  FParser.ShowEchoAs("exec(A)", "print('가')");
  FParser.ShowEchoAs("exec(B)", "print('나')");
  // The first echo arrives after its prompt, the second on the prompt's line after auto-indent.
  Feed({">>> ", "exec(A)\r\n", "가\r\n>>> ", "for i in x:\r\n... ", "        exec(B)\r\n", "other\r\n"});
  // The replacement keeps the prompt and the auto-indent spaces before the echo, and it leaves the
  // unrelated "other" line alone.
  EXPECT_EQ(FParser.GetText(), ">>> print('가')\r\n가\r\n>>> for i in x:\r\n...         print('나')\r\nother\r\n");
  // Each stands for one echo only.
  Feed({"exec(A)\r\n"});
  EXPECT_EQ(FParser.GetText(), "exec(A)\r\n");
}

TEST_F(SerialLineParserTest, ALongLineWithoutLineEndIsShownInBoundedPieces) {
  const std::string piece(1000, 'x');
  for (int i = 0; i < 1024; ++i) FParser.Execute(piece);
  const std::string text = FParser.GetText();
  // Over 1,024,000 bytes arrive without a line end, and at most kMaxBuffer of them may still be
  // held back, so the rest must already have been released.
  EXPECT_GE(text.size(), 1024u * 1000u - TSerialLineParser::kMaxBuffer);
  EXPECT_EQ(text.find_first_not_of('x'), std::string::npos);
  FParser.Execute("y\r");
  EXPECT_EQ(FLines.size(), 1u);
  // The held remainder plus "y" and "\r\n" gives the bound of kMaxBuffer + 3.
  EXPECT_LE(FLines[0].size(), TSerialLineParser::kMaxBuffer + 3);
}

TEST(SerialLineParser, UncollectedTerminalTextKeepsTheLastBytesUpToTheCap) {
  // 15 MB of lines while nobody collects: the kept text is at most the last kMaxText bytes.
  // What keeping the cap costs is measured by board_terminal_flood_bench.
  TSerialLineParser parser;
  // Each line is 101 bytes and is kept as 102 with "\r\n", so 150000 lines make about 15 MB.
  const std::string line = std::string(100, 'z') + "\r";
  for (int i = 0; i < 150000; ++i) parser.Execute(line);
  const std::string text = parser.GetText();
  EXPECT_LE(text.size(), TSerialLineParser::kMaxText);
  // The lower bound allows the kept tail to fall short of the cap by up to one line.
  EXPECT_GE(text.size(), TSerialLineParser::kMaxText - 102);
  EXPECT_EQ(text.substr(text.size() - 102), std::string(100, 'z') + "\r\n");
}

TEST_F(SerialLineParserTest, GarbageBytesDoNotUpsetIt) {
  // The fixed seed makes the random chunks, each 0 to 63 bytes, repeat on every run.
  std::mt19937 random(7);
  board::TUtf8Decoder decoder;
  for (int i = 0; i < 2000; ++i) {
    std::string bytes(static_cast<size_t>(random() % 64), '\0');
    for (auto& byte : bytes) byte = static_cast<char>(random());
    FParser.Execute(decoder.Feed(bytes));
  }
  // A final carriage return flushes any partial line into the text.
  FParser.Execute("\r");
  const std::string text = FParser.GetText();
  // The text is valid UTF-8 exactly when sanitizing leaves it unchanged.
  EXPECT_EQ(text, foundation::SanitizeUtf8(text));
}

}  // namespace
