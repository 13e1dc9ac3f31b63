#pragma once

// The simulation window: a small stay-on-top window with a browser of its own that shows a
// simulation page of the common folder and runs the scripts sent with "SystemRunJS" in it. Every
// showing starts a fresh browser: closing discards it, and the page is loaded 200 ms after the new
// browser is made.
// Threading: the user-interface thread only.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <string>

#include "foundation/BusObserver.h"

class QWebEngineView;

namespace windows {

class TfmSimulation : public QWidget, public foundation::TBusObserver {
 public:
  // ACentreOn: the main window, on which the window is centred when shown.
  explicit TfmSimulation(QWidget* ACentreOn = nullptr);
  ~TfmSimulation() override;

  // The current browser; null while the window has none.
  QWebEngineView* Browser() const { return FBrowser; }
  const std::string& Address() const { return FAddress; }
  QTimer& StartTimer() { return FtmStart; }

  void rp_ShowSimulation(foundation::TJsonData& AJsonData);
  void rp_SystemRunJS(foundation::TJsonData& AJsonData);
  void rp_Terminate(foundation::TJsonData& AJsonData);
  void tmStartTimer();
  static const foundation::THandlerTable& HandlerTable();
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }

 protected:
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  void FreeBrowser();

  QPointer<QWidget> FCentreOn;
  QPointer<QWidget> FHost;  // CEFWindowParent: the browser's host panel
  QWebEngineView* FBrowser = nullptr;
  QTimer FtmStart;
  std::string FAddress;
};

}  // namespace windows
