#include "FmMainOfOrvexCode.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QVBoxLayout>
#include <algorithm>

#include "ProcessPriority.h"
#include "foundation/LanguageStrings.h"
#include "foundation/SimpleThread.h"
#include "foundation/Trace.h"
#include "foundation/gui/FormPosition.h"
#include "foundation/gui/Skins.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"

namespace shell {

namespace {

constexpr int kDesignHeight = 788;
constexpr int kTerminalHeight = 140;
// The window's background, 14540253 as the window resources give it.
const QColor kBackground(0xDD, 0xDD, 0xDD);

QString Q(const std::string& AText) { return QString::fromStdString(AText); }

}  // namespace

TfmMainOfOrvexCode::TfmMainOfOrvexCode(QWidget* AParent)
    : foundation::TMultiLanguageForm(AParent, Qt::Window | Qt::FramelessWindowHint), FCaption(*this, QString()) {
  setObjectName("fmMainOfOrvexCode");
  setWindowTitle("OrvexCode");
  QPalette background = palette();
  background.setColor(QPalette::Window, kBackground);
  setPalette(background);
  setAutoFillBackground(true);
  resize(kMinWidth, kDesignHeight);

  RaiseProcessPriority();
  foundation::SetThreadsPriorityHighest();
  core::LoadSettings();
  foundation::SetCurrentLanguageSource([] { return core::Language(); });
  foundation::LoadLanguageStrings(core::Language());

  FCaption.Title->setText(Q(core::ProductName()));
  FCaption.Title->setMinimumWidth(600);
  auto* clientLayout = new QVBoxLayout(FCaption.ClientPanel);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  FSplitter1 = new QSplitter(Qt::Vertical, FCaption.ClientPanel);
  FSplitter1->setObjectName("Splitter1");
  FSplitter1->setHandleWidth(3);
  FSplitter1->setChildrenCollapsible(false);
  clientLayout->addWidget(FSplitter1);

  FplWeb = new QWidget(FSplitter1);
  FplWeb->setObjectName("plWeb");
  auto* webLayout = new QVBoxLayout(FplWeb);
  webLayout->setContentsMargins(0, 0, 0, 0);
  FplTerminal = new QWidget(FSplitter1);
  FplTerminal->setObjectName("plTerminal");
  auto* terminalLayout = new QVBoxLayout(FplTerminal);
  terminalLayout->setContentsMargins(0, 0, 0, 0);
  // A fixed-pitch font that holds Hangul, so that Korean output lines up with the code around it.
  QFont terminalFont;
  terminalFont.setFamilies({"NanumGothicCoding", "D2Coding", "Noto Sans Mono CJK KR", "monospace"});
  terminalFont.setStyleHint(QFont::Monospace);
  terminalFont.setPixelSize(13);
  FplTerminal->setFont(terminalFont);
  FSplitter1->addWidget(FplWeb);
  FSplitter1->addWidget(FplTerminal);
  FSplitter1->setStretchFactor(0, 1);
  FSplitter1->setStretchFactor(1, 0);
  FSplitter1->setSizes({kDesignHeight - 39 - kTerminalHeight - 3, kTerminalHeight});

  FCaption.MinimizeButton->OnClick = [this] { btMinimizeClick(); };
  FCaption.FullScreenButton->OnClick = [this] { btFullScreenClick(); };
  FCaption.CloseButton->OnClick = [this] { btCloseClick(); };

  FtmClose.setObjectName("tmClose");
  FtmClose.setInterval(1000);
  FtmClose.setSingleShot(true);
  QObject::connect(&FtmClose, &QTimer::timeout, this, [this] { tmCloseTimer(); });

  OnConfirm = [this](const QString& AText, const QPoint& APosition) {
    QMessageBox box(QMessageBox::Question, windowTitle(), AText, QMessageBox::Yes | QMessageBox::No, this);
    box.move(APosition);
    return box.exec() == QMessageBox::Yes;
  };
  OnInform = [this](const QString& AText) {
    QMessageBox::information(this, windowTitle(), AText, QMessageBox::Ok);
  };

  // Key preview: the window sees every key before the control that has the focus.
  qApp->installEventFilter(this);
}

TfmMainOfOrvexCode::~TfmMainOfOrvexCode() { qApp->removeEventFilter(this); }

bool TfmMainOfOrvexCode::Ask(const std::string& AText) {
  const QPoint position(x() + width() / 2 - 150, y() + height() / 2 - 70);
  return OnConfirm && OnConfirm(Q(AText), position);
}

void TfmMainOfOrvexCode::Inform(const std::string& AText) {
  if (OnInform) OnInform(Q(AText));
}

void TfmMainOfOrvexCode::SetCaption(const std::string& ACaption) {
  FCaption.Title->setText(Q(ACaption));
  FCaption.Title->adjustSize();
}

void TfmMainOfOrvexCode::resizeEvent(QResizeEvent* AEvent) {
  FCaption.Layout(width(), height());
  QWidget::resizeEvent(AEvent);
}

void TfmMainOfOrvexCode::CopyData(const std::string& AText) { core::TCore::Obj().View().AsyncBroadcast(AText); }

// Window events.

void TfmMainOfOrvexCode::showEvent(QShowEvent* AEvent) {
  QWidget::showEvent(AEvent);
  if (AEvent->spontaneous() || FShownOnce) return;
  FShownOnce = true;
  foundation::LoadFormPosition(core::DataFolder(), this, kMinWidth, kMinHeight);
  // The whole window on its screen, the input line at its bottom included, whatever the screen's
  // size and scaling.
  foundation::FitOnScreen(this, kMinWidth, kMinHeight);
  foundation::ReduceFlicker(this);
  core::TCore::Obj().View().sp_ViewIsReady();
}

void TfmMainOfOrvexCode::closeEvent(QCloseEvent* AEvent) {
  // The window stays until the loop ends: the close only hides it.
  AEvent->ignore();
  if (FtmClose.isActive() || core::TCore::Obj().IsFinalized()) return;
  // At least the minimum, or as large as the screen allows.
  if (foundation::LargeEnoughToKeep(this, kMinWidth, kMinHeight)) foundation::SaveFormPosition(core::DataFolder(), this);
  hide();
  core::TCore::Obj().Finalize();
  FtmClose.start();
}

void TfmMainOfOrvexCode::tmCloseTimer() {
  FtmClose.stop();
  QCoreApplication::quit();
}

bool TfmMainOfOrvexCode::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AEvent->type() == QEvent::KeyPress && AWatched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(AWatched);
    // A key the focused control ignores travels on to its parents as the same event: the window
    // acts where the journey starts, and skips the parents it passes on the way up.
    const bool passingUp = AEvent == FLastKeyEvent && FLastKeyReceiver && widget != FLastKeyReceiver &&
                           widget->isAncestorOf(FLastKeyReceiver);
    FLastKeyEvent = AEvent;
    FLastKeyReceiver = widget;
    if (!passingUp && widget->window() == this) {
      auto* key = static_cast<QKeyEvent*>(AEvent);
      FormKeyDown(key->key(), key->modifiers());
    }
  }
  return QWidget::eventFilter(AWatched, AEvent);
}

void TfmMainOfOrvexCode::FormKeyDown(int AKey, Qt::KeyboardModifiers AModifiers) {
  // Ctrl alone: Ctrl+Shift+L and Ctrl+Alt+L are other keys. Caps Lock does not change the key code.
  const auto held = AModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (AKey == Qt::Key_L && held == Qt::ControlModifier && OnListFiles) OnListFiles();
}

void TfmMainOfOrvexCode::btCloseClick() { close(); }

void TfmMainOfOrvexCode::btFullScreenClick() {
  if (isMaximized()) {
    showNormal();
  } else {
    showMaximized();
  }
}

void TfmMainOfOrvexCode::btMinimizeClick() { showMinimized(); }

void TfmMainOfOrvexCode::BringToFront() {
  foundation::Trace("BringToFront - another start of the program asked for the window");
  if (isMinimized()) showNormal();
  if (!isVisible()) return;
  raise();
  activateWindow();
  // Window managers may refuse to hand the focus over; then the task bar entry asks for attention.
  QApplication::alert(this);
}

}  // namespace shell
