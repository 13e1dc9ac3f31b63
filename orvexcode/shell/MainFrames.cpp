#include "MainFrames.h"

#include <QLayout>
#include <QWebEngineView>

#include "FmMainOfOrvexCode.h"
#include "Pendalo.h"
#include "orvexcode/terminal/FrTerminal.h"
#include "orvexcode/web/frWeb.h"

namespace shell {

TMainFrames PlaceFrames(TfmMainOfOrvexCode& AWindow) {
  auto* frWeb = new web::TfrWeb(&AWindow.WebHost());
  AWindow.WebHost().layout()->addWidget(frWeb);
  auto* frTerminal = new TfrTerminal(&AWindow.TerminalHost());
  AWindow.TerminalHost().layout()->addWidget(frTerminal);

  frWeb->LearningSite.Codes = [] { return TPendalo::Obj().Codes(); };
  frWeb->LearningSite.UserID = [] { return TPendalo::Obj().UserID(); };
  frWeb->LearningSite.UserLevel = [] { return TPendalo::Obj().UserLevel(); };
  frWeb->LearningSite.IsLogined = [] { return TPendalo::Obj().IsLogined(); };
  frWeb->LearningSite.SetLoginResult = [](const std::string& ASource) { TPendalo::Obj().SetLoginResult(ASource); };

  TWebFrameLink& link = AWindow.Web();
  link.Prepare = [frWeb] { frWeb->Prepare(); };
  link.GoHome = [frWeb] { frWeb->GoHome(); };
  link.GoLogin = [frWeb] { frWeb->GoLogin(); };
  link.GoLevel = [frWeb](const std::string& ALevel) { frWeb->GoLevel(ALevel); };
  link.GoURL = [frWeb](const std::string& AURL) { frWeb->GoURL(AURL); };
  link.GoBack = [frWeb] { frWeb->Chromium()->back(); };
  link.RefreshContent = [frWeb] { frWeb->RefreshContent(); };
  link.HandlesLoadURL = true;
  link.RunJS = [frWeb](const std::string& AScript) {
    frWeb->Chromium()->page()->runJavaScript(QString::fromStdString(AScript));
  };

  AWindow.Terminal().Clear = [frTerminal] { frTerminal->Clear(); };
  AWindow.Terminal().Text = [frTerminal] { return frTerminal->Text(); };

  // The first page: the first load that ends on an address other than the blank start page.
  QObject::connect(frWeb->Chromium(), &QWebEngineView::loadFinished, &AWindow,
                   [window = &AWindow, view = frWeb->Chromium(), reported = false](bool AOk) mutable {
                     if (reported || !AOk || view->url().toString() == "about:blank") return;
                     reported = true;
                     if (window->OnFirstPageShown) window->OnFirstPageShown();
                   });
  return {frWeb, frTerminal};
}

}  // namespace shell
