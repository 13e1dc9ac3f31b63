/*
 * Shows a simulation page in a browser of its own, separate from the shared web frame. A
 * "ShowSimulation" request checks the page name, shows and centres the window, and builds the host
 * panel and browser if none exists. It then loads the address after the 200 ms timer fires.
 * Scripts sent with "SystemRunJS" run in that browser. Closing tears the browser down again, so
 * the next request builds a new one.
 */
#include "FmSimulation.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "CentreOn.h"
#include "foundation/Folders.h"
#include "foundation/Trace.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/web/WebPage.h"
#include "orvexcode/web/frWeb.h"

namespace windows {

using foundation::TJsonData;

// A dialog that stays on top, with a title and a close button but no other title-bar buttons.
TfmSimulation::TfmSimulation(QWidget* ACentreOn)
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      FCentreOn(ACentreOn) {
  setObjectName("fmSimulation");
  setWindowTitle("Simulation");
  resize(400, 300);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FtmStart.setObjectName("tmStart");
  FtmStart.setInterval(200);
  QObject::connect(&FtmStart, &QTimer::timeout, this, [this] { tmStartTimer(); });
  // Registration lets the bus deliver this window's three requests.
  core::TCore::Obj().View().Add(this);
}

TfmSimulation::~TfmSimulation() {
  core::TCore::Obj().View().Remove(this);
  // FreeBrowser runs again here in case the window is destroyed without being closed.
  FreeBrowser();
}

const foundation::THandlerTable& TfmSimulation::HandlerTable() {
  using T = TfmSimulation;
  static const auto table = foundation::THandlerTable::Of<T>(nullptr, {{"rp_ShowSimulation", &T::rp_ShowSimulation},
                                                                       {"rp_SystemRunJS", &T::rp_SystemRunJS},
                                                                       {"rp_Terminate", &T::rp_Terminate}});
  return table;
}

void TfmSimulation::rp_ShowSimulation(TJsonData& AJsonData) {
  // The page is one folder of the simulations; a path would load any file the user can read.
  const std::string page = AJsonData.GetValues("Page");
  // The name must be a single folder: "robots" passes, but "", ".", "a/b" and "..\x" are refused
  // before anything is shown.
  if (page.empty() || page == "." || page.find_first_of("/\\") != std::string::npos || foundation::LeavesFolder(page)) {
    foundation::Trace("TfmSimulation.rp_ShowSimulation - refused the page name: " + page);
    return;
  }
  const bool wasHidden = !isVisible();
  show();
  // Centred once shown, when the window's frame is known.
  if (wasHidden) CentreOn(this, FCentreOn.data());
  if (FBrowser == nullptr) {
    // A host left by FreeBrowser may still be awaiting deleteLater; it is deleted now so two hosts
    // never share the layout.
    if (FHost) delete FHost.data();
    FHost = new QWidget(this);
    FHost->setObjectName("CEFWindowParent");
    auto* hostLayout = new QVBoxLayout(FHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    layout()->addWidget(FHost);
    FBrowser = new QWebEngineView(FHost);
    FBrowser->setObjectName("Chromium");
    // The program's page lets file pages read file addresses and gives them the App object.
    FBrowser->setPage(new web::TWebPage(FBrowser));
    hostLayout->addWidget(FBrowser);
    FHost->show();
  }
  // For "robots" this is CommonRoot() + "simulation/robots/index.html?language=" plus the current
  // language.
  FAddress = core::CommonRoot() + "simulation/" + page + "/index.html?language=" + core::Language();
  FtmStart.start();
}

void TfmSimulation::tmStartTimer() {
  FtmStart.stop();
  // The browser may have been freed while the timer ran; then nothing is loaded.
  if (FBrowser != nullptr) FBrowser->load(web::AddressUrl(FAddress));
}

void TfmSimulation::rp_SystemRunJS(TJsonData& AJsonData) {
  // Scripts sent while no browser exists are dropped.
  if (FBrowser != nullptr) FBrowser->page()->runJavaScript(QString::fromStdString(AJsonData.GetValues("Value")));
}

void TfmSimulation::rp_Terminate(TJsonData&) { close(); }

// The browser is freed on every close, not only when the window is destroyed.
void TfmSimulation::closeEvent(QCloseEvent* AEvent) {
  FreeBrowser();
  AEvent->accept();
}

void TfmSimulation::FreeBrowser() {
  // Stopped first, so a pending load cannot fire after the browser is gone.
  FtmStart.stop();
  if (FBrowser != nullptr) {
    // The page goes before the view it is shown in.
    QWebEnginePage* page = FBrowser->page();
    // Detached first, so the view does not keep a pointer to the deleted page.
    FBrowser->setPage(nullptr);
    delete page;
    FBrowser = nullptr;
  }
  if (FHost) {
    FHost->hide();
    // Deleted later, after the current event has finished using it.
    FHost->deleteLater();
  }
}

}  // namespace windows
