/*
 * Builds the chat frame: three stacked logs (all lines, user lines, lines of levels above zero),
 * an input box, and controls for colour, font size and scroll lock. Bus messages reach the rp_
 * handlers, which route chat lines by user_level and add red system lines to the all and user
 * logs. Enter sends the input through the text client to the peer in PeerID with the chosen
 * colour. The font size lives in the options and is applied to every log and the input.
 */
#include "FrChat.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <velotap/text/TextClient.h>

#include "Core.h"
#include "Option.h"
#include "Pictures.h"
#include "SelectColorDialog.h"

using foundation::TJsonData;

namespace velotap {

namespace {

constexpr int kInputHeight = 74;

// Colours on the wire are 0x00BBGGRR.
QColor ColorOfWire(int32_t AValue) {
  // The window-text marker maps to this side's palette colour; otherwise the low byte is red, so
  // 255 (the core's red) gives QColor(255, 0, 0).
  if (AValue == TTextClient::kWindowTextColor) return QApplication::palette().color(QPalette::WindowText);
  return QColor(AValue & 0xFF, (AValue >> 8) & 0xFF, (AValue >> 16) & 0xFF);
}

// The inverse packing: QColor(0x12, 0x34, 0x56) goes out as 0x563412.
int32_t WireOfColor(const QColor& AColor) { return AColor.red() | (AColor.green() << 8) | (AColor.blue() << 16); }

QTextEdit* NewLog(QWidget* AParent) {
  auto* log = new QTextEdit(AParent);
  log->setReadOnly(true);
  log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  log->setStyleSheet("QTextEdit { background: white; border: none; }");
  log->setFont(QFont(QString::fromUtf8("굴림체")));
  return log;
}

// Appends a line at the end; AFollow scrolls to it (off while the student has locked the log).
// Whether a log shows its selection while another control has the focus.
void ShowSelectionUnfocused(QTextEdit* ALog, bool AShow) {
  // With AShow the inactive highlight copies the active one; without it the inactive highlight
  // takes the base and text colours, so a selection vanishes while the log lacks focus.
  QPalette palette = ALog->palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
    palette.setColor(QPalette::Inactive, role,
                     AShow ? palette.color(QPalette::Active, role)
                           : (role == QPalette::Highlight ? palette.color(QPalette::Inactive, QPalette::Base)
                                                          : palette.color(QPalette::Inactive, QPalette::Text)));
  }
  ALog->setPalette(palette);
}

void AppendColoured(QTextEdit* ALog, const QString& AText, const QColor& AColor, bool AFollow) {
  QTextCursor cursor(ALog->document());
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  format.setForeground(AColor);
  // A new block is opened only after the first line, so the log never starts with an empty line.
  if (!ALog->document()->isEmpty()) cursor.insertBlock();
  cursor.insertText(AText, format);
  if (!AFollow) return;
  // Following moves the log's own cursor to the end and scrolls to the bottom; when not following,
  // the line is only added.
  ALog->setTextCursor(cursor);
  ALog->verticalScrollBar()->setValue(ALog->verticalScrollBar()->maximum());
}

}  // namespace

const foundation::THandlerTable& TfrChat::HandlerTable() {
  static const auto table = foundation::THandlerTable::Of<TfrChat>(
      nullptr, {{"rp_Chat", &TfrChat::rp_Chat},
                {"rp_SystemMessage", &TfrChat::rp_SystemMessage},
                {"rp_Notice", &TfrChat::rp_Notice},
                {"rp_UserOut", &TfrChat::rp_UserOut},
                {"rp_EndQuestion", &TfrChat::rp_EndQuestion},
                {"rp_RemoteCanceled", &TfrChat::rp_RemoteCanceled},
                {"rp_RemoteError", &TfrChat::rp_RemoteError}});
  return table;
}

TfrChat::TfrChat(QWidget* AParent) : QWidget(AParent) {
  setObjectName("frChat");
  // The grey border around the logs.
  setAutoFillBackground(true);
  setPalette(QPalette(QColor(0x8C, 0x91, 0x9C)));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(3, 3, 3, 3);
  plMain = new QWidget(this);
  plMain->setObjectName("plMain");
  plMain->setAutoFillBackground(true);
  plMain->setPalette(QPalette(Qt::black));
  outer->addWidget(plMain);
  auto* mainLayout = new QVBoxLayout(plMain);
  mainLayout->setContentsMargins(0, 0, 0, 0);
  mainLayout->setSpacing(1);

  // The three logs share one place; the visible one lies on top.
  auto* logs = new QWidget(plMain);
  auto* logsLayout = new QGridLayout(logs);

  logsLayout->setContentsMargins(0, 0, 0, 0);
  moChatUser = NewLog(logs);
  moChatAdmin = NewLog(logs);
  moChatAll = NewLog(logs);
  for (QTextEdit* log : {moChatUser, moChatAdmin, moChatAll}) {
    logsLayout->addWidget(log, 0, 0);
    ShowSelectionUnfocused(log, true);
  }
  // Only the all-lines log is raised, so the user and admin logs are filled but stay beneath it.
  moChatAll->raise();
  mainLayout->addWidget(logs, 1);

  pmChat = new QMenu(this);
  miClear = pmChat->addAction(QString::fromUtf8("채팅 내용 소거"));
  miClear->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  // The shortcut works while focus is anywhere inside the frame, the logs and the input included.
  miClear->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(miClear);
  connect(miClear, &QAction::triggered, this, [this] { miClearClick(); });
  for (QTextEdit* log : {moChatUser, moChatAdmin, moChatAll}) {
    log->setContextMenuPolicy(Qt::CustomContextMenu);
    // Each log opens the same menu at the click point mapped from its viewport.
    connect(log, &QWidget::customContextMenuRequested, this,
            [this, log](const QPoint& APoint) { pmChat->popup(log->viewport()->mapToGlobal(APoint)); });
  }

  plChatInput = new QWidget(plMain);
  plChatInput->setFixedHeight(kInputHeight);
  plChatInput->setAutoFillBackground(true);
  plChatInput->setPalette(QPalette(Qt::white));
  auto* inputLayout = new QGridLayout(plChatInput);
  inputLayout->setContentsMargins(4, 3, 4, 3);
  inputLayout->setSpacing(2);
  lbFontColor = new QLabel(QString::fromUtf8("가"), plChatInput);
  QFont bold = lbFontColor->font();
  bold.setBold(true);
  lbFontColor->setFont(bold);
  lbFontColor->setCursor(Qt::PointingHandCursor);
  lbFontColor->setToolTip(QString::fromUtf8("글자 색"));
  FFontColor = QApplication::palette().color(QPalette::WindowText);
  lbFontSize = new QLabel(plChatInput);
  lbFontSize->setCursor(Qt::PointingHandCursor);
  lbFontSize->setToolTip(QString::fromUtf8("글자 크기"));
  btLock = new TSwitchButton(plChatInput);
  btLock->SetBitmap(Picture("lock"));
  btLock->SetClickOnly(true);
  btLock->setToolTip(QString::fromUtf8("스크롤 고정"));
  btLock->OnClick = [this] { btLockClick(); };
  cbWhisper = new QCheckBox(QString::fromUtf8("귓속말"), plChatInput);
  // The whisper box is hidden and never placed in the layout.
  cbWhisper->hide();
  edMsg = new QPlainTextEdit(plChatInput);
  edMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edMsg->setFont(QFont(QString::fromUtf8("굴림체")));
  edMsg->setPlaceholderText(QString::fromUtf8("여기에 쓰고 Enter를 누르세요"));
  // The frame filters the input's keys and, below, the two labels' mouse releases, which act as
  // their clicks.
  edMsg->installEventFilter(this);
  inputLayout->addWidget(lbFontColor, 0, 0);
  inputLayout->addWidget(lbFontSize, 0, 1);
  inputLayout->addWidget(btLock, 0, 3, Qt::AlignRight);
  inputLayout->setColumnStretch(2, 1);
  inputLayout->addWidget(edMsg, 1, 0, 1, 4);
  mainLayout->addWidget(plChatInput);
  lbFontColor->installEventFilter(this);
  lbFontSize->installEventFilter(this);
  lbFontColor->setStyleSheet(QString("color: %1;").arg(FFontColor.name()));

  ApplyFontSize();
  // The opening line goes into the all and user logs before the frame joins the view.
  AddSystemLine(QString::fromUtf8("상담을 시작합니다."));
  TCore::Obj().View().Add(this);
}

TfrChat::~TfrChat() { TCore::Obj().View().Remove(this); }

bool TfrChat::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject == edMsg && (AEvent->type() == QEvent::KeyPress || AEvent->type() == QEvent::KeyRelease)) {
    auto* key = static_cast<QKeyEvent*>(AEvent);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Shift alone with Enter breaks the line; Enter with anything else sends.
    if (enter && key->modifiers() != Qt::ShiftModifier && key->modifiers() != (Qt::ShiftModifier | Qt::KeypadModifier)) {
      // The press sends; the release is consumed too and clears the box again.
      if (AEvent->type() == QEvent::KeyPress) SendInput();
      else edMsg->clear();
      return true;
    }
  }
  // A mouse release over either label counts as its click and is consumed.
  if (AEvent->type() == QEvent::MouseButtonRelease) {
    if (AObject == lbFontSize) {
      lbFontSizeClick();
      return true;
    }
    if (AObject == lbFontColor) {
      lbFontColorClick();
      return true;
    }
  }
  return QWidget::eventFilter(AObject, AEvent);
}

std::string TfrChat::CleanMessage(const QString& AText) {
  QString text = AText.trimmed();
  while (text.endsWith('\r') || text.endsWith('\n')) text.chop(1);
  return text.toStdString();
}

int32_t TfrChat::FontColorOnWire() const {
  // While FFontColorIsSystem holds, the window-text marker goes out, so each side shows the line
  // in its own window-text colour; picking a colour clears the flag.
  return FFontColorIsSystem ? TTextClient::kWindowTextColor : WireOfColor(FFontColor);
}

void TfrChat::SendInput() {
  const std::string text = CleanMessage(edMsg->toPlainText());
  edMsg->clear();
  // The box is cleared even when only whitespace was typed; nothing is sent then.
  if (text.empty()) return;
  TTextClient::Obj().sp_Chat(PeerID, text, FontColorOnWire());
}

void TfrChat::AddChatLine(QTextEdit* ALog, const TJsonData& AMessage) {
  try {
    // A line reads as user_id (time): msg.
    const QString line = QString::fromUtf8("%1 (%2): %3")
                             .arg(QString::fromStdString(AMessage.GetValues("user_id")),
                                  QString::fromStdString(AMessage.GetValues("time")),
                                  QString::fromStdString(AMessage.GetValues("msg")));
    QColor color = ColorOfWire(AMessage.GetIntegers("color"));
    // A colour equal to the log's background or to white becomes black, so the line stays
    // readable.
    if (color == ALog->palette().color(QPalette::Base) || color == QColor(Qt::white)) color = Qt::black;
    AppendColoured(ALog, line, color, !btLock->Switch());
  } catch (const std::exception&) {
    // If building or adding the line throws, the log is cleared.
    ALog->clear();
  }
}

void TfrChat::AddSystemLine(const QString& AText) {
  try {
    // System lines go only to the all and user logs, in red, following the end unless the log is
    // locked.
    for (QTextEdit* log : {moChatAll, moChatUser}) AppendColoured(log, AText, Qt::red, !btLock->Switch());
  } catch (const std::exception&) {
    moChatAll->clear();
    moChatUser->clear();
  }
}

void TfrChat::Alert() {
  // Flashes the window for 1000 ms if it is not the active one, then beeps.
  QApplication::alert(window(), 1000);
  QApplication::beep();
}

void TfrChat::rp_Chat(TJsonData& AMessage) {
  // Levels of zero or below go to both the all and user logs; higher levels go only to the admin
  // log.
  if (AMessage.GetIntegers("user_level") <= 0) {
    AddChatLine(moChatAll, AMessage);
    AddChatLine(moChatUser, AMessage);
  } else {
    AddChatLine(moChatAdmin, AMessage);
  }
  // The beep sounds only when sound is on and the line is not this student's own, judged by user
  // ID.
  if (TOption::Obj().UseSound() && AMessage.GetValues("user_id") != TTextClient::Obj().UserID()) QApplication::beep();
}

void TfrChat::rp_SystemMessage(TJsonData& AMessage) {
  AddSystemLine(QString::fromUtf8("시스템 메시지: ") + QString::fromStdString(AMessage.GetValues("msg")));
  Alert();
}

void TfrChat::rp_Notice(TJsonData& AMessage) {
  AddSystemLine(QString::fromUtf8("알림: ") + QString::fromStdString(AMessage.GetValues("msg")));
  Alert();
}

void TfrChat::rp_UserOut(TJsonData& AMessage) {
  // Only the peer set in the window's ShowChat triggers the notice.
  if (AMessage.GetIntegers("id") == PeerID) AddSystemLine(QString::fromUtf8("상대방의 접속이 끊어졌습니다."));
}

void TfrChat::rp_EndQuestion(TJsonData& AMessage) {
  // Only an end addressed to this connection is shown.
  if (AMessage.GetIntegers("to_id") == TTextClient::Obj().ConnectionID())
    AddSystemLine(QString::fromUtf8("상대방이 상담을 종료하였습니다."));
}

void TfrChat::rp_RemoteCanceled(TJsonData&) { AddSystemLine(QString::fromUtf8("상대방이 원격제어 요청을 거부하였습니다.")); }

void TfrChat::rp_RemoteError(TJsonData&) {
  AddSystemLine(QString::fromUtf8("상대방이 원격제어 접속 중에 에러가 발생하였습니다."));
}

int TfrChat::NextFontSize(int AValue) {
  // Sizes cycle 8, 10, 14 and back to 8; any other stored size, say 12, restarts at 8.
  switch (AValue) {
    case 8: return 10;
    case 10: return 14;
    default: return 8;
  }
}

void TfrChat::ApplyFontSize() {
  // The size comes from the options and is set on the three logs and the input alike.
  const int size = TOption::Obj().ChatFontSize();
  lbFontSize->setText(QString::number(size) + " pt");
  for (QWidget* widget : std::initializer_list<QWidget*>{moChatUser, moChatAdmin, moChatAll, edMsg}) {
    QFont font = widget->font();
    font.setPointSize(size);
    widget->setFont(font);
  }
}

void TfrChat::lbFontSizeClick() {
  TOption::Obj().SetChatFontSize(NextFontSize(TOption::Obj().ChatFontSize()));
  ApplyFontSize();
}

void TfrChat::lbFontColorClick() {
  const QPoint center = lbFontColor->mapToGlobal(lbFontColor->rect().center());
  // The picker opens centred on the label; its callback sets the colour, drops the window-text
  // marker, and tints both the label and the input's text.
  TfmSelectColorDialog::ShowColorPicker(center, FFontColor, [this](const QColor& AColor) {
    FFontColor = AColor;
    FFontColorIsSystem = false;
    lbFontColor->setStyleSheet(QString("color: %1;").arg(AColor.name()));
    QPalette palette = edMsg->palette();
    palette.setColor(QPalette::Text, AColor);
    edMsg->setPalette(palette);
  });
}

void TfrChat::btLockClick() {
  btLock->SetSwitch(!btLock->Switch());
  // Locked, the logs stop following new lines: the student reads back while the chat goes on.
  for (QTextEdit* log : {moChatUser, moChatAdmin, moChatAll}) {
    // Locking hides each log's selection while unfocused; unlocking shows it, and each log then
    // takes focus in turn to move its cursor and view to the end.
    ShowSelectionUnfocused(log, !btLock->Switch());
    if (btLock->Switch()) continue;
    log->setFocus();
    log->moveCursor(QTextCursor::End);
    log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum());
  }
  // Focus returns to the input after the logs were focused in turn.
  if (!btLock->Switch()) edMsg->setFocus();
}

void TfrChat::miClearClick() {
  // Clearing empties all three logs, the hidden ones included.
  for (QTextEdit* log : {moChatUser, moChatAdmin, moChatAll}) log->clear();
}

}  // namespace velotap
