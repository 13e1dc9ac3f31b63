// The serial link against the simulated board: a real MicroPython behind a pseudo-terminal.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "boardsim/support/BoardSim.h"
#include "EventRecorder.h"
#include "TraceCapture.h"
#include "foundation/Dispatcher.h"
#include "foundation/Folders.h"
#include "foundation/TextUtils.h"
#include "orvexcode/board/PastedProgram.h"
#include "orvexcode/board/SafeSave.h"
#include "orvexcode/board/Serial.h"
#include "orvexcode/board/UpdateControl.h"
#include "orvexcode/core/Globals.h"

using board::TSerial;
using boardsim::TBoardSim;
using board::testing::TEventRecorder;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SerialBoardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The board library the banner selects must be in the program folder, as it is in a deployment.
    std::error_code error;
    fs::copy(fs::path(ORVEX_SOURCE_DIR) / "content" / "common" / "py", fs::path(foundation::AppFolder()) / "common" / "py",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
  }

  void SetUp() override {
    const std::string unavailable = TBoardSim::Unavailable();
    if (!unavailable.empty()) GTEST_SKIP() << "the simulated board cannot run: " << unavailable;
    FFlash = fs::temp_directory_path() / ("serial-board-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(FFlash);
    // Wired as the program wires the link, with the recorder in the bus's place.
    board::TBoardEvents& events = TSerial::Obj().Events();
    events = FBus.Events();
    events.Line = [](const std::string& ALine) { board::TUpdateControl::Obj().Execute(ALine); };
    board::TUpdateControl::Obj().OnWriteLn = [](const std::string& AText) { TSerial::Obj().WriteLn(AText); };
    board::TUpdateControl::Obj().OnRunProgram = [](const std::string& AProgram, const std::vector<std::string>& ALines) {
      TSerial::Obj().RunProgram(AProgram, ALines);
    };
    Connect();
  }

  void TearDown() override {
    TSerial::Obj().Close();
    TSerial::Obj().SetResetControl("");
    TSerial::Obj().Events() = {};
    FSim.Stop();
    Pump(20ms);
    if (!FFlash.empty()) fs::remove_all(FFlash);
  }

  // Starts the simulated board and opens its port, without waiting for it.
  void Launch(const std::string& AModel = "dex", int ABaud = 0) {
    std::vector<std::string> options{"--firmware", FFirmware, "--usb", FUsb};
    if (!FRawPaste) options.push_back("--no-raw-paste");
    if (FWithResetLine) {
      const std::string control = FFlash.string() + ".reset";
      options.insert(options.end(), {"--reset-control", control});
      TSerial::Obj().SetResetControl(control);
    } else {
      TSerial::Obj().SetResetControl("");
    }
    ASSERT_TRUE(FSim.Start(FFlash.string(), AModel, ABaud, options))
        << "the simulated board did not start with the " << FFirmware << " firmware";
    FSeen = FTerminal.size();
    TSerial::Obj().Connect("/connect " + FSim.Path());
    ASSERT_TRUE(TSerial::Obj().Connected());
  }

  void Connect(const std::string& AModel = "dex", int ABaud = 0) {
    Launch(AModel, ABaud);
    if (::testing::Test::HasFatalFailure()) return;
    // The board has started by now or starts soon; its prompt says it is ready. The blank after a
    // prompt may arrive in a later chunk, and the parser shows it only with the text after it.
    // What a board prints before the port is open is lost, as it is behind a USB bridge, so an
    // empty line asks for the prompt again.
    if (!WaitForText(">>>", 3000ms)) {
      TSerial::Obj().WriteLn("");
      ASSERT_TRUE(WaitForText(">>>", 20000ms)) << FTerminal;
    }
    // The board waits at its prompt once the prompt's blank has arrived too.
    ASSERT_TRUE(WaitFor([] { return TSerial::Obj().Unit()->Parser().AtPrompt(); })) << FTerminal;
  }

  void Pump(std::chrono::milliseconds ATime) {
    foundation::TDispatcher::Current()->ProcessFor(ATime);
    FTerminal += TSerial::Obj().GetText();
  }
  template <typename T>
  bool WaitFor(T APredicate, std::chrono::milliseconds ATimeout = 10000ms) {
    const auto end = std::chrono::steady_clock::now() + ATimeout;
    while (!APredicate()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Pump(10ms);
    }
    return true;
  }
  // Waits for AText to appear in the terminal after what has been seen so far.
  bool WaitForText(const std::string& AText, std::chrono::milliseconds ATimeout = 10000ms) {
    const size_t from = FSeen;
    const bool found = WaitFor([&] { return FTerminal.find(AText, from) != std::string::npos; }, ATimeout);
    if (found) FSeen = FTerminal.find(AText, from) + AText.size();
    return found;
  }
  // Forgets the terminal text so far.
  void Mark() {
    Pump(50ms);
    FSeen = FTerminal.size();
  }
  // The board's firmware: the maker's, unless a test runs against another.
  std::string FFirmware = "maker";
  // The board's USB: a serial bridge ("uart") or the chip's own ("native"), which vanishes at a
  // reset. ORVEX_BOARDSIM_USB runs the tests against the other.
  static std::string DefaultUsb() {
    const char* usb = std::getenv("ORVEX_BOARDSIM_USB");
    return usb != nullptr && *usb ? usb : "uart";
  }
  std::string FUsb = DefaultUsb();
  // Whether the board offers its reset line (the simulator's reset control).
  bool FWithResetLine = false;
  // Whether the board takes raw-paste, which the link then uses for programs and files.
  bool FRawPaste = true;
  TBoardSim FSim;
  TEventRecorder FBus;
  fs::path FFlash;
  std::string FTerminal;
  size_t FSeen = 0;
};

// The upload, save, view and update paths run against both firmwares, the maker's, whose prompt
// keeps UTF-8 text, and stock firmware, whose line editor drops everything outside printable ASCII;
// and both with a board that takes raw-paste and one that refuses it, which is typed the programs.
struct TBoardKind {
  const char* Firmware;
  bool RawPaste;
};

class SerialBoardFirmwareTest : public SerialBoardTest, public ::testing::WithParamInterface<TBoardKind> {
 protected:
  SerialBoardFirmwareTest() {
    FFirmware = GetParam().Firmware;
    FRawPaste = GetParam().RawPaste;
  }
};

INSTANTIATE_TEST_SUITE_P(Firmware, SerialBoardFirmwareTest,
                         ::testing::Values(TBoardKind{"maker", true}, TBoardKind{"stock", true}, TBoardKind{"maker", false},
                                           TBoardKind{"stock", false}),
                         [](const ::testing::TestParamInfo<TBoardKind>& AInfo) {
                           return std::string(AInfo.param.Firmware) + (AInfo.param.RawPaste ? "_RawPaste" : "_Prompt");
                         });

// The paths of the maker's firmware: raw-paste, and typing at the prompt.
class SerialBoardPathTest : public SerialBoardTest, public ::testing::WithParamInterface<bool> {
 protected:
  SerialBoardPathTest() { FRawPaste = GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Path, SerialBoardPathTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& AInfo) { return AInfo.param ? "RawPaste" : "Prompt"; });

const char* const kProgram =
    "s = 'say \"hi\" # not a comment'  # a trailing comment\n"
    "print(s)\n"
    "print('back\\\\slash', \"tab\\there\", 'it\\'s')\n"
    "print(\"안녕하세요, 보드!\")  # 인사\n"
    "for i in range(2):\n"
    "    print(i, '#')\n";

const char* const kProgramOutput =
    "say \"hi\" # not a comment\r\n"
    "back\\slash tab\there it's\r\n"
    "안녕하세요, 보드!\r\n"
    "0 #\r\n"
    "1 #\r\n";

TEST_P(SerialBoardFirmwareTest, RunsAProgramAndShowsItsExactOutput) {
  Mark();
  const size_t mark = FSeen;
  TSerial::Obj().RunCode(kProgram, true);
  if (!FRawPaste) {
    ASSERT_TRUE(WaitForText("exec(_codes_)\r\n")) << FTerminal;
    const size_t start = FSeen;
    ASSERT_TRUE(WaitForText(">>>")) << FTerminal;
    EXPECT_EQ(FTerminal.substr(start, FSeen - 3 - start), kProgramOutput);
    return;
  }
  // The stop's fresh prompt, the line end of entering the raw REPL, the output and the prompt
  // again: no framing byte, banner or help line of the raw REPL reaches the terminal.
  ASSERT_TRUE(WaitForText(kProgramOutput)) << FTerminal;
  ASSERT_TRUE(WaitForText(">>> ")) << FTerminal;
  Pump(300ms);
  EXPECT_EQ(FTerminal.substr(mark), std::string("\r\n>>> \r\n") + kProgramOutput + ">>> ");
  EXPECT_EQ(TSerial::Obj().Unit()->RawRepl().Mode(), board::TRawRepl::TMode::RawPaste);
}

// Errors name the lines of the student's own program on both paths, and the board's return to its
// friendly prompt after a pasted program is no restart. How programs go is learnt once and traced.
TEST_P(SerialBoardPathTest, ErrorsNameTheProgramsOwnLines) {
  struct TCase {
    const char* Description;
    std::string Line7;
    const char* Error;
  };
  const TCase cases[] = {
      {"a name error while it runs", "print(no_such_name)", "NameError"},
      {"a syntax error", "x = = 1", "SyntaxError"},
  };
  foundation::TTraceCapture trace;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Description);
    Mark();
    const size_t mark = FSeen;
    FBus.Clear();
    const std::string program = "a = 1\n# 주석\n\nif a:\n    b = 2\nprint('six')\n" + row.Line7 + "\nprint('eight')\n";
    TSerial::Obj().RunCode(program, true);
    ASSERT_TRUE(WaitForText(row.Error)) << FTerminal;
    ASSERT_TRUE(WaitForText(">>>")) << FTerminal;
    Pump(300ms);
    const std::string shown = FTerminal.substr(mark);
    EXPECT_NE(shown.find(", line 7"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\neight\r\n"), std::string::npos) << shown;
    for (const char* framing : {"\x01", "\x04", "raw REPL", "MicroPython v", "Type \"help()\""}) {
      EXPECT_EQ(shown.find(framing), std::string::npos) << "the terminal shows " << ::testing::PrintToString(framing);
    }
    EXPECT_EQ(FBus.Count("BoardStarted"), 0);
    EXPECT_EQ(FBus.Count("Banner"), 0);
  }
  EXPECT_EQ(trace.Matching(FRawPaste ? "TRawRepl.Paste - the board takes raw-paste" : "TRawRepl.Paste - the board refused raw-paste").size(), 1u);
  EXPECT_EQ(trace.Matching("TRawRepl.Paste - ").size(), 1u);
}

// A Stop while a long program is still being pasted ends it at once, and the board is ready for
// the next program.
TEST_F(SerialBoardTest, StopEndsAPasteUnderWay) {
  TSerial::Obj().Close();
  FSim.Stop();
  fs::remove_all(FFlash);
  Connect("dex", 115200);
  std::string program;
  for (int i = 0; i < 2000; ++i) program += "x = " + std::to_string(i) + "  # 긴 프로그램\n";
  program += "print('finished')\n";
  Mark();
  TSerial::Obj().RunCode(program, true);
  ASSERT_TRUE(WaitFor([] { return TSerial::Obj().Unit()->RawRepl().State() == board::TRawRepl::TState::Pasting; }, 5000ms));
  Pump(300ms);
  const auto stop = std::chrono::steady_clock::now();
  TSerial::Obj().Stop();
  ASSERT_TRUE(WaitForText("KeyboardInterrupt", 3000ms)) << FTerminal;
  ASSERT_TRUE(WaitForText(">>>", 3000ms)) << FTerminal;
  EXPECT_LT(std::chrono::steady_clock::now() - stop, 1000ms);
  Mark();
  TSerial::Obj().RunCode("print(6 * 7)", true);
  ASSERT_TRUE(WaitForText("42\r\n", 5000ms)) << FTerminal;
  EXPECT_EQ(FTerminal.find("finished"), std::string::npos);
}

TEST_F(SerialBoardTest, ValueLinesOfTheBoardLibraryReachTheirHandlers) {
  FBus.Clear();
  TSerial::Obj().RunCode("from values import send\nsend('Temp', '21.5 \"C\"')\n", true);
  ASSERT_TRUE(WaitFor([&] { return FBus.Count("Value") == 1; })) << FTerminal;
  EXPECT_EQ(FBus.Last("Value").A, "Temp");
  EXPECT_EQ(FBus.Last("Value").B, "21.5 \"C\"");
  EXPECT_EQ(FTerminal.find("### System.Line."), std::string::npos);
}

TEST_P(SerialBoardFirmwareTest, SavesViewsListsRunsAndDeletesAFile) {
  TSerial::Obj().SaveToFile("hello.py", kProgram, true);
  // The file is complete once the board has closed it and printed the end marker's prompt.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(FFlash / "hello.py") && TSerial::Obj().Unit()->Pending() == 0; })) << FTerminal;
  Pump(300ms);
  const std::string stored =
      "s = 'say \"hi\" # not a comment'  \n"
      "print(s)\n"
      "print('back\\\\slash', \"tab\\there\", 'it\\'s')\n"
      "print(\"안녕하세요, 보드!\")  \n"
      "for i in range(2):\n"
      "\tprint(i, '#')\n";
  EXPECT_EQ(ReadFile(FFlash / "hello.py"), stored);

  FBus.Clear();
  TSerial::Obj().WriteLn("/view hello");
  ASSERT_TRUE(WaitFor([&] { return FBus.Count("FileListed") == 1; })) << FTerminal;
  EXPECT_EQ(FBus.Last("FileListed").A, "hello.py");
  EXPECT_EQ(FBus.Last("FileListed").B, foundation::ReplaceAll(stored, "\n", "\r\n"));

  Mark();
  TSerial::Obj().WriteLn("/list");
  ASSERT_TRUE(WaitForText(" file(s)\r\n")) << FTerminal;
  const std::string listing = FTerminal.substr(FTerminal.rfind("exec(_codes_)\r\n"));
  EXPECT_NE(listing.find("\r\nhello.py\r\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\r\nboot.py\r\n"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("system.run.temp.py"), std::string::npos) << listing;
  EXPECT_TRUE(fs::exists(FFlash / "system.run.temp.py"));

  Mark();
  TSerial::Obj().WriteLn("/run hello");
  ASSERT_TRUE(WaitForText("1 #\r\n")) << FTerminal;
  EXPECT_NE(FTerminal.find(kProgramOutput), std::string::npos) << FTerminal;

  TSerial::Obj().WriteLn("/del hello.py");
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(FFlash / "hello.py"); })) << FTerminal;
}

struct TNameCase {
  const char* Description;
  std::string Name;
};

const TNameCase kNameCases[] = {
    {"a single quote", "it's.py"},
    {"double quotes", "say \"hi\".py"},
    {"a backslash", "back\\slash.py"},
    {"a tab", "tab\there.py"},
    {"Korean text and a blank", "한글 파일.py"},
    {"a character beyond the first plane", "smile😀.py"},
    // Unescaped, this name would close the literal of every command and run the statements in it.
    {"a crafted name", "a', 'w'); import os; os.remove('x'); f = open('a.py"},
    {"the crafted name of the task", "'); import os; os.remove('x'); ('.py"},
};

// Quotes, a backslash and tabs inside literals, a tab outside one, Korean text and an emoji; no
// comment and no leading blanks, which the upload takes out on purpose.
const char* const kText =
    "s = 'quote \\' \" back\\\\slash\\ttab'\n"
    "print(s)\n"
    "print('한국어 😀',\tlen(s))\n";
const char* const kTextOutput = "quote ' \" back\\slash\ttab\r\n한국어 😀 24\r\n";

// Every name is saved, listed in the editor, run and deleted as exactly itself, and the text
// arrives byte for byte; no name runs the code it holds.
TEST_P(SerialBoardFirmwareTest, NamesAndTextsArriveExactly) {
  std::ofstream(FFlash / "x") << "keep me";
  for (const TNameCase& row : kNameCases) {
    SCOPED_TRACE(row.Description);
    const fs::path file = FFlash / row.Name;
    TSerial::Obj().SaveToFile(row.Name, kText, true);
    EXPECT_TRUE(WaitFor([&] { return ReadFile(file) == kText; })) << FTerminal;
    EXPECT_EQ(ReadFile(file), kText);

    FBus.Clear();
    TSerial::Obj().WriteLn("/view " + row.Name);
    ASSERT_TRUE(WaitFor([&] { return FBus.Count("FileListed") == 1; })) << FTerminal;
    EXPECT_EQ(FBus.Last("FileListed").A, row.Name);
    EXPECT_EQ(FBus.Last("FileListed").B, foundation::ReplaceAll(kText, "\n", "\r\n"));

    Mark();
    TSerial::Obj().WriteLn("/run " + row.Name);
    EXPECT_TRUE(WaitForText(kTextOutput)) << FTerminal.substr(FSeen);

    TSerial::Obj().WriteLn("/del " + row.Name);
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(file); })) << FTerminal;
    ASSERT_TRUE(WaitFor([] { return TSerial::Obj().Unit()->Parser().AtPrompt(); })) << FTerminal;
    EXPECT_EQ(ReadFile(FFlash / "x"), "keep me");
  }
}

// A file larger than one pasted piece arrives whole and exact, its Korean text across the pieces'
// borders included.
TEST_P(SerialBoardFirmwareTest, ALargeFileArrivesExactly) {
  std::string text;
  for (int i = 0; text.size() < 3 * board::kMaxFilePiece; ++i) text += "s" + std::to_string(i) + " = '한국어 텍스트 😀 \\ \\'\\t'\n";
  TSerial::Obj().SaveToFile("large.py", text, true);
  EXPECT_TRUE(WaitFor([&] { return ReadFile(FFlash / "large.py") == text; }, 60000ms)) << FTerminal.substr(FSeen);
  EXPECT_EQ(ReadFile(FFlash / "large.py").size(), text.size());
}

// Uploading a library file under another name writes it under exactly that name.
TEST_P(SerialBoardFirmwareTest, UploadsAFileAsANameWithQuotesAndKoreanText) {
  const fs::path library = fs::path(foundation::AppFolder()) / "common" / "py" / "Dex" / "v1.27.0";
  std::ofstream(library / "upload-test.txt", std::ios::binary) << kText;
  core::SetBoardType("Dex");
  core::SetBoardVersion("v1.27.0");
  const std::string as = "사본 'copy'.py";
  TSerial::Obj().UploadFile("upload-test.txt", as, true);
  EXPECT_TRUE(WaitFor([&] { return ReadFile(FFlash / as) == kText; })) << FTerminal;
  EXPECT_EQ(ReadFile(FFlash / as), kText);
  fs::remove(library / "upload-test.txt");

  // Names that would read a file outside the library are refused before anything is read.
  std::ofstream(fs::path(foundation::AppFolder()) / "upload-test-secret.txt", std::ios::binary) << "secret";
  foundation::TTraceCapture trace;
  const std::vector<std::string> names = {"../../../upload-test-secret.txt", "..\\..\\..\\upload-test-secret.txt",
                                          foundation::AppFolder() + "upload-test-secret.txt",
                                          "http://127.0.0.1:1/upload-test-secret.txt"};
  for (const auto& name : names) {
    TSerial::Obj().UploadFile(name, "stolen.txt", true);
  }
  EXPECT_EQ(trace.Matching("TSerialUnit.UploadFile - refused").size(), 4u);
  fs::remove(fs::path(foundation::AppFolder()) / "upload-test-secret.txt");
  EXPECT_FALSE(fs::exists(FFlash / "stolen.txt"));
}

// A library file with quotes, backslashes, tabs and Korean text reaches the board's flash byte for
// byte through the update program.
TEST_P(SerialBoardFirmwareTest, LibraryLinesArriveByteForByte) {
  const fs::path root = fs::path(foundation::AppFolder()) / "common" / "py" / "Dex";
  const fs::path library = root / "vboardtext";
  fs::remove_all(library);
  fs::create_directories(library);
  fs::copy_file(root / "v1.27.0" / "update.py", library / "update.py");
  const std::string text =
      "# @version 2.0\n"
      "s = 'it\\'s \"quoted\"'  # 주석: \\ and \\\\ and '\n"
      "\tpath = 'C:\\\\temp\\\\new'\t\t# tabs\n"
      "\n"
      "    four = '한국어 😀 \\u00e9 \\x41'\n"
      "e:### NextFile\n"
      "back\\\n";
  std::ofstream(library / "text.py", std::ios::binary) << text;
  std::ofstream(library / "versions.json") << R"({"text.py": {"Version": "2.0"}})";
  core::SetBoardType("Dex");
  core::SetBoardVersion("vboardtext");
  ASSERT_EQ(core::BoardVersion(), "vboardtext");
  Mark();
  board::TUpdateControl::Obj().Update();
  const bool finished = WaitForText("\nLibrary update finished.\r\n", 60000ms);
  fs::remove_all(library);
  ASSERT_TRUE(finished) << FTerminal;
  EXPECT_EQ(ReadFile(FFlash / "text.py"), text);
}

// A typed line with Korean text runs at the prompt with its text intact (stock firmware would drop
// the Korean characters typed as they are), and the terminal shows the line as it was typed.
TEST_P(SerialBoardFirmwareTest, ATypedLineWithKoreanTextRunsAndItsEchoStaysReadable) {
  Mark();
  TSerial::Obj().WriteLn("print('안녕, 보드 😀', 'it\\'s')");
  ASSERT_TRUE(WaitForText("안녕, 보드 😀 it's\r\n>>>")) << FTerminal;
  EXPECT_NE(FTerminal.find("print('안녕, 보드 😀', 'it\\'s')\r\n"), std::string::npos) << FTerminal;
  EXPECT_EQ(FTerminal.find("exec("), std::string::npos) << FTerminal;

  // An expression's value is shown, as the prompt shows it.
  Pump(300ms);
  Mark();
  TSerial::Obj().WriteLn("len('한국어')");
  EXPECT_TRUE(WaitForText("len('한국어')\r\n3\r\n>>>")) << FTerminal.substr(FSeen);
}

// A running program's input() gets a typed line as it is: the maker's firmware keeps its text.
TEST_P(SerialBoardPathTest, InputGetsATypedLineAsItIs) {
  Mark();
  TSerial::Obj().RunCode("print('시작')\nname = input('이름? ')\nprint(name + '!')\n", true);
  ASSERT_TRUE(WaitForText("시작\r\n")) << FTerminal;
  // The question has no line end, so the terminal shows it only with the answer's echo.
  ASSERT_TRUE(WaitFor([] { return !TSerial::Obj().Unit()->Parser().AtPrompt(); })) << FTerminal;
  Pump(300ms);
  TSerial::Obj().WriteLn("홍길동");
  EXPECT_TRUE(WaitForText("이름? 홍길동\r\n홍길동!\r\n")) << FTerminal.substr(FSeen);
}

TEST_P(SerialBoardPathTest, StopEndsAnEndlessLoop) {
  Mark();
  TSerial::Obj().RunCode("import time\nwhile True:\n    print('tick')\n    time.sleep(0.05)\n", true);
  ASSERT_TRUE(WaitForText("tick\r\ntick\r\n")) << FTerminal;
  TSerial::Obj().Stop();
  ASSERT_TRUE(WaitForText("KeyboardInterrupt", 3000ms)) << FTerminal;
  ASSERT_TRUE(WaitForText(">>>", 3000ms)) << FTerminal;
  Pump(500ms);
  EXPECT_EQ(FTerminal.find("tick", FSeen), std::string::npos) << FTerminal.substr(FSeen);
}

TEST_P(SerialBoardPathTest, ARebootIsRecognisedByItsBanner) {
  Mark();
  FBus.Clear();
  // The board's own restart request goes through the parser, which types the reset statement.
  TSerial::Obj().RunCode("print('### System.Reboot')", true);
  ASSERT_TRUE(WaitFor([&] { return FBus.Count("BoardStarted") == 1; }, 3000ms)) << FTerminal;
  ASSERT_EQ(FBus.Count("Banner"), 1);
  EXPECT_EQ(FBus.Last("Banner").A, "Dex");
  EXPECT_EQ(FBus.Last("Banner").B, "v1.27.0");
  EXPECT_EQ(FTerminal.find("MicroPython v", FSeen), std::string::npos) << "the banner reached the terminal";
}

TEST_F(SerialBoardTest, TheOtherModelIsRecognisedToo) {
  TSerial::Obj().Close();
  FSim.Stop();
  fs::remove_all(FFlash);
  Connect("kal");
  FBus.Clear();
  TSerial::Obj().WriteLn("import machine; machine.reset()");
  ASSERT_TRUE(WaitFor([&] { return FBus.Count("BoardStarted") == 1; }, 3000ms)) << FTerminal;
  ASSERT_EQ(FBus.Count("Banner"), 1);
  EXPECT_EQ(FBus.Last("Banner").A, "Kal");
  EXPECT_EQ(FBus.Last("Banner").B, "v1.27.0");
}

TEST_P(SerialBoardFirmwareTest, UpdateRewritesExactlyTheOutdatedFiles) {
  core::SetBoardType("Dex");
  core::SetBoardVersion("v1.27.0");
  ASSERT_EQ(core::BoardVersion(), "v1.27.0");
  const fs::path library = fs::path(foundation::AppFolder()) / "common" / "py" / "Dex" / "v1.27.0";
  const std::string bootBefore = ReadFile(FFlash / "boot.py");
  const auto bootTime = fs::last_write_time(FFlash / "boot.py");
  const auto diskTime = fs::last_write_time(FFlash / "disk.py");
  ASSERT_NE(ReadFile(FFlash / "pins.py"), ReadFile(library / "pins.py"));
  ASSERT_NE(ReadFile(FFlash / "values.py"), ReadFile(library / "values.py"));
  foundation::TTraceCapture trace;
  Mark();
  board::TUpdateControl::Obj().Update();
  ASSERT_TRUE(WaitForText("\nLibrary update finished.\r\n", 60000ms)) << FTerminal;
  EXPECT_EQ(ReadFile(FFlash / "pins.py"), ReadFile(library / "pins.py"));
  EXPECT_EQ(ReadFile(FFlash / "values.py"), ReadFile(library / "values.py"));
  EXPECT_EQ(ReadFile(FFlash / "boot.py"), bootBefore);
  EXPECT_EQ(fs::last_write_time(FFlash / "boot.py"), bootTime);
  EXPECT_EQ(fs::last_write_time(FFlash / "disk.py"), diskTime);
  EXPECT_EQ(trace.Matching("TUpdateControl.do_next_file - Filename: ").size(), 4u);
  // The board's answers are markers, which the terminal never shows.
  EXPECT_EQ(FTerminal.find("### NextLine", FSeen), std::string::npos);
}

TEST_F(SerialBoardTest, AClosedPseudoTerminalDuringAnUploadIsReportedAndAReconnectWorks) {
  TSerial::Obj().Close();
  FSim.Stop();
  fs::remove_all(FFlash);
  Connect("dex", 115200);
  foundation::TTraceCapture trace;
  FBus.Clear();
  std::string big;
  for (int i = 0; i < 300; ++i) big += "print('line " + std::to_string(i) + " of a long file')\n";
  TSerial::Obj().SaveToFile("big.py", big, true);
  Pump(300ms);
  ASSERT_GT(TSerial::Obj().Unit()->Pending(), 0u) << "the upload ended before the board went away";
  FSim.Stop(SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return FBus.Count("PortClosed") > 0; }, 5000ms));
  EXPECT_FALSE(TSerial::Obj().Connected());
  EXPECT_FALSE(trace.Matching("TSerialUnit.on_FSimpleThread_Execute - ").empty());

  Connect();
  EXPECT_EQ(FBus.Count("PortOpened"), 1) << ::testing::PrintToString(FBus.Codes());
  Mark();
  TSerial::Obj().RunCode("print(6 * 7)", true);
  ASSERT_TRUE(WaitForText("42\r\n")) << FTerminal;
}

// A save cut off anywhere (the board gone, or the port closed) leaves the old file, or at its end
// the new one: never a piece of it. A board that goes away mid-save says so.
TEST_F(SerialBoardTest, ASaveCutOffAnywhereLeavesTheOldFileWhole) {
  std::string text;
  for (int i = 0; text.size() < 18790; ++i) text += "print('line " + std::to_string(i) + " of the new main.py')\n";
  const std::string written = board::PreparedText(text);
  const std::string old = "print('old main')\n";
  struct TCase {
    const char* Description;
    std::chrono::milliseconds CutAt;
    bool KillBoard;  // else the port is closed
    bool SurelyCut;  // the save cannot have finished by then
  };
  const TCase cases[] = {
      {"board gone at the first piece", 300ms, true, true},
      {"board gone half-way", 900ms, true, true},
      {"board gone near the end", 1500ms, true, false},
      {"port closed at the first piece", 300ms, false, true},
      {"port closed half-way", 900ms, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Description);
    TSerial::Obj().Close();
    FSim.Stop();
    fs::remove_all(FFlash);
    fs::create_directories(FFlash);
    std::ofstream(FFlash / "main.py", std::ios::binary) << old;
    Connect("dex", 115200);
    if (HasFatalFailure()) return;
    FBus.Clear();
    TSerial::Obj().SaveToFile("main.py", text, true);
    Pump(c.CutAt);
    if (c.KillBoard) {
      FSim.Stop(SIGKILL);
      ASSERT_TRUE(WaitFor([&] { return FBus.Count("PortClosed") > 0; }, 5000ms));
    } else {
      TSerial::Obj().Close();
      // The board goes on with what it has received.
      Pump(1500ms);
    }
    const std::string stored = ReadFile(FFlash / "main.py");
    EXPECT_TRUE(stored == old || stored == written) << stored.size() << " bytes";
    if (c.SurelyCut) {
      EXPECT_EQ(stored, old);
    }
    if (c.KillBoard && stored == old) {
      EXPECT_TRUE(WaitFor([&] { return FBus.Count("SaveFailed") == 1; }, 2000ms)) << ::testing::PrintToString(FBus.Codes());
      EXPECT_EQ(FBus.Last("SaveFailed").A, "main.py");
    }
    FSim.Stop();
  }
}

// The board checks the file it was sent before it replaces the old one: a temporary file of the
// right length but other bytes is removed, the old file stays and the failure is reported.
TEST_F(SerialBoardTest, AFileThatFailsItsCheckIsNotPutInPlace) {
  std::ofstream(FFlash / "x.py", std::ios::binary) << "old\n";
  std::ofstream(FFlash / "x.py.new", std::ios::binary) << "print(2)\n";
  FBus.Clear();
  std::string program;
  for (const auto& line : board::SaveCommitProgram("x.py", "print(1)\n")) program += line + "\n";
  // The flash folder is read at start: the board is started again to see the files.
  TSerial::Obj().Close();
  FSim.Stop();
  Connect();
  TSerial::Obj().RunProgram(program, {});
  ASSERT_TRUE(WaitFor([&] { return FBus.Count("SaveFailed") == 1; })) << FTerminal;
  EXPECT_EQ(FBus.Last("SaveFailed").A, "x.py");
  EXPECT_EQ(ReadFile(FFlash / "x.py"), "old\n");
  EXPECT_FALSE(fs::exists(FFlash / "x.py.new"));
}

// A program that catches KeyboardInterrupt (a bare except) ignores every Ctrl-C. With a reset line
// the board is restarted and the program queued behind the Stop runs; without one the student is
// told, and the queued program is reported rather than lost.
TEST_F(SerialBoardTest, StopStopsAProgramThatIgnoresCtrlC) {
  struct TCase {
    const char* Description;
    bool ResetLine;
  };
  for (const auto& c : {TCase{"with a reset line", true}, TCase{"without one", false}}) {
    SCOPED_TRACE(c.Description);
    TSerial::Obj().Close();
    FSim.Stop();
    fs::remove_all(FFlash);
    FWithResetLine = c.ResetLine;
    Connect();
    if (HasFatalFailure()) return;
    TSerial::Obj().RunCode("import time\nwhile True:\n    try:\n        print('tick')\n        time.sleep(0.1)\n    except:\n        pass\n", true);
    ASSERT_TRUE(WaitForText("tick\r\ntick\r\n")) << FTerminal;
    FBus.Clear();
    Mark();
    const auto stop = std::chrono::steady_clock::now();
    TSerial::Obj().Stop();
    TSerial::Obj().RunCode("print(6 * 7)", true);
    ASSERT_TRUE(WaitFor([&] { return FBus.Count("StopIgnored") == 1; }, 5000ms)) << FTerminal.substr(FSeen);
    EXPECT_LT(std::chrono::steady_clock::now() - stop, 3000ms);
    if (c.ResetLine) {
      EXPECT_EQ(FBus.Last("StopIgnored").A, "restarted");
      EXPECT_TRUE(WaitForText("rst:0x1 (POWERON_RESET)", 3000ms)) << FTerminal.substr(FSeen);
      EXPECT_TRUE(WaitForText("42\r\n", 15000ms)) << FTerminal.substr(FSeen);
      EXPECT_EQ(FBus.Count("ProgramNotRun"), 0);
    } else {
      EXPECT_EQ(FBus.Last("StopIgnored").A, "");
      EXPECT_TRUE(WaitFor([&] { return FBus.Count("ProgramNotRun") == 1; }, 3000ms));
      Pump(500ms);
      EXPECT_EQ(FTerminal.find("42\r\n", FSeen), std::string::npos);
    }
  }
  FWithResetLine = false;
}

// A main.py that catches KeyboardInterrupt in its loop locks the board; "Stop main.py" restarts it,
// stops main.py as it starts and renames it, on a board behind a serial bridge and on one whose own
// USB vanishes at the reset.
TEST_F(SerialBoardTest, StopMainRescuesABoardThatLoopsInMainPy) {
  for (const char* usb : {"uart", "native"}) {
    SCOPED_TRACE(usb);
    TSerial::Obj().Close();
    FSim.Stop();
    fs::remove_all(FFlash);
    fs::create_directories(FFlash);
    std::ofstream(FFlash / "main.py", std::ios::binary)
        << "import time\nprint('main starts')\ntime.sleep(2)\nwhile True:\n    try:\n        time.sleep(0.1)\n"
           "    except KeyboardInterrupt:\n        pass\n";
    FUsb = usb;
    FWithResetLine = true;
    Launch();
    if (HasFatalFailure()) return;
    Pump(1500ms);
    FBus.Clear();
    TSerial::Obj().StopMain();
    ASSERT_TRUE(WaitFor([&] { return FBus.Count("MainStopped") == 1; }, 20000ms))
        << ::testing::PrintToString(FBus.Codes()) << FTerminal;
    EXPECT_EQ(FBus.Last("MainStopped").A, "off");
    EXPECT_TRUE(fs::exists(FFlash / "main.py.off"));
    EXPECT_FALSE(fs::exists(FFlash / "main.py"));
    EXPECT_EQ(FBus.Count("ProgramNotRun"), 0) << ::testing::PrintToString(FBus.Codes());
    if (std::string(usb) == "native") {
      EXPECT_EQ(FBus.Count("Reconnected"), 1);
    }
  }
  FUsb = DefaultUsb();
  FWithResetLine = false;
}

// A native-USB board vanishes at every reset and comes back at the same path: the link opens it
// again by itself, and the start lines the board's USB kept while nobody held it arrive.
TEST_F(SerialBoardTest, ANativeUsbBoardIsOpenedAgainAfterItsReset) {
  TSerial::Obj().Close();
  FSim.Stop();
  fs::remove_all(FFlash);
  FUsb = "native";
  Connect();
  FUsb = DefaultUsb();
  if (HasFatalFailure()) return;
  const std::string path = FSim.Path();
  FBus.Clear();
  TSerial::Obj().WriteLn("import machine; machine.reset()");
  ASSERT_TRUE(WaitFor([&] { return FBus.Count("PortClosed") == 1; }, 5000ms));
  ASSERT_TRUE(WaitFor([&] { return FBus.Count("Reconnected") == 1; }, 5000ms)) << ::testing::PrintToString(FBus.Codes());
  EXPECT_EQ(FBus.Last("Reconnected").A, path);
  EXPECT_TRUE(WaitFor([&] { return FBus.Count("Banner") == 1; }, 3000ms)) << "the kept start lines: " << FTerminal;
  Mark();
  TSerial::Obj().RunCode("print(6 * 7)", true);
  EXPECT_TRUE(WaitForText("42\r\n")) << FTerminal;
}

// Why a port did not open is reported with what the student can do about it.
TEST_F(SerialBoardTest, AFailedOpeningSaysWhy) {
  // Another program holds the device (and its lock).
  const pid_t holder = ::fork();
  if (holder == 0) {
    const std::string script = "import fcntl, os, time\nfd = os.open('" + FSim.Path() +
                               "', os.O_RDWR | os.O_NOCTTY)\nfcntl.flock(fd, fcntl.LOCK_EX)\ntime.sleep(30)\n";
    ::execlp("python3", "python3", "-c", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  TSerial::Obj().Close();
  Pump(1000ms);
  FBus.Clear();
  TSerial::Obj().Connect("/connect " + FSim.Path());
  EXPECT_FALSE(TSerial::Obj().Connected());
  ::kill(holder, SIGTERM);
  ::waitpid(holder, nullptr, 0);
  ASSERT_EQ(FBus.Count("OpenFailed"), 1);
  EXPECT_EQ(FBus.Last("OpenFailed").A, "busy");
  EXPECT_EQ(FBus.Last("OpenFailed").B, "python3 (" + std::to_string(holder) + ")");

  TSerial::Obj().Connect("/connect /dev/no-such-board");
  ASSERT_EQ(FBus.Count("OpenFailed"), 2);
  EXPECT_EQ(FBus.Last("OpenFailed").A, "missing");
  EXPECT_EQ(FBus.Last("OpenFailed").C, "/dev/no-such-board");
}

}  // namespace
