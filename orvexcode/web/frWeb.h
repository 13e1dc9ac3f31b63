#pragma once

// The web view of every OrvexCode window. In the main window it is the lesson browser: it composes
// the login, home, level and lesson addresses from the settings, recognises the learning site's
// login answer, keeps the student inside the content sites (other sites open in the system
// browser, downloads go to the downloader program, pop-ups to the web window) and replaces a
// failed content page by the 404 page. With browsing switched off it is only a view whose window
// loads its page itself.
// Threading: the user-interface thread; the engine's events and its source answers arrive there.

#include <QPointer>
#include <QUrl>
#include <functional>
#include <string>

#include "foundation/gui/MultiLanguage.h"

class QWebEngineView;
class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;

namespace web {

class TWebPage;

// The engine's address for a location: a path of the program folder becomes a file address that
// keeps its query ("index.html?gcodes=..."), which a local-file conversion would encode into the
// file name; anything else is taken as an address.
QUrl AddressUrl(const std::string& AAddress);

// What the frame needs of the learning-site service; unset members count as not logged in with
// empty codes.
struct TLearningSite {
  std::function<std::string()> Codes;
  std::function<std::string()> UserID;
  std::function<std::string()> UserLevel;
  std::function<bool()> IsLogined;
  std::function<void(const std::string& ASource)> SetLoginResult;
};

class TfrWeb : public foundation::TMultiLanguageFrame {
 public:
  explicit TfrWeb(QWidget* AParent = nullptr);
  ~TfrWeb() override;

  void Prepare();
  void GoHome();
  void GoLogin();
  void GoLevel(const std::string& ALevel);
  void GoURL(const std::string& AURL);
  void Refresh();
  void RefreshContent();
  // Loads the address as it is, also with browsing switched off: the secondary windows load their
  // own pages this way.
  void Load(const std::string& AAddress);

  bool DisableBrowsing() const { return FDisableBrowsing; }
  void SetDisableBrowsing(bool AValue) { FDisableBrowsing = AValue; }
  bool HideScrollBar() const { return FHideScrollBar; }
  void SetHideScrollBar(bool AValue) { FHideScrollBar = AValue; }
  std::string CurrentURL() const { return FCurrentURL; }

  QWebEngineView* Chromium() const { return FChromium; }
  TLearningSite LearningSite;

  // Where leaving addresses go; by default the program folder's "downloader" and "xdg-open", both
  // started with the address as their one argument.
  std::function<void(const std::string& AURL)> OnDownload;
  std::function<void(const std::string& AURL)> OnOpenExternal;

  void rp_LoadURL(foundation::TJsonData& AJsonData);
  void rp_SystemRunJS(foundation::TJsonData& AJsonData);
  static const foundation::THandlerTable& HandlerTable();
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }

 private:
  bool BeforeBrowse(const QUrl& AURL);
  void BeforePopup(QWebEngineNewWindowRequest& ARequest);
  void LoadingChanged(const QWebEngineLoadingInfo& AInfo);
  void LoadEnd(const QUrl& AURL);
  void LoginAnswer(const std::string& ASource);
  void LoadError(const QUrl& AURL);
  void ShowContextMenu(const QPoint& APosition);
  void Download(const std::string& AURL);
  void OpenExternal(const std::string& AURL);

  QWebEngineView* FChromium = nullptr;
  TWebPage* FPage = nullptr;
  std::string FCurrentURL;
  bool FIsFirstLoading = false;
  bool FDisableBrowsing = false;
  bool FHideScrollBar = false;
};

}  // namespace web
