#include "FrTerminal.h"

#include <Qsci/qscilexerpython.h>
#include <Qsci/qsciscintilla.h>

#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <QCoreApplication>
#include <exception>
#include <utility>

#include "BoardIndicator.h"
#include "TerminalCommand.h"
#include "TerminalLines.h"
#include "foundation/JsonData.h"
#include "foundation/LanguageStrings.h"
#include "foundation/Trace.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"

namespace shell {

namespace {

// A fixed-pitch face with Hangul, so that Korean output lines up with the Latin text around it.
// The size is given in points (13 pixels at 96 dots per inch): the code view hands the font to its
// editing component by point size, and a font sized in pixels has none.
QFont TerminalFont() {
  QFont font(QStringLiteral("NanumGothicCoding"));
  font.setPointSizeF(9.75);
  font.setFixedPitch(true);
  font.setStyleHint(QFont::Monospace);
  return font;
}

}  // namespace

TfrTerminal::TfrTerminal(QWidget* AParent, TTerminalLink ALink) : TMultiLanguageFrame(AParent), FLink(std::move(ALink)) {
  setObjectName(QStringLiteral("frTerminal"));
  const QFont font = TerminalFont();
  setFont(font);

  FMemo = new QsciScintilla(this);
  FMemo->setObjectName(QStringLiteral("Memo"));
  FMemo->setUtf8(true);
  FMemo->setEolMode(QsciScintilla::EolWindows);
  auto* lexer = new QsciLexerPython(FMemo);
  lexer->setDefaultFont(font);
  lexer->setFont(font);
  lexer->setDefaultPaper(Qt::white);
  lexer->setPaper(Qt::white);
  FMemo->setLexer(lexer);
  FMemo->setPaper(Qt::white);
  // Line numbers would only count the board's output lines; a student reads them as program lines.
  FMemo->setMarginLineNumbers(0, false);
  FMemo->setMarginWidth(0, 0);
  FMemo->setMarginWidth(1, 0);
  FMemo->installEventFilter(this);
  FMemo->setWrapMode(QsciScintilla::WrapWord);
  FMemo->SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, 0L);
  FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FMemo->setTabWidth(4);
  FMemo->setReadOnly(true);

  FPanel1 = new QFrame(this);
  FPanel1->setObjectName(QStringLiteral("Panel1"));
  FPanel1->setFixedHeight(30);
  FPanel1->setAutoFillBackground(true);
  QPalette panelColour = FPanel1->palette();
  panelColour.setColor(QPalette::Window, QColor(0xDD, 0xDD, 0xDD));
  FPanel1->setPalette(panelColour);
  FlbInput = new QLabel(QStringLiteral("입력"), FPanel1);
  FlbInput->setObjectName(QStringLiteral("lbInput"));
  FedMsg = new QLineEdit(FPanel1);
  FedMsg->setObjectName(QStringLiteral("edMsg"));
  FedMsg->installEventFilter(this);
  FlbBoard = new QLabel(FPanel1);
  FlbBoard->setObjectName(QStringLiteral("lbBoard"));
  auto* panelLayout = new QHBoxLayout(FPanel1);
  panelLayout->setContentsMargins(6, 3, 6, 3);
  panelLayout->addWidget(FlbInput);
  panelLayout->addWidget(FedMsg, 1);
  panelLayout->addWidget(FlbBoard);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FMemo, 1);
  layout->addWidget(FPanel1);

  FPumpTimer.setSingleShot(true);
  connect(&FPumpTimer, &QTimer::timeout, this, [this] { Pump(); });
  FFlushTimer.setSingleShot(true);
  FFlushTimer.setInterval(kFlushAfterMs);
  connect(&FFlushTimer, &QTimer::timeout, this, [this] { Show(FFilter.Flush()); });
  if (FLink.WatchText) FLink.WatchText([this] { TextWaiting(); });
  ShowConnection(FLink.Connected && FLink.Connected());

  core::TCore::Obj().View().Add(this);
}

TfrTerminal::~TfrTerminal() {
  core::TCore::Obj().View().Remove(this);
  if (FLink.WatchText) FLink.WatchText(nullptr);
}

void TfrTerminal::Clear() {
  FMemo->clear();
  FFilter.Reset();
  FFlushTimer.stop();
}

void TfrTerminal::TextWaiting() {
  if (FPumpTimer.isActive()) return;
  // Never sooner than the interval after the last take; at once (on the loop's next turn, so that
  // output arriving in the same turn goes along) when that is past.
  const qint64 since = FLastPump.isValid() ? FLastPump.elapsed() : kPumpIntervalMs;
  FPumpTimer.start(static_cast<int>(std::max<qint64>(0, kPumpIntervalMs - since)));
}

std::string TfrTerminal::Text() const { return FMemo->text().toStdString(); }

void TfrTerminal::Pump() {
  FPumpTimer.stop();
  FLastPump.start();
  try {
    const std::string text = FLink.GetText();
    if (text.empty()) return;
    Show(FFilter.Take(text));
    if (FFilter.Holding()) FFlushTimer.start();
  } catch (const std::exception& error) {
    foundation::Trace(std::string("TfrTerminal.Pump - ") + error.what());
  }
}

void TfrTerminal::Show(const std::string& text) {
  if (text.empty()) return;
  try {
    FMemo->setUpdatesEnabled(false);
    // Output of more lines than the view keeps replaces it: only its last lines would stay, so
    // the rest is never laid out.
    if (const std::size_t from = KeptFrom(text); from > 0) {
      FMemo->clear();
      AppendText(text.substr(from));
    } else {
      AppendText(text);
    }
    MoveCaretToEnd();
    FMemo->setUpdatesEnabled(true);
    DeleteLinesOverLimit();
  } catch (const std::exception& error) {
    FMemo->setUpdatesEnabled(true);
    foundation::Trace(std::string("TfrTerminal.Show - ") + error.what());
  }
}

void TfrTerminal::AppendText(const std::string& AText) { FMemo->append(QString::fromStdString(AText)); }

bool TfrTerminal::EndsWithLineBreak() const {
  const long length = FMemo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  if (length == 0) return false;
  const long last = FMemo->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, static_cast<unsigned long>(length - 1));
  return last == '\n' || last == '\r';
}

void TfrTerminal::AddLine(const std::string& AText) {
  // What the board printed before comes first.
  FFlushTimer.stop();
  Show(FFilter.Flush());
  if (FMemo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) > 0 && !EndsWithLineBreak()) AppendText("\r\n");
  AppendText(AText + "\r\n");
}

void TfrTerminal::DeleteLinesOverLimit() {
  const std::size_t excess = LinesOverLimit(static_cast<std::size_t>(FMemo->lines()), EndsWithLineBreak());
  if (excess == 0) return;
  FMemo->setUpdatesEnabled(false);
  const long end = FMemo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(excess));
  FMemo->setReadOnly(false);
  FMemo->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, 0UL, end);
  FMemo->setReadOnly(true);
  MoveCaretToEnd();
  FMemo->setUpdatesEnabled(true);
}

void TfrTerminal::MoveCaretToEnd() {
  const int last = FMemo->lines() - 1;
  FMemo->setCursorPosition(last, FMemo->text(last).size());
  FMemo->ensureCursorVisible();
}

void TfrTerminal::AddNotice(const std::string& ALine) {
  AddLine(ALine);
  MoveCaretToEnd();
}

void TfrTerminal::ShowConnection(bool AConnected) {
  const TBoardIndicator indicator = BoardIndicator(AConnected, core::BoardType(), core::BoardVersion());
  FlbBoard->setText(QString::fromStdString(indicator.Text));
  FlbBoard->setProperty("connected", AConnected);
  FlbBoard->setStyleSheet(AConnected ? QStringLiteral("QLabel { color: white; background: #2a9d5c; border-radius: 4px; "
                                                      "padding: 2px 8px; font-weight: bold; }")
                                     : QStringLiteral("QLabel { color: white; background: #c0392b; border-radius: 4px; "
                                                      "padding: 2px 8px; font-weight: bold; }"));
}

bool TfrTerminal::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == FMemo && AEvent->type() == QEvent::KeyPress) {
    // The view is read-only: what the student types there is meant for the input line. Keys
    // with Ctrl (copying a selection) stay with the view.
    auto* key = static_cast<QKeyEvent*>(AEvent);
    const bool typing = !key->text().isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typing) {
      FedMsg->setFocus(Qt::OtherFocusReason);
      QKeyEvent forwarded(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
      QCoreApplication::sendEvent(FedMsg, &forwarded);
      return true;
    }
  }
  if (AWatched == FedMsg) {
    if (AEvent->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(AEvent);
      if (on_edMsg_KeyDown(key->key(), key->modifiers(), key->isAutoRepeat())) return true;
    } else if (AEvent->type() == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(AEvent);
      // A held key repeats its press, and its release only counts once, when it is let go.
      if (!key->isAutoRepeat()) on_edMsg_KeyUp(key->key());
    }
  }
  return TMultiLanguageFrame::eventFilter(AWatched, AEvent);
}

bool TfrTerminal::on_edMsg_KeyDown(int AKey, Qt::KeyboardModifiers AModifiers, bool AIsAutoRepeat) {
  // The keypad flag says where a key is, not which modifier is held.
  const Qt::KeyboardModifiers modifiers =
      AModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (AKey == Qt::Key_L && modifiers == Qt::ControlModifier) {
    FLink.WriteLn("/list");
    return true;
  }
  FIsShiftPressed = modifiers == Qt::ShiftModifier;
  if (AKey == Qt::Key_Backspace && !AIsAutoRepeat) FIsBackspaceOnEmpty = FedMsg->text().isEmpty();
  if (AKey == Qt::Key_Up || AKey == Qt::Key_Down) {
    const auto entry = AKey == Qt::Key_Up ? FHistory.Up() : FHistory.Down();
    if (entry) FedMsg->setText(QString::fromStdString(*entry));
    return true;
  }
  if (AKey == Qt::Key_Return || AKey == Qt::Key_Enter) {
    on_edMsg_Enter();
    return true;
  }
  return false;
}

void TfrTerminal::on_edMsg_Enter() {
  using TKind = TTerminalCommand::TKind;
  const std::string text = FedMsg->text().toStdString();
  const TTerminalCommand command = ParseTerminalInput(text);
  switch (command.Kind) {
    case TKind::LoadURL:
      core::TCore::Obj().View().sp_LoadURL(command.Argument);
      return;
    case TKind::Go:
      FHistory.Add(text);
      core::TCore::Obj().View().sp_LoadURL(command.Argument);
      FedMsg->clear();
      return;
    case TKind::Connect:
      FHistory.Add(text);
      FLink.Connect(command.Argument);
      FedMsg->clear();
      return;
    case TKind::ComList:
      FHistory.Add(text);
      FedMsg->clear();
      AddLine("## Serial port list");
      for (const std::string& port : FLink.PortList()) AddLine(port);
      AddLine("");
      MoveCaretToEnd();
      return;
    case TKind::Line:
      if (!FLink.Connected()) {
        // The commands connect first, or tell the student and put the line back.
        foundation::TJsonData message;
        message.SetValues("Code", "Input");
        message.SetValues("Text", command.Argument);
        core::TCore::Obj().View().AsyncBroadcast(message.Text());
        FHistory.Add(text);
        FedMsg->clear();
        return;
      }
      if (FIsShiftPressed) {
        // The tab asks the board's prompt to complete the word; no line end, so the line stays open.
        FLink.Write(command.Argument + "\t");
      } else {
        FHistory.Add(text);
        FLink.WriteLn(command.Argument);
      }
      FedMsg->clear();
      return;
  }
}

void TfrTerminal::on_edMsg_KeyUp(int AKey) {
  // With nothing to erase here, Backspace erases on the board's prompt line, for example a word the
  // prompt has completed. It counts only when the input line was already empty as the key went
  // down: erasing the input line's last character must not also erase one on the board.
  if (AKey != Qt::Key_Backspace) return;
  if (FIsBackspaceOnEmpty && FedMsg->text().isEmpty()) FLink.Write("\b");
  FIsBackspaceOnEmpty = false;
}

void TfrTerminal::rp_PortOpened(foundation::TJsonData&) {
  Clear();
  ShowConnection(true);
  if (std::exchange(FWasDisconnected, false)) {
    AddNotice(foundation::LangText("ReconnectedLine", "OrvexBoard가 다시 연결되었어요."));
  }
}

void TfrTerminal::rp_PortClosed(foundation::TJsonData&) {
  ShowConnection(false);
  FWasDisconnected = true;
  AddLine("");
  AddNotice(foundation::LangText(
      "DisconnectedLine", "OrvexBoard 연결이 끊어졌어요. USB 케이블을 확인하고 \"보드 연결하기\"를 누르세요."));
}

void TfrTerminal::rp_Refresh(foundation::TJsonData&) { ShowConnection(FLink.Connected && FLink.Connected()); }

void TfrTerminal::rp_TerminalCelar(foundation::TJsonData&) { Clear(); }

void TfrTerminal::rp_TerminalInput(foundation::TJsonData& AJsonData) {
  FedMsg->setText(QString::fromStdString(AJsonData.GetValues("Text")));
}

void TfrTerminal::rp_Run(foundation::TJsonData& AJsonData) { FLink.WriteLn("/run " + AJsonData.GetValues("Filename")); }

void TfrTerminal::rp_View(foundation::TJsonData& AJsonData) {
  FLink.Stop();
  FLink.WriteLn("/view " + AJsonData.GetValues("Filename"));
}

const foundation::THandlerTable& TfrTerminal::HandlerTable() {
  static const auto table = foundation::THandlerTable::Of<TfrTerminal>(
      &TMultiLanguageFrame::HandlerTable(), {{"rp_PortOpened", &TfrTerminal::rp_PortOpened},
                                             {"rp_PortClosed", &TfrTerminal::rp_PortClosed},
                                             {"rp_TerminalCelar", &TfrTerminal::rp_TerminalCelar},
                                             {"rp_TerminalInput", &TfrTerminal::rp_TerminalInput},
                                             {"rp_Run", &TfrTerminal::rp_Run},
                                             {"rp_View", &TfrTerminal::rp_View},
                                             {"rp_Refresh", &TfrTerminal::rp_Refresh}});
  return table;
}

}  // namespace shell
