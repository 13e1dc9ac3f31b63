/*
 * Builds the block coding frame: a toolbar of four bitmap buttons over a scroll area that holds
 * the TBlockCoding canvas, which gets its block images from the Qt resources. The frame registers
 * with the core view while it exists. LoadBlocks turns a block file name into a path, loads it
 * into the canvas's block screen, resets the scrolling and shows the frame. The buttons hand the
 * canvas's generated code to the Board callbacks or to the editor through named shared memory, or
 * hide the frame and ask the view to refresh. An event filter keeps the close button at the right
 * edge and turns each wheel turn into a single scroll step.
 */
#include "FrBlockCoding.h"

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <stdexcept>

#include "foundation/NamedShareMemory.h"
#include "orvexcode/blocks/BlockScreen.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"

namespace blocks {

namespace {

// A block file's name as a lesson page gives it: a plain name, so that it cannot reach outside the
// lesson's block folder.
bool IsPlainName(const std::string& AID) {
  // Any slash, backslash or ".." rejects the name, so "lesson3" passes while "../x" and "a/b"
  // fail.
  return AID.find('/') == std::string::npos && AID.find('\\') == std::string::npos && AID.find("..") == std::string::npos;
}

}  // namespace

TfrBlockCoding::TfrBlockCoding(QWidget* AParent) : TMultiLanguageFrame(AParent) {
  setObjectName("frBlockCoding");
  resize(1008, 721);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  FPanel1 = new QFrame(this);
  FPanel1->setObjectName("Panel1");
  // The buttons sit at y 9 inside this 41-pixel strip.
  FPanel1->setFixedHeight(41);
  FPanel1->setAutoFillBackground(true);
  QPalette toolbar = FPanel1->palette();
  toolbar.setColor(QPalette::Window, QColor(0x43, 0x35, 0x37));
  FPanel1->setPalette(toolbar);
  // The filter sees the toolbar's resizes, which move the close button.
  FPanel1->installEventFilter(this);
  layout->addWidget(FPanel1);

  // The x positions are fixed; the close button's 923 is replaced by the filter on every resize of
  // the toolbar.
  FbtRun = AddButton("btRun", QStringLiteral("실행"), "toolbar_run", 8);
  FbtStop = AddButton("btStop", QStringLiteral("멈추기"), "toolbar_stop", 91);
  FbtShowCode = AddButton("btShowCode", QStringLiteral("소스보기"), "toolbar_showcode", 208);
  FbtClose = AddButton("btClose", QStringLiteral("종료"), "toolbar_close", 923);
  QFont showCodeFont = FbtShowCode->font();
  showCodeFont.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("NanumGothic"), QStringLiteral("DejaVu Sans")});
  showCodeFont.setPixelSize(11);
  FbtShowCode->setFont(showCodeFont);
  FbtRun->OnClick = [this] { btRunClick(); };
  FbtStop->OnClick = [this] { btStopClick(); };
  FbtShowCode->OnClick = [this] { btShowCodeClick(); };
  FbtClose->OnClick = [this] { btCloseClick(); };

  FScrollBox = new QScrollArea(this);
  FScrollBox->setObjectName("ScrollBox");
  FScrollBox->setFrameShape(QFrame::NoFrame);
  FScrollBox->setBackgroundRole(QPalette::Base);
  // The canvas keeps its own size, so the scroll bars follow the canvas as it grows instead of the
  // canvas being stretched to the viewport.
  FScrollBox->setWidgetResizable(false);
  // Wheel events reach the viewport rather than the scroll area itself, so the filter goes on the
  // viewport.
  FScrollBox->viewport()->installEventFilter(this);
  layout->addWidget(FScrollBox, 1);

  // The names are loaded in this order, so block0_setup lands at index 0 and block4_while at index
  // 4.
  for (const char* name : {"block0_setup", "block1_execute", "block2_if", "block3_ifelse", "block4_while"}) {
    FImageList.push_back(QImage(QStringLiteral(":/blocks/%1.png").arg(QLatin1String(name))));
  }
  FBlockCoding = new TBlockCoding;
  FBlockCoding->setObjectName("BlockCoding");
  // The canvas keeps a pointer to this member list, not a copy.
  FBlockCoding->SetImageList(&FImageList);
  FScrollBox->setWidget(FBlockCoding);

  core::TCore::Obj().View().Add(this);
}

TfrBlockCoding::~TfrBlockCoding() { core::TCore::Obj().View().Remove(this); }

foundation::TBitmapButton* TfrBlockCoding::AddButton(const char* AName, const QString& ACaption, const QString& AStrip,
                                                     int AX) {
  auto* button = new foundation::TBitmapButton(FPanel1);
  button->setObjectName(AName);
  button->SetBitmap(QImage(":/blocks/" + AStrip + ".png"));
  button->SetCaption(ACaption);
  QPalette palette = button->palette();
  palette.setColor(QPalette::ButtonText, Qt::white);
  button->setPalette(palette);
  button->move(AX, 9);
  return button;
}

foundation::TBitmapButton* TfrBlockCoding::Button(const char* AName) const {
  return findChild<foundation::TBitmapButton*>(AName);
}

bool TfrBlockCoding::eventFilter(QObject* AWatched, QEvent* AEvent) {
  // FbtClose and FScrollBox are null until the constructor creates them, and the filter is
  // installed earlier, so both are checked before use. With the frame's initial width of 1008, the
  // button goes to 1008 - 85 = 923.
  if (AWatched == FPanel1 && AEvent->type() == QEvent::Resize && FbtClose) {
    // The close button keeps its distance from the right edge.
    FbtClose->move(FPanel1->width() - 85, 9);
  } else if (FScrollBox && AWatched == FScrollBox->viewport() && AEvent->type() == QEvent::Wheel) {
    const auto* wheel = static_cast<QWheelEvent*>(AEvent);
    // A negative y (wheel turned toward the user) steps down, anything else steps up, so every
    // wheel event moves one single step whatever its size. Returning true keeps the scroll area
    // from scrolling by itself as well.
    FScrollBox->verticalScrollBar()->triggerAction(wheel->angleDelta().y() < 0 ? QAbstractSlider::SliderSingleStepAdd
                                                                               : QAbstractSlider::SliderSingleStepSub);
    return true;
  }
  return TMultiLanguageFrame::eventFilter(AWatched, AEvent);
}

void TfrBlockCoding::LoadBlocks(const std::string& AID) {
  // A rejected name throws before anything is loaded, so the canvas keeps its blocks.
  if (!IsPlainName(AID)) throw std::invalid_argument("'" + AID + "' is not the name of a block file");
  // For example, "lesson3" becomes BlockCodesRoot() + "lesson3.json".
  FBlockCoding->BlockScreen().LoadFromFile(core::BlockCodesRoot() + AID + ".json");
  // The blocks are laid out from the canvas's top-left corner; a canvas left scrolled by an earlier
  // lesson would open on an empty-looking part of it.
  FScrollBox->horizontalScrollBar()->setValue(0);
  FScrollBox->verticalScrollBar()->setValue(0);
  // This is reached only when the load returned, so a load that throws leaves the frame's
  // visibility as it was.
  setVisible(true);
}

void TfrBlockCoding::btRunClick() {
  // Each Board callback may be empty and is checked before the call.
  if (Board.RunCode) Board.RunCode(FBlockCoding->Code(), true);
}

void TfrBlockCoding::btStopClick() {
  if (Board.Stop) Board.Stop();
  // After Stop, the line "turnoff_pins()" is also sent when WriteLn is set.
  if (Board.WriteLn) Board.WriteLn("turnoff_pins()");
}

void TfrBlockCoding::btShowCodeClick() {
  // Both values are written before the view is asked for the editor, so the editor finds them when
  // it opens.
  foundation::TNamedShareMemory::Write("editor.filename", "block_coding.py");
  foundation::TNamedShareMemory::Write("editor.text", FBlockCoding->Code());
  core::TCore::Obj().View().sp_ShowEditor();
}

void TfrBlockCoding::btCloseClick() {
  // The window's rp_Refresh closes the window once this frame is hidden, so hiding must come
  // before the refresh.
  setVisible(false);
  core::TCore::Obj().View().sp_Refresh();
}

const foundation::THandlerTable& TfrBlockCoding::HandlerTable() {
  // This frame adds no handlers of its own; its table only chains to the base frame's table.
  static const auto table = foundation::THandlerTable::Of<TfrBlockCoding>(&TMultiLanguageFrame::HandlerTable(), {});
  return table;
}

}  // namespace blocks
