/*
 * Hosts the image editor page and saves its drawing on request. Its requests reach the window
 * through the view's bus and the handler table. The drawing itself travels in the shared slot
 * "svg.text", not in the messages.
 */
#include "FmSVG.h"

#include "foundation/Folders.h"
#include "foundation/NamedShareMemory.h"
#include "foundation/TextFiles.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/web/frWeb.h"

namespace windows {

using foundation::TJsonData;

// Registering with the view lets the bus route the page's requests here.
TfmSVG::TfmSVG() : TWebWindow("fmSVG", "Image Editor", 800, 600) {
  frWeb().SetHideScrollBar(true);
  core::TCore::Obj().View().Add(this);
}

TfmSVG::~TfmSVG() { core::TCore::Obj().View().Remove(this); }

// The multi-language form's table is the parent, so its messages are handled too.
const foundation::THandlerTable& TfmSVG::HandlerTable() {
  using T = TfmSVG;
  static const auto table = foundation::THandlerTable::Of<T>(&TMultiLanguageForm::HandlerTable(),
                                                             {{"rp_ViewIsReady", &T::rp_ViewIsReady},
                                                              {"rp_ShowImageEditor", &T::rp_ShowImageEditor},
                                                              {"rp_SaveFile", &T::rp_SaveFile},
                                                              {"rp_Finalize", &T::rp_Finalize}});
  return table;
}

void TfmSVG::rp_ViewIsReady(TJsonData& AJsonData) {
  TMultiLanguageForm::rp_ViewIsReady(AJsonData);
  frWeb().Prepare();
}

// A fresh load on each request, with the current language in the address.
void TfmSVG::rp_ShowImageEditor(TJsonData&) {
  frWeb().Load(foundation::AppFolder() + "ImageEditor/index.html?language=" + core::Language());
  RestoreAndShow();
}

void TfmSVG::rp_SaveFile(TJsonData& AJsonData) {
  // Only the image editor's own tag, "svg", is answered.
  if (AJsonData.GetValues("Tag") != "svg") return;
  // "svg" is the default extension for a name typed without one.
  const auto path = OnFileDialog(this, {TFileDialogRequest::TKind::Save, kFilter, "svg"});
  if (!path) return;
  // Writes what the slot holds at that moment.
  foundation::SaveTextToUTF8(*path, foundation::TNamedShareMemory::Read("svg.text"));
}

void TfmSVG::rp_Finalize(TJsonData&) { close(); }

// The page is loaded anew on every showing: a drawing it has not stored yet would be lost.
void TfmSVG::FormClose() { RunPageScript("save_text()"); }

}  // namespace windows
