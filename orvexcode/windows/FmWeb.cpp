/*
 * Shows the page a lesson opens as a pop-up in the shared web frame. "ShowWeb" sets the title,
 * remembers and loads the address and shows the window. After that, the page's own title replaces
 * the label whenever it changes.
 */
#include "FmWeb.h"

#include <QWebEngineView>

#include "orvexcode/core/Core.h"
#include "orvexcode/web/frWeb.h"

namespace windows {

using foundation::TJsonData;

TfmWeb::TfmWeb() : TWebWindow("fmWeb", "OrvexCode", 800, 600) {
  // Follows the page's title, so the title from ShowWeb lasts only until the page reports its own.
  QObject::connect(frWeb().Chromium(), &QWebEngineView::titleChanged, this,
                   [this](const QString& ATitle) { TitleLabel().setText(ATitle); });
  core::TCore::Obj().View().Add(this);
}

TfmWeb::~TfmWeb() { core::TCore::Obj().View().Remove(this); }

const foundation::THandlerTable& TfmWeb::HandlerTable() {
  using T = TfmWeb;
  static const auto table = foundation::THandlerTable::Of<T>(
      &TMultiLanguageForm::HandlerTable(),
      {{"rp_ViewIsReady", &T::rp_ViewIsReady}, {"rp_ShowWeb", &T::rp_ShowWeb}, {"rp_Finalize", &T::rp_Finalize}});
  return table;
}

void TfmWeb::rp_ViewIsReady(TJsonData& AJsonData) {
  TMultiLanguageForm::rp_ViewIsReady(AJsonData);
  frWeb().Prepare();
}

void TfmWeb::rp_ShowWeb(TJsonData& AJsonData) {
  TitleLabel().setText(QString::fromStdString(AJsonData.GetValues("Title")));
  FHomeURL = AJsonData.GetValues("URL");
  frWeb().Load(FHomeURL);
  RestoreAndShow();
}

void TfmWeb::rp_Finalize(TJsonData&) { close(); }

// Has the page store its text before the window hides.
void TfmWeb::FormClose() { RunPageScript("save_text()"); }

}  // namespace windows
