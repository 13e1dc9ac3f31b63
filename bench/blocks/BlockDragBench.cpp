// Measures how fast the block canvas repaints while a block is dragged over 500 blocks, with the
// whole tree redrawn on every pointer move as the panel does. Prints frames per second.
//   bench_blocks [moves]            (QT_QPA_PLATFORM=offscreen is used unless set)
//   bench_blocks --shot FILE.png BLOCKFILE.json
//                                    writes a picture of the block window holding that file

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollArea>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/gui/QtDispatcher.h"
#include "orvexcode/blocks/BlockCoding.h"
#include "orvexcode/blocks/BlockKinds.h"
#include "orvexcode/blocks/BlockScreen.h"
#include "orvexcode/blocks/FmBlockCoding.h"

namespace {

using namespace blocks;

// 500 blocks: 50 setup blocks holding a while block with an if-else block and execute blocks,
// in 5 columns and 10 rows; the canvas grows to hold them all, as dropping them there would.
void Fill(TBlockCoding& APanel) {
  int count = 0;
  for (int group = 0; count < 500; ++group) {
    auto* setup = new TBlockSetup(&APanel);
    setup->SetTitle("setup " + std::to_string(group));
    setup->SetCodeText("from machine import Pin");
    setup->SetX(5 + (group % 5) * 410);
    setup->SetY(5 + (group / 5) * 430);
    APanel.BlockScreen().Add(nullptr, setup);
    auto* loop = new TBlockWhile(&APanel);
    loop->SetTitle("while True");
    setup->Add(setup->TopHitArea(), loop);
    auto* choice = new TBlockIfElse(&APanel);
    choice->SetTitle("if button");
    loop->Add(loop->TopHitArea(), choice);
    count += 3;
    for (int i = 0; i < 7 && count < 500; ++i, ++count) {
      auto* exec = new TBlockExecute(&APanel);
      exec->SetTitle("led.value(" + std::to_string(i % 2) + ")");
      TContainer& part = i < 3 ? choice->IfPart() : (i < 5 ? choice->ElsePart() : static_cast<TContainer&>(*loop));
      part.Add(part.TopHitArea(), exec);
    }
  }
}

void Send(QWidget& AWidget, QEvent::Type AType, QPoint APoint) {
  QMouseEvent event(AType, APoint, AWidget.mapToGlobal(APoint), Qt::LeftButton,
                    AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&AWidget, &event);
}

int Shot(const char* AFile, const char* ABlockFile) {
  TfmBlockCoding window;
  window.resize(1024, 768);
  window.Frame().BlockCoding().BlockScreen().LoadFromFile(ABlockFile);
  window.show();
  QApplication::processEvents();
  return window.grab().save(AFile) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  foundation::InstallDispatcherOnQt();
  if (argc == 4 && std::string(argv[1]) == "--shot") return Shot(argv[2], argv[3]);
  const int moves = argc > 1 ? std::atoi(argv[1]) : 600;

  QScrollArea box;
  box.resize(1008, 680);
  auto* panel = new TBlockCoding;
  box.setWidget(panel);
  Fill(*panel);
  int32_t right = panel->width(), bottom = panel->height();
  for (size_t i = 0; i < panel->BlockScreen().Count(); ++i) {
    right = std::max(right, panel->BlockScreen().Block(i)->Right());
    bottom = std::max(bottom, panel->BlockScreen().Block(i)->Bottom());
  }
  panel->ResizeCanvas(right, bottom);
  box.show();
  QApplication::processEvents();

  const size_t blocks = panel->BlockScreen().Count();
  const QPoint grip(200, 12);
  Send(*panel, QEvent::MouseButtonPress, grip);
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < moves; ++i) {
    Send(*panel, QEvent::MouseMove, grip + QPoint(i % 400, (i * 3) % 600));
    panel->repaint();
  }
  const double seconds = clock.nsecsElapsed() / 1e9;
  Send(*panel, QEvent::MouseButtonRelease, grip);
  std::printf("block canvas %dx%d, 500 blocks (%zu top-level), %d drag moves each repainted: %.1f frames per second\n",
              panel->width(), panel->height(), blocks, moves, moves / seconds);
  return 0;
}
