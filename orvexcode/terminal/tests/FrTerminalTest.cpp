// The terminal frame driven by keys, with a recording board link in place of the serial link.

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QLabel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QTest>
#include <cstring>

#include "QtTestApp.h"
#include "TerminalRecorder.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/terminal/FrTerminal.h"

using shell::TfrTerminal;
using shell::testing::DeliverPosted;
using shell::testing::TLoadURLRecorder;
using shell::testing::TRecordingLink;
using TCalls = std::vector<std::string>;

namespace {

class FrTerminalTest : public ::testing::Test, public foundation::TQtApplicationFirst {
 protected:
  void SetUp() override {
    FFrame = std::make_unique<TfrTerminal>(nullptr, FLink.Link());
    FFrame->resize(600, 300);
  }

  // Types AText into the input line and presses Enter with AModifiers.
  void Enter(const QString& AText, Qt::KeyboardModifiers AModifiers = Qt::NoModifier) {
    shell::testing::TypeText(FFrame->edMsg(), AText);
    QTest::keyClick(FFrame->edMsg(), Qt::Key_Return, AModifiers);
  }
  std::string Input() const { return FFrame->edMsg()->text().toStdString(); }
  void Bus(const std::string& AMessage) {
    core::TCore::Obj().View().AsyncBroadcast(AMessage);
    DeliverPosted();
  }
  // Output the frame takes at once, without waiting for the loop.
  void Output(const std::string& AText) {
    FLink.Output.push_back(AText);
    FFrame->Pump();
  }

  TRecordingLink FLink;
  TLoadURLRecorder FURLs;
  std::unique_ptr<TfrTerminal> FFrame;
};

TEST_F(FrTerminalTest, EnterSendsTheLineKeepsItInTheHistoryAndClearsTheInput) {
  Enter("print(1)");
  EXPECT_EQ(FLink.Calls, (TCalls{"WriteLn:print(1)"}));
  EXPECT_EQ(Input(), "");
  QTest::keyClick(FFrame->edMsg(), Qt::Key_Up);
  EXPECT_EQ(Input(), "print(1)");

  FFrame->edMsg()->clear();
  Enter("PRINT(1)");
  EXPECT_EQ(FFrame->History().Entries(), (std::vector<std::string>{"PRINT(1)"}));
  // Down past the last entry keeps showing it.
  QTest::keyClick(FFrame->edMsg(), Qt::Key_Down);
  EXPECT_EQ(Input(), "PRINT(1)");
}

TEST_F(FrTerminalTest, ShiftEnterAsksThePromptToCompleteWithoutEndingTheLine) {
  Enter("imp", Qt::ShiftModifier);
  EXPECT_EQ(FLink.Calls, (TCalls{"Write:imp\t"}));
  EXPECT_EQ(Input(), "");
  EXPECT_TRUE(FFrame->History().Entries().empty());

  // Only the key pressed last counts: Shift used for a capital letter does not make Enter complete.
  FLink.Calls.clear();
  QTest::keyClick(FFrame->edMsg(), 'P', Qt::ShiftModifier);
  Enter("rint(2)");
  EXPECT_EQ(FLink.Calls, (TCalls{"WriteLn:Print(2)"}));
  // Ctrl+Shift+Enter is no completion either.
  FLink.Calls.clear();
  Enter("x", Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(FLink.Calls, (TCalls{"WriteLn:x"}));
}

// Keeps the "Input" messages the frame sends.
class TInputRecorder : public foundation::TBusObserver {
 public:
  TInputRecorder() { core::TCore::Obj().View().Add(this); }
  ~TInputRecorder() override { core::TCore::Obj().View().Remove(this); }
  void rp_Input(foundation::TJsonData& AMessage) { Lines.push_back(AMessage.GetValues("Text")); }
  static const foundation::THandlerTable& HandlerTable() {
    static const auto table = foundation::THandlerTable::Of<TInputRecorder>(nullptr, {{"rp_Input", &TInputRecorder::rp_Input}});
    return table;
  }
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }
  std::vector<std::string> Lines;
};

TEST_F(FrTerminalTest, ALineEnteredWithoutABoardGoesToTheCommandsThatConnectFirst) {
  TInputRecorder inputs;
  FLink.IsConnected = false;
  Enter("print(1)");
  DeliverPosted();
  EXPECT_TRUE(FLink.Calls.empty()) << "nothing is written to a board that is not there";
  EXPECT_EQ(inputs.Lines, (std::vector<std::string>{"print(1)"}));
  EXPECT_EQ(Input(), "");
  EXPECT_EQ(FFrame->History().Entries(), (std::vector<std::string>{"print(1)"}));
  // With no board in sight the commands hand the line back.
  Bus(R"j({"Code":"TerminalInput","Text":"print(1)"})j");
  EXPECT_EQ(Input(), "print(1)");
}

TEST_F(FrTerminalTest, TheIndicatorSaysWhetherABoardIsConnected) {
  FLink.IsConnected = false;
  TfrTerminal frame(nullptr, FLink.Link());
  const std::string none = "보드 없음";
  EXPECT_EQ(frame.lbBoard()->text().toStdString(), none) << "as the link stands when the frame is made";
  FLink.IsConnected = true;
  Bus(R"j({"Code":"PortOpened"})j");
  const std::string connected = frame.lbBoard()->text().toStdString();
  EXPECT_NE(connected.find(core::BoardType()), std::string::npos) << connected;
  EXPECT_TRUE(frame.lbBoard()->property("connected").toBool());
  FLink.IsConnected = false;
  Bus(R"j({"Code":"PortClosed"})j");
  EXPECT_EQ(frame.lbBoard()->text().toStdString(), none);
  EXPECT_FALSE(frame.lbBoard()->property("connected").toBool());
}

TEST_F(FrTerminalTest, KeysTypedIntoTheViewGoToTheInputLine) {
  FFrame->show();
  FFrame->Memo()->setFocus();
  QTest::keyClicks(FFrame->Memo(), "ab");
  EXPECT_EQ(Input(), "ab");
  EXPECT_EQ(FFrame->Text(), "") << "the view stays read-only";
  QTest::keyClick(FFrame->Memo(), 'c');
  EXPECT_EQ(Input(), "abc");
}

TEST_F(FrTerminalTest, BackspaceErasesOnTheBoardOnlyWhenTheInputLineIsEmpty) {
  QTest::keyClick(FFrame->edMsg(), Qt::Key_Backspace);
  EXPECT_EQ(FLink.Calls, (TCalls{"Write:\b"}));

  // Erasing the input line's last character erases nothing on the board: the line was not empty
  // when Backspace went down.
  for (const char* text : {"ab", "a"}) {
    FLink.Calls.clear();
    FFrame->edMsg()->setText(text);
    QTest::keyClick(FFrame->edMsg(), Qt::Key_Backspace);
    EXPECT_EQ(Input().size(), std::strlen(text) - 1) << text;
    EXPECT_TRUE(FLink.Calls.empty()) << text;
  }

  // A held key repeats its press and release; it counts once, when it is let go.
  FLink.Calls.clear();
  FFrame->edMsg()->clear();
  const auto send = [&](QEvent::Type AType, bool AIsAutoRepeat) {
    QKeyEvent event(AType, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), AIsAutoRepeat);
    QApplication::sendEvent(FFrame->edMsg(), &event);
  };
  send(QEvent::KeyPress, false);
  send(QEvent::KeyRelease, true);
  send(QEvent::KeyPress, true);
  send(QEvent::KeyRelease, false);
  EXPECT_EQ(FLink.Calls, (TCalls{"Write:\b"}));
  // Held down to empty a line that had text, it erases nothing on the board.
  FLink.Calls.clear();
  FFrame->edMsg()->setText("ab");
  send(QEvent::KeyPress, false);
  send(QEvent::KeyRelease, true);
  send(QEvent::KeyPress, true);
  send(QEvent::KeyRelease, true);
  send(QEvent::KeyPress, true);
  send(QEvent::KeyRelease, false);
  EXPECT_EQ(Input(), "");
  EXPECT_TRUE(FLink.Calls.empty());
}

TEST_F(FrTerminalTest, CtrlLListsTheBoardsFilesWhateverTheInputLineHolds) {
  struct TCase {
    const char* Description;
    Qt::KeyboardModifiers Modifiers;
    TCalls Calls;
  };
  const TCase cases[] = {
      {"Ctrl+L lists", Qt::ControlModifier, {"WriteLn:/list"}},
      {"Ctrl+L from the keypad's side lists", Qt::ControlModifier | Qt::KeypadModifier, {"WriteLn:/list"}},
      {"Ctrl+Shift+L does nothing", Qt::ControlModifier | Qt::ShiftModifier, {}},
      {"Alt+L does nothing", Qt::AltModifier, {}},
  };
  for (const TCase& row : cases) {
    FLink.Calls.clear();
    FFrame->edMsg()->setText("print(3)");
    QTest::keyClick(FFrame->edMsg(), Qt::Key_L, row.Modifiers);
    EXPECT_EQ(FLink.Calls, row.Calls) << row.Description;
  }
  // Ctrl+L types nothing into the input line.
  FFrame->edMsg()->setText("print(3)");
  QTest::keyClick(FFrame->edMsg(), Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(Input(), "print(3)");
  // The list is the serial link's own command: it goes without a board too.
  FLink.IsConnected = false;
  FLink.Calls.clear();
  QTest::keyClick(FFrame->edMsg(), Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(FLink.Calls, (TCalls{"WriteLn:/list"}));
}

TEST_F(FrTerminalTest, AddressesAndGoLoadPages) {
  FLink.IsConnected = false;
  Enter("/go lesson2");
  EXPECT_EQ(Input(), "");
  FFrame->edMsg()->clear();
  Enter("www.example.com");
  EXPECT_EQ(Input(), "www.example.com");
  DeliverPosted();
  EXPECT_EQ(FURLs.URLs, (std::vector<std::string>{"lesson2", "www.example.com"}));
  EXPECT_EQ(FFrame->History().Entries(), (std::vector<std::string>{"/go lesson2"}));
  EXPECT_TRUE(FLink.Calls.empty());
}

TEST_F(FrTerminalTest, ConnectAndComlistWorkWithoutABoard) {
  FLink.IsConnected = false;
  Enter("/connect /dev/ttyUSB9");
  EXPECT_EQ(FLink.Calls, (TCalls{"Connect:/connect /dev/ttyUSB9"}));
  EXPECT_EQ(Input(), "");

  Enter("/comlist");
  EXPECT_EQ(FFrame->Text(), "## Serial port list\r\n\r\n");
  // The list starts on a line of its own after a prompt.
  FFrame->Clear();
  Output(">>> ");
  FLink.Ports = {"/dev/ttyACM0", "/dev/ttyUSB0"};
  Enter("/comlist");
  EXPECT_EQ(FFrame->Text(), ">>> \r\n## Serial port list\r\n/dev/ttyACM0\r\n/dev/ttyUSB0\r\n\r\n");
  EXPECT_EQ(FFrame->History().Entries(), (std::vector<std::string>{"/connect /dev/ttyUSB9", "/comlist"}));
}

TEST_F(FrTerminalTest, OutputContinuesTheLastLineAndTheViewKeepsItsLast1024Lines) {
  Output("abc");
  Output("def\r\n>>> ");
  Output("print('안녕')\r\n안녕\r\n");
  EXPECT_EQ(FFrame->Text(), "abcdef\r\n>>> print('안녕')\r\n안녕\r\n");
  int line = 0, index = 0;
  FFrame->Memo()->getCursorPosition(&line, &index);
  EXPECT_EQ(line, FFrame->Memo()->lines() - 1);

  FFrame->Clear();
  std::string lines;
  for (int i = 1; i <= 2000; ++i) lines += "line " + std::to_string(i) + "\r\n";
  Output(lines.substr(0, lines.size() / 2));
  Output(lines.substr(lines.size() / 2));
  EXPECT_EQ(FFrame->Memo()->lines(), 1025);
  EXPECT_EQ(FFrame->Memo()->text(0).toStdString(), "line 977\r\n");
  EXPECT_EQ(FFrame->Memo()->text(1023).toStdString(), "line 2000\r\n");
  FFrame->Memo()->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 1024);

  // More lines than the view keeps at once, after a prompt without a line end: only the last 1024
  // lines stay, the prompt not among them.
  FFrame->Clear();
  Output(">>> ");
  Output(lines);
  EXPECT_EQ(FFrame->Memo()->lines(), 1025);
  EXPECT_EQ(FFrame->Memo()->text(0).toStdString(), "line 977\r\n");
  EXPECT_EQ(FFrame->Memo()->text(1023).toStdString(), "line 2000\r\n");
}

TEST_F(FrTerminalTest, BusMessagesClearFillAndCommandTheTerminal) {
  Output("done\r\n>>> ");
  Bus(R"j({"Code":"PortClosed"})j");
  // Without a language file the texts are the Korean defaults.
  const std::string gone = "OrvexBoard 연결이 끊어졌어요. USB 케이블을 확인하고 \"보드 연결하기\"를 누르세요.";
  EXPECT_EQ(FFrame->Text(), "done\r\n>>> \r\n\r\n" + gone + "\r\n");

  // The board back: the view starts anew with a line that says so; a later opening has none.
  Bus(R"j({"Code":"PortOpened"})j");
  EXPECT_EQ(FFrame->Text(), std::string("OrvexBoard가 다시 연결되었어요.\r\n"));
  Bus(R"j({"Code":"PortOpened"})j");
  EXPECT_EQ(FFrame->Text(), "");
  Output("x\r\n");
  Bus(R"j({"Code":"TerminalCelar"})j");
  EXPECT_EQ(FFrame->Text(), "");

  Bus(R"j({"Code":"TerminalInput","Text":"print('입력')"})j");
  EXPECT_EQ(Input(), "print('입력')");
  Bus(R"j({"Code":"Run","Filename":"main.py"})j");
  Bus(R"j({"Code":"View","Filename":"lib"})j");
  EXPECT_EQ(FLink.Calls, (TCalls{"WriteLn:/run main.py", "Stop", "WriteLn:/view lib"}));
}

// Output is pushed: what waits shows on the loop's next turn, and output that keeps coming is taken
// at most five times a second, however often the link says it is waiting.
TEST_F(FrTerminalTest, WaitingOutputShowsAtOnceAndAFloodAtMostFiveTimesASecond) {
  FLink.Push("tick\r\n");
  EXPECT_EQ(FFrame->Text(), "") << "taken on the loop's next turn, with whatever else arrives in this one";
  QTest::qWait(20);
  EXPECT_EQ(FFrame->Text(), "tick\r\n");

  const int takesBefore = FLink.Takes;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 1000) {
    FLink.Push("x\r\n");
    QTest::qWait(2);
  }
  const int takes = FLink.Takes - takesBefore;
  EXPECT_LE(takes, 6) << "one take every 200 ms at most";
  EXPECT_GE(takes, 2) << "a flood keeps being shown";
}

TEST_F(FrTerminalTest, TheInputLabelIsTranslatable) {
  EXPECT_EQ(FFrame->lbInput()->text().toStdString(), "입력");
  foundation::ApplyLanguageEntries(FFrame.get(), {"lbInput.Caption=Input"});
  EXPECT_EQ(FFrame->lbInput()->text().toStdString(), "Input");
  EXPECT_EQ(FFrame->ClassName(), "TfrTerminal");
}

}  // namespace
