#include "FmOrvexBlock.h"

#include "foundation/gui/MultiLanguage.h"

#include <QEventLoop>
#include <QPointer>

#include "foundation/Folders.h"
#include "foundation/TextFiles.h"
#include "foundation/Trace.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/web/frWeb.h"

namespace windows {

using foundation::TJsonData;

namespace {

TfmOrvexBlock* GInstance = nullptr;

}  // namespace

TfmOrvexBlock::TfmOrvexBlock() : TWebWindow("fmOrvexBlock", "Block Coding", 1024, 768) {
  // Closing destroys the window, and with it the single instance.
  setAttribute(Qt::WA_DeleteOnClose);
  GInstance = this;
  FtmStart.setObjectName("tmStart");
  FtmStart.setInterval(1000);
  // A coarse timer may fire up to 5 % early; the page is due one second after the window is made.
  FtmStart.setTimerType(Qt::PreciseTimer);
  QObject::connect(&FtmStart, &QTimer::timeout, this, [this] { tmStartTimer(); });
  FtmStart.start();
  core::TCore::Obj().View().Add(this);
  // Made after the view became ready: its texts are translated now.
  set_language(foundation::CurrentLanguage());
}

TfmOrvexBlock::~TfmOrvexBlock() {
  core::TCore::Obj().View().Remove(this);
  if (GInstance == this) GInstance = nullptr;
}

TfmOrvexBlock* TfmOrvexBlock::Instance() { return GInstance; }

void TfmOrvexBlock::ShowSingle() {
  if (GInstance != nullptr && GInstance->FInModalLoop) {
    GInstance->RestoreAndShow();
    return;
  }
  QPointer<TfmOrvexBlock> window = GInstance != nullptr ? GInstance : new TfmOrvexBlock();
  if (OnCreated) OnCreated(*window);
  window->setWindowModality(Qt::ApplicationModal);
  window->FInModalLoop = true;
  QEventLoop loop;
  QObject::connect(window.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
  window->show();
  // The modal show waits here until the window is closed (and so destroyed).
  loop.exec();
}

const foundation::THandlerTable& TfmOrvexBlock::HandlerTable() {
  using T = TfmOrvexBlock;
  static const auto table = foundation::THandlerTable::Of<T>(
      &TMultiLanguageForm::HandlerTable(),
      {{"rp_SaveOrvexBlock", &T::rp_SaveOrvexBlock}, {"rp_Terminate", &T::rp_Terminate}});
  return table;
}

void TfmOrvexBlock::FormShow() { frWeb().Prepare(); }

void TfmOrvexBlock::tmStartTimer() {
  FtmStart.stop();
  frWeb().Load(foundation::AppFolder() +
               foundation::Format("OrvexBlock/OrvexBlock.html?language=%s", core::Language().c_str()));
}

void TfmOrvexBlock::rp_SaveOrvexBlock(TJsonData& AJsonData) {
  const std::string text = AJsonData.GetValues("Text");
  SetTopMost(true);
  const auto path = OnFileDialog(this, {TFileDialogRequest::TKind::Save, kFilter, "xml"});
  if (path) foundation::SaveTextToUTF8(*path, text);
  SetTopMost(false);
}

void TfmOrvexBlock::rp_Terminate(TJsonData&) { close(); }

}  // namespace windows
