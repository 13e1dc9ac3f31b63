/*
 * Drives the chat frame TfrChat through its handlers and widgets, then reads back what its logs,
 * labels and editor show. It covers which log a chat line reaches by the sender's level, red
 * system lines filtered by peer, the scroll lock, the font-size cycle kept in the options file,
 * and the colour picker's choice. In every test the student's log begins with the frame's opening
 * line, so expected texts start with it. The fixture deletes the options file before and after
 * each test, so a saved size never carries into another test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <filesystem>

#include <QtTestApp.h>

#include <velotap/app/Core.h>
#include <velotap/app/FrChat.h>
#include <velotap/app/Option.h>
#include <velotap/app/SelectColorDialog.h>
#include <velotap/text/TextClient.h>

namespace velotap {
namespace {

using foundation::TJsonData;

// TQtApplicationFirst is listed before ::testing::Test, so by base construction order it is built
// first.
struct ChatFrame : foundation::TQtApplicationFirst, ::testing::Test {
  void SetUp() override { std::filesystem::remove(TOption::Obj().IniFileName()); }
  void TearDown() override { std::filesystem::remove(TOption::Obj().IniFileName()); }
  // Flattens the log to plain text with lines joined by newlines, so whole logs compare as one
  // string.
  static std::string Text(QTextEdit* ALog) { return ALog->toPlainText().toStdString(); }
};

TEST_F(ChatFrame, ChatLinesGoToTheLogOfTheirLevel) {
  const struct {
    const char* Description;
    bool HasLevel;
    int Level;
    bool Visible;
  } cases[] = {
      {"no level: the student's log", false, 0, true},
      {"level 0: the student's log", true, 0, true},
      {"level 1: the teachers' log only", true, 1, false},
  };
  // Each case gets a fresh frame, so a line from one case never shows in another's log.
  for (const auto& c : cases) {
    TfrChat chat;
    TJsonData message;
    message.SetValues("user_id", "kim");
    message.SetValues("time", "10:42");
    // Quotes and a backslash must come out as written, with no escaping added.
    message.SetValues("msg", "안녕 \"a\\b\"");
    // 0x00FFFFFF is white, which the shown line must not keep.
    message.SetIntegers("color", 0x00FFFFFF);
    // The first case leaves user_level out entirely rather than sending 0.
    if (c.HasLevel) message.SetIntegers("user_level", c.Level);
    chat.rp_Chat(message);
    const std::string line = "kim (10:42): 안녕 \"a\\b\"";
    // A level-1 line leaves the student's log with only its opening line and no trailing newline.
    EXPECT_EQ(Text(chat.moChatAll), c.Visible ? "상담을 시작합니다.\n" + line : "상담을 시작합니다.") << c.Description;
    EXPECT_EQ(Text(chat.moChatAdmin), c.Visible ? "" : line) << c.Description;
    if (c.Visible) {
      // White on the white log would vanish: it is shown in black.
      QTextCursor cursor(chat.moChatAll->document()->lastBlock());
      // The format at the end of the block is that of its last character, the chat text's colour.
      cursor.movePosition(QTextCursor::EndOfBlock);
      EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::black)) << c.Description;
    }
  }
}

TEST_F(ChatFrame, SystemLinesAreRedAndFilteredByTheirPeer) {
  TfrChat chat;
  // Only a user-out for id 12, the peer, is told; the one for 13 is dropped.
  chat.PeerID = 12;
  TJsonData out;
  out.SetIntegers("id", 13);
  chat.rp_UserOut(out);
  EXPECT_EQ(Text(chat.moChatAll), "상담을 시작합니다.") << "another user leaving is not told";
  out.SetIntegers("id", 12);
  chat.rp_UserOut(out);
  TJsonData notice;
  notice.SetValues("msg", "곧 점검");
  chat.rp_Notice(notice);
  EXPECT_EQ(Text(chat.moChatAll), "상담을 시작합니다.\n상대방의 접속이 끊어졌습니다.\n알림: 곧 점검");
  // The user log holds the same system lines as the student's log.
  EXPECT_EQ(Text(chat.moChatUser), Text(chat.moChatAll));
  QTextCursor cursor(chat.moChatAll->document()->lastBlock());
  cursor.movePosition(QTextCursor::EndOfBlock);
  EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::red));
  // Clearing removes the opening line too, leaving an empty log.
  chat.miClearClick();
  EXPECT_EQ(Text(chat.moChatAll), "");
}

TEST_F(ChatFrame, TheLockKeepsTheLogWhereTheStudentReadsUntilItIsOpened) {
  TfrChat chat;
  // A small window makes 60 lines overflow, which the ASSERT_GT on the maximum confirms.
  chat.resize(320, 300);
  chat.show();
  for (int i = 0; i < 60; ++i) chat.AddSystemLine(QString("line %1").arg(i));
  QScrollBar* bar = chat.moChatAll->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum()) << "unlocked, the log follows new lines";

  QTest::mouseClick(chat.btLock, Qt::LeftButton);
  ASSERT_TRUE(chat.btLock->Switch());
  // While locked the student scrolls to the top, and a new line must not move the bar.
  bar->setValue(0);
  chat.AddSystemLine("read back while this comes");
  EXPECT_EQ(bar->value(), 0);

  QTest::mouseClick(chat.btLock, Qt::LeftButton);
  EXPECT_FALSE(chat.btLock->Switch());
  EXPECT_EQ(bar->value(), bar->maximum()) << "opened, it goes to the end";
}

// The inner block destroys the first frame before the second is built, so the second reads only
// what the first saved.
TEST_F(ChatFrame, TheSizeCyclesAndSurvivesARestart) {
  {
    TfrChat chat;
    EXPECT_EQ(chat.lbFontSize->text(), "8 pt");
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
      QTest::mouseClick(chat.lbFontSize, Qt::LeftButton);
      seen.push_back(chat.lbFontSize->text().toStdString());
    }
    // From 8 the cycle runs 8 → 10 → 14 → 8; the fourth click leaves 10, which is saved.
    EXPECT_EQ(seen, (std::vector<std::string>{"10 pt", "14 pt", "8 pt"}));
    QTest::mouseClick(chat.lbFontSize, Qt::LeftButton);
    EXPECT_EQ(chat.moChatAll->font().pointSize(), 10);
    EXPECT_EQ(chat.edMsg->font().pointSize(), 10);
  }
  TfrChat restarted;
  EXPECT_EQ(restarted.lbFontSize->text(), "10 pt");
  // 12 is not in the cycle, so the next size is the cycle's first, 8.
  EXPECT_EQ(TfrChat::NextFontSize(12), 8) << "a size off the cycle starts it again";
}

// Returns the picker that is shown, skipping dialogs that still exist but are hidden; nullptr when
// none is open.
TfmSelectColorDialog* OpenPicker() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* picker = dynamic_cast<TfmSelectColorDialog*>(widget); picker && picker->isVisible()) return picker;
  return nullptr;
}

TEST_F(ChatFrame, ThePickersChoiceBecomesTheColourOfTheNextMessages) {
  TfrChat chat;
  chat.show();
  EXPECT_EQ(chat.FontColorOnWire(), TTextClient::kWindowTextColor) << "the system's colour until one is picked";

  // A click on the marker keeps the starting colour.
  QTest::mouseClick(chat.lbFontColor, Qt::LeftButton);
  TfmSelectColorDialog* picker = OpenPicker();
  ASSERT_TRUE(picker);
  const QColor start = picker->StartColor();
  // The marker sits in the middle, so clicking it keeps the start colour.
  QTest::mouseClick(picker, Qt::LeftButton, {}, TfmSelectColorDialog::MarkerRect().center());
  EXPECT_EQ(picker->ChosenColor(), start);
  EXPECT_EQ(picker->ColorAt(QPoint(1, 1)), start) << "outside the wheel: the starting colour";
  // Lets the closed picker's pending events run before the frame is clicked again.
  QApplication::processEvents();

  // A click on the wheel's saturated rim chooses that colour for the next messages.
  QTest::mouseClick(chat.lbFontColor, Qt::LeftButton);
  picker = OpenPicker();
  ASSERT_TRUE(picker);
  // (96, 50) is taken to lie on the wheel's rim, where saturation is above 200.
  const QColor rim = picker->ColorAt(QPoint(96, 50));
  EXPECT_GT(rim.saturation(), 200);
  // A move with no button pressed only previews the colour and chooses nothing.
  QMouseEvent move(QEvent::MouseMove, QPointF(96, 50), picker->mapToGlobal(QPointF(96, 50)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(picker, &move);
  EXPECT_EQ(picker->CurrentColor(), rim) << "the middle previews the colour under the pointer";
  // When the environment variable names a folder, a picture of the picker is saved there.
  if (const char* folder = std::getenv("ORVEX_SHOTS")) picker->grab().save(QString(folder) + "/7-colour-picker.png");
  QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(96, 50));
  // On the wire red is the low byte, green the next and blue the third; red 200, green 10, blue 0
  // gives 200 | 2560 = 2760.
  EXPECT_EQ(chat.FontColorOnWire(), rim.red() | (rim.green() << 8) | (rim.blue() << 16));
  EXPECT_EQ(chat.edMsg->palette().color(QPalette::Text), rim);
}

}  // namespace
}  // namespace velotap
