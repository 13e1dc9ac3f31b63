/*
 * Creates the web view and terminal frames inside the window's host panels, and fills the command
 * and window callbacks with lambdas that reach them. The frames are parented to their hosts, so
 * the raw pointers captured here are usable only while the window stands. The commands, the login
 * state and the window meet only through these lambdas.
 */
#include "MainFrames.h"

#include <QLayout>
#include <QWebEngineView>

#include "BoardLink.h"
#include "Commands.h"
#include "FmMainOfOrvexCode.h"
#include "Pendalo.h"
#include "orvexcode/terminal/FrTerminal.h"
#include "orvexcode/web/frWeb.h"

namespace shell {

TMainFrames PlaceFrames(TfmMainOfOrvexCode& AWindow, TCommands& ACommands) {
  // Each host must already have a layout, because addWidget is called on it without a check.
  auto* frWeb = new web::TfrWeb(&AWindow.WebHost());
  AWindow.WebHost().layout()->addWidget(frWeb);
  auto* frTerminal = new TfrTerminal(&AWindow.TerminalHost(), SerialTerminalLink());
  AWindow.TerminalHost().layout()->addWidget(frTerminal);

  // These lambdas ask TPendalo on every call, so the web view sees the current login state and not
  // a copy of it.
  frWeb->LearningSite.Codes = [] { return TPendalo::Obj().Codes(); };
  frWeb->LearningSite.UserID = [] { return TPendalo::Obj().UserID(); };
  frWeb->LearningSite.UserLevel = [] { return TPendalo::Obj().UserLevel(); };
  frWeb->LearningSite.IsLogined = [] { return TPendalo::Obj().IsLogined(); };
  frWeb->LearningSite.SetLoginResult = [](const std::string& ASource) { TPendalo::Obj().SetLoginResult(ASource); };

  TWebFrameLink& link = ACommands.Web();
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

  ACommands.Terminal().Clear = [frTerminal] { frTerminal->Clear(); };
  ACommands.Terminal().Text = [frTerminal] { return frTerminal->Text(); };
  ACommands.Terminal().AddLine = [frTerminal](const std::string& ALine) { frTerminal->AddNotice(ALine); };

  ACommands.OnAsk = [window = &AWindow](const std::string& AText) { return window->Ask(AText); };
  ACommands.OnInform = [window = &AWindow](const std::string& AText) { window->Inform(AText); };
  ACommands.OnWindowTitle = [window = &AWindow](const std::string& ATitle) {
    window->setWindowTitle(QString::fromStdString(ATitle));
  };
  ACommands.OnCaption = [window = &AWindow](const std::string& ACaption) { window->SetCaption(ACaption); };
  // The window's Ctrl+L reaches the commands through this callback.
  AWindow.OnListFiles = [commands = &ACommands] { commands->ListFiles(); };

  // The first page: the first load that ends on an address other than the blank start page.
  QObject::connect(frWeb->Chromium(), &QWebEngineView::loadFinished, &AWindow,
                   [window = &AWindow, view = frWeb->Chromium(), reported = false](bool AOk) mutable {
                     // Failed loads and the blank start page are skipped. The mutable flag
                     // "reported" makes the callback run at most once. The window, as the context
                     // object, ends the connection when it is destroyed.
                     if (reported || !AOk || view->url().toString() == "about:blank") return;
                     reported = true;
                     if (window->OnFirstPageShown) window->OnFirstPageShown();
                   });
  return {frWeb, frTerminal};
}

}  // namespace shell
