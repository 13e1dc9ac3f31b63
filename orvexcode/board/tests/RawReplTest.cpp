#include "orvexcode/board/RawRepl.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "TraceCapture.h"

using board::TRawRepl;
using namespace std::chrono_literals;

namespace {

const std::string kRawPrompt = std::string("\r\n") + TRawRepl::kHeader + ">";
const std::string kFriendly =
    "\r\nMicroPython v1.27.0 on 2025-12-10; ESP32 module with ESP32\r\nType \"help()\" for more information.\r\n>>> ";

// A board that answers the host's bytes at once, in the thread that writes them, the way a board
// with raw-paste does; each test changes the answers it needs. The bytes it prints go through
// Input, and what Input leaves is what the terminal would show.
class TScriptedBoard {
 public:
  explicit TScriptedBoard(TRawRepl& ARepl) : FRepl(ARepl) {}

  // Called with every write of the host.
  void Take(const std::string& ABytes) {
    Writes.push_back(ABytes);
    if (ABytes == "\x01") return Print(OnCtrlA);
    if (ABytes == "\x01\x05" "A\x01") return Print(OnCtrlA + OnPasteRequest);
    if (ABytes == "\x03\x01\x05" "A\x01") return Print("\r\n>>> " + OnCtrlA + OnPasteRequest);
    if (ABytes == "\x05" "A\x01") return Print(OnPasteRequest);
    if (ABytes == "\x02") return Print(OnCtrlB);
    if (ABytes == "\x03") return Print(OnCtrlC);
    if (ABytes == "\x04") return Print(OnEnd);
    for (const char c : ABytes) {
      Program += c;
      if (Program.size() > Granted) Overrun = true;
      if (OnProgramByte) OnProgramByte(Program.size());
      if (Reading && Program.size() % Window == 0) {
        Granted += Window;
        Print("\x01");
      }
    }
  }
  // The board prints ABytes, one byte per piece when ByteByByte is set.
  void Print(const std::string& ABytes) {
    if (ABytes.empty()) return;
    for (size_t at = 0; at < ABytes.size(); at += ByteByByte ? 1 : ABytes.size()) {
      std::string piece = ABytes.substr(at, ByteByByte ? 1 : std::string::npos);
      FRepl.Input(piece);
      Shown += piece;
    }
  }
  TRawRepl::TWrite Writer() {
    return [this](const std::string& ABytes) { Take(ABytes); };
  }

  size_t Window = 16;
  size_t Granted = 32;  // the window announced, and one more granted with it
  std::string OnCtrlA = kRawPrompt;
  std::string OnPasteRequest = std::string("R\x01\x10\x00\x01", 5);
  std::string OnEnd = std::string("\x04") + "hi\r\n" + "\x04\x04>";
  std::string OnCtrlB = kFriendly;
  std::string OnCtrlC = std::string("\x04") + "\x04KeyboardInterrupt: \r\n\x04>";
  std::function<void(size_t AReceived)> OnProgramByte;
  bool ByteByByte = false;
  bool Reading = true;  // a board that has ended the paste early grants nothing more

  std::vector<std::string> Writes;
  std::string Program;
  bool Overrun = false;
  std::string Shown;

 private:
  TRawRepl& FRepl;
};

// A program longer than several windows.
std::string LongProgram() {
  std::string program;
  for (int i = 0; i < 20; ++i) program += "print('줄 " + std::to_string(i) + "')\n";
  return program;
}

class RawReplTest : public ::testing::TestWithParam<bool> {
 protected:
  RawReplTest() { FBoard.ByteByByte = GetParam(); }
  TRawRepl FRepl{200ms};
  TScriptedBoard FBoard{FRepl};
};

INSTANTIATE_TEST_SUITE_P(Delivery, RawReplTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& AInfo) { return AInfo.param ? "ByteByByte" : "Whole"; });

TEST_P(RawReplTest, APasteKeepsWithinTheWindowAndShowsOnlyTheProgramsOutput) {
  foundation::TTraceCapture trace;
  const std::string program = LongProgram();
  ASSERT_EQ(FRepl.Paste(program, FBoard.Writer()), TRawRepl::TPasteResult::Sent);
  EXPECT_EQ(FBoard.Program, program);
  EXPECT_FALSE(FBoard.Overrun) << "the host sent beyond the window the board granted";
  EXPECT_EQ(FBoard.Writes.front(), "\x01");
  EXPECT_EQ(FBoard.Writes.back(), "\x04");
  EXPECT_EQ(FRepl.Window(), 16);
  // The line end that answers Ctrl-A stays, as the line end of a typed line would.
  EXPECT_EQ(FBoard.Shown, "\r\nhi\r\n");
  EXPECT_EQ(FRepl.State(), TRawRepl::TState::Idle);

  // Back to the friendly prompt: the banner and help line go, the prompt stays.
  std::string first;
  EXPECT_EQ(FRepl.Gate(false, false, first), TRawRepl::TGate::Wait);
  ASSERT_EQ(first, "\x02");
  FBoard.Take(first);
  EXPECT_EQ(FBoard.Shown, "\r\nhi\r\n>>> ");
  EXPECT_EQ(FRepl.State(), TRawRepl::TState::Friendly);

  // The choice is made once: a second program enters the raw REPL again, with the request right
  // behind the Ctrl-A as the board is known to take it, and is not traced again.
  FBoard.Writes.clear();
  FBoard.Program.clear();
  FBoard.Granted = 32;
  ASSERT_EQ(FRepl.Paste("print(1)\n", FBoard.Writer()), TRawRepl::TPasteResult::Sent);
  EXPECT_EQ(FBoard.Writes, (std::vector<std::string>{"\x01\x05" "A\x01", "print(1)\n", "\x04"}));
  EXPECT_EQ(FBoard.Shown, "\r\nhi\r\n>>> \r\nhi\r\n");

  // Idle at the friendly prompt, the board gets the stop in the same write; its fresh prompt shows.
  std::string leave;
  ASSERT_EQ(FRepl.Gate(false, false, leave), TRawRepl::TGate::Wait);
  FBoard.Take(leave);
  EXPECT_TRUE(FRepl.MayStopAndPaste());
  FBoard.Writes.clear();
  FBoard.Shown.clear();
  FBoard.Program.clear();
  FBoard.Granted = 32;
  ASSERT_EQ(FRepl.Paste("print(2)\n", FBoard.Writer(), true), TRawRepl::TPasteResult::Sent);
  EXPECT_EQ(FBoard.Writes, (std::vector<std::string>{"\x03\x01\x05" "A\x01", "print(2)\n", "\x04"}));
  EXPECT_EQ(FBoard.Shown, "\r\n>>> \r\nhi\r\n");
  EXPECT_FALSE(FRepl.MayStopAndPaste()) << "a program runs";
  EXPECT_EQ(FRepl.Mode(), TRawRepl::TMode::RawPaste);
  EXPECT_EQ(trace.Matching("TRawRepl.Paste - the board takes raw-paste with a window of 16 bytes").size(), 1u);
}

TEST_P(RawReplTest, AProgramFollowingAnotherStaysInTheRawRepl) {
  ASSERT_EQ(FRepl.Paste("a = 1\n", FBoard.Writer()), TRawRepl::TPasteResult::Sent);
  FBoard.Writes.clear();
  FBoard.Granted = 32;
  FBoard.Program.clear();
  ASSERT_EQ(FRepl.Paste("b = 2\n", FBoard.Writer()), TRawRepl::TPasteResult::Sent);
  EXPECT_EQ(FBoard.Writes, (std::vector<std::string>{"\x05" "A\x01", "b = 2\n", "\x04"}));
}

struct TRefusalCase {
  const char* Description;
  std::string Answer;
};

// A board that refuses, or answers the request as a board without raw-paste does (its Ctrl-A
// starts the raw REPL afresh), is sent back to its friendly prompt and typed the programs from
// then on.
TEST_P(RawReplTest, ARefusingBoardIsSentBackAndTypedTheProgramsFromThenOn) {
  const TRefusalCase cases[] = {
      {"raw-paste refused", std::string("R\x00", 2)},
      {"raw-paste unknown", kRawPrompt},
      {"an empty window", std::string("R\x01\x00\x00\x01", 5)},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Description);
    foundation::TTraceCapture trace;
    TRawRepl repl(200ms);
    TScriptedBoard board(repl);
    board.ByteByByte = GetParam();
    board.OnPasteRequest = row.Answer;
    EXPECT_EQ(repl.Paste("print(1)\n", board.Writer()), TRawRepl::TPasteResult::Fallback);
    EXPECT_EQ(board.Writes, (std::vector<std::string>{"\x01", "\x05" "A\x01", "\x02"}));
    EXPECT_EQ(board.Shown, "\r\n>>> ");
    EXPECT_EQ(repl.State(), TRawRepl::TState::Friendly);
    EXPECT_EQ(repl.Mode(), TRawRepl::TMode::Prompt);
    EXPECT_EQ(trace.Matching("TRawRepl.Paste - the board refused raw-paste").size(), 1u);
    board.Writes.clear();
    EXPECT_EQ(repl.Paste("print(2)\n", board.Writer()), TRawRepl::TPasteResult::Fallback);
    EXPECT_TRUE(board.Writes.empty());
  }
}

// A board idling at its prompt that ignores Ctrl-A knows no raw REPL: it is typed the programs.
TEST_P(RawReplTest, ABoardAtItsPromptThatDoesNotAnswerIsTypedThePrograms) {
  foundation::TTraceCapture trace;
  FBoard.OnCtrlA = "";
  FBoard.Print("\r\n>>> ");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(FRepl.Paste("print(1)\n", FBoard.Writer()), TRawRepl::TPasteResult::Fallback);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_EQ(FBoard.Writes, (std::vector<std::string>{"\x01"}));
  EXPECT_EQ(FRepl.Mode(), TRawRepl::TMode::Prompt);
  EXPECT_EQ(trace.Matching("TRawRepl.Paste - the board did not answer Ctrl-A").size(), 1u);
  // Later text passes untouched.
  std::string text = "\x04 stays\r\n>>> ";
  FRepl.Input(text);
  EXPECT_EQ(text, "\x04 stays\r\n>>> ");
}

// A busy board leaves Ctrl-A in its input and answers it once the program ends: the program is
// reported as not run, the board is sent a Ctrl-C, and the late raw REPL (its header, the raw-paste
// answer and the interrupted paste's framing) never reaches the terminal; once the board is quiet
// it is sent back to its friendly prompt, and it may still take raw-paste afterwards.
TEST_P(RawReplTest, ALateAnswerToCtrlAIsTakenOutAndTheBoardBroughtBack) {
  FBoard.OnCtrlA = "";
  FBoard.OnCtrlC = "";
  FBoard.Print("tick\r\n");
  EXPECT_EQ(FRepl.Paste("print(1)\n", FBoard.Writer()), TRawRepl::TPasteResult::NoAnswer);
  EXPECT_EQ(FBoard.Writes, (std::vector<std::string>{"\x01", "\x03"}));
  EXPECT_EQ(FRepl.Mode(), TRawRepl::TMode::Unknown);
  EXPECT_EQ(FRepl.State(), TRawRepl::TState::Late);
  FBoard.Shown.clear();
  FBoard.Print("tock\r\n" + kRawPrompt + std::string("R\x01\x10\x00\x01", 5) + "\x04\x04KeyboardInterrupt: \r\n\x04>");
  EXPECT_EQ(FBoard.Shown, "tock\r\n\r\n");
  std::string write;
  EXPECT_FALSE(FRepl.Settle(write)) << "the board is not quiet yet";
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(FRepl.Settle(write));
  EXPECT_EQ(write, "\x03\x02");
  FBoard.Shown.clear();
  FBoard.Print(kFriendly);
  EXPECT_EQ(FBoard.Shown, ">>> ");
  EXPECT_EQ(FRepl.State(), TRawRepl::TState::Friendly);
  FBoard.OnCtrlA = kRawPrompt;
  FBoard.Writes.clear();
  EXPECT_EQ(FRepl.Paste("print(1)\n", FBoard.Writer()), TRawRepl::TPasteResult::Sent);
}

// A board that stops reading early (a syntax error) sends its end first; the host ends at once and
// the error, with the program's own line number, reaches the terminal.
TEST_P(RawReplTest, AnEarlyEndFromTheBoardEndsThePaste) {
  const std::string error = "Traceback (most recent call last):\r\n  File \"<stdin>\", line 7\r\nSyntaxError: invalid syntax\r\n";
  FBoard.OnProgramByte = [&](size_t AReceived) {
    if (AReceived != 40) return;
    FBoard.Reading = false;
    FBoard.Print("\x04");
  };
  FBoard.OnEnd = "\x04" + error + "\x04>";
  EXPECT_EQ(FRepl.Paste(LongProgram(), FBoard.Writer()), TRawRepl::TPasteResult::Sent);
  EXPECT_EQ(FBoard.Writes.back(), "\x04");
  // The host finishes the piece it was writing when the board ended (bytes 33 to 64), and no more.
  EXPECT_EQ(FBoard.Program.size(), 64u);
  EXPECT_EQ(FBoard.Shown, "\r\n" + error);
  EXPECT_EQ(FRepl.State(), TRawRepl::TState::Idle);
}

TEST_P(RawReplTest, AbortEndsAPasteWithCtrlC) {
  FBoard.OnProgramByte = [&](size_t AReceived) {
    if (AReceived == 20) FRepl.Abort();
  };
  EXPECT_EQ(FRepl.Paste(LongProgram(), FBoard.Writer()), TRawRepl::TPasteResult::Aborted);
  EXPECT_EQ(FBoard.Writes.back(), "\x03");
  EXPECT_LT(FBoard.Program.size(), 64u);
  EXPECT_EQ(FBoard.Shown, "\r\nKeyboardInterrupt: \r\n");
  EXPECT_EQ(FRepl.State(), TRawRepl::TState::Idle);
  // Nothing runs any more: a Stop's Ctrl-C is dropped.
  std::string first;
  EXPECT_EQ(FRepl.Gate(true, false, first), TRawRepl::TGate::Drop);
  EXPECT_TRUE(first.empty());
}

// While a pasted program runs, typed lines go to it and Ctrl-C stops it; after a Ctrl-C, and for
// lines meant for the prompt, the rest waits for the friendly prompt.
TEST_P(RawReplTest, WhatGoesToARunningProgram) {
  FBoard.OnEnd = "\x04" "running\r\n";
  ASSERT_EQ(FRepl.Paste("while True: pass\n", FBoard.Writer()), TRawRepl::TPasteResult::Sent);
  ASSERT_EQ(FRepl.State(), TRawRepl::TState::Output);
  std::string first;
  EXPECT_EQ(FRepl.Gate(false, false, first), TRawRepl::TGate::Send) << "a line for input()";
  EXPECT_EQ(FRepl.Gate(false, true, first), TRawRepl::TGate::Wait) << "a line for the prompt";
  EXPECT_EQ(FRepl.Gate(true, false, first), TRawRepl::TGate::Send) << "the Stop's Ctrl-C";
  EXPECT_EQ(FRepl.Gate(false, false, first), TRawRepl::TGate::Wait) << "a line after the Ctrl-C";
  EXPECT_TRUE(first.empty());
  // The program has ended with its output: Ctrl-B goes while the error text still comes, once, and
  // the error text still reaches the terminal.
  FBoard.Print("\x04Traceback (most recent call last):\r\n");
  EXPECT_EQ(FRepl.Gate(true, false, first), TRawRepl::TGate::Drop) << "a Ctrl-C once nothing runs";
  EXPECT_EQ(FRepl.Gate(false, false, first), TRawRepl::TGate::Wait);
  EXPECT_EQ(first, "\x02");
  first.clear();
  EXPECT_EQ(FRepl.Gate(false, false, first), TRawRepl::TGate::Wait);
  EXPECT_TRUE(first.empty());
  FBoard.Print("KeyboardInterrupt: \r\n\x04>" + kFriendly);
  EXPECT_EQ(FBoard.Shown, "\r\nrunning\r\nTraceback (most recent call last):\r\nKeyboardInterrupt: \r\n>>> ");
  EXPECT_EQ(FRepl.Gate(false, false, first), TRawRepl::TGate::Send);
}

// A board restarted while its raw REPL runs a program greets with its banner at the friendly
// prompt; the banner passes, for the output parser to recognise the restart.
TEST_P(RawReplTest, ARestartInTheRawReplIsNoticedByTheBanner) {
  FBoard.OnEnd = "\x04" "before\r\n";
  ASSERT_EQ(FRepl.Paste("import machine\nmachine.reset()\n", FBoard.Writer()), TRawRepl::TPasteResult::Sent);
  FBoard.Print("ets Jun  8 2016\r\nMicroPython v1.27.0 on 2025-12-10; ESP32 module with ESP32\r\n### System.Started\r\n");
  EXPECT_EQ(FRepl.State(), TRawRepl::TState::Friendly);
  EXPECT_EQ(FBoard.Shown,
            "\r\nbefore\r\nets Jun  8 2016\r\nMicroPython v1.27.0 on 2025-12-10; ESP32 module with ESP32\r\n### System.Started\r\n");
  std::string first;
  EXPECT_EQ(FRepl.Gate(false, true, first), TRawRepl::TGate::Send);
}

// What a stopped program printed before the raw REPL's header still reaches the terminal.
TEST_P(RawReplTest, TextBeforeTheHeaderIsShown) {
  FBoard.OnCtrlA = "KeyboardInterrupt: \r\n>>> " + kRawPrompt;
  ASSERT_EQ(FRepl.Paste("x = 1\n", FBoard.Writer()), TRawRepl::TPasteResult::Sent);
  EXPECT_EQ(FBoard.Shown, "KeyboardInterrupt: \r\n>>> \r\nhi\r\n");
}

}  // namespace
