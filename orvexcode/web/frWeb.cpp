/*
 * A frame holding one web engine view whose page is a TWebPage. It loads lesson, login and level
 * pages built from the core roots and learning-site values, and routes every navigation and pop-up
 * through the navigation rules: external addresses go to the system opener and downloads to the
 * downloader. Prepare loads about:blank first, and that page's first successful load starts
 * GoHome. Later loads are checked for the login result page, whose HTML decides between home,
 * login and a level notice. A failed content page is replaced by 404.html through a request to the
 * core view.
 */
#include "frWeb.h"

#include <QMenu>
#include <QProcess>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>

#include "NavigationRules.h"
#include "PageBridge.h"
#include "PageTrust.h"
#include "WebPage.h"
#include "foundation/Folders.h"
#include "foundation/LanguageStrings.h"
#include "foundation/Trace.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"

namespace web {

using foundation::Trace;

namespace {

constexpr int kRefreshCommand = 65281;
constexpr int kBackwardCommand = 65282;

bool Contains(const std::string& AText, const std::string& APiece) { return AText.find(APiece) != std::string::npos; }

// A failure to start is traced under the caller's name; nothing else reports it.
void StartDetached(const QString& AProgram, const std::string& AArgument, const char* ACaller) {
  if (!QProcess::startDetached(AProgram, {QString::fromStdString(AArgument)})) {
    Trace(std::string(ACaller) + " - cannot start " + AProgram.toStdString());
  }
}

}  // namespace

QUrl AddressUrl(const std::string& AAddress) {
  if (!AAddress.empty() && AAddress[0] == '/') return QUrl("file://" + QString::fromStdString(AAddress));
  return QUrl(QString::fromStdString(AAddress));
}

TfrWeb::TfrWeb(QWidget* AParent) : foundation::TMultiLanguageFrame(AParent) {
  setObjectName("frWeb");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FChromium = new QWebEngineView(this);
  FChromium->setObjectName("Chromium");
  FPage = new TWebPage(FChromium);
  FChromium->setPage(FPage);
  layout->addWidget(FChromium);

  // The main-frame flag is dropped, so frames are judged by the same rules as the page.
  FPage->OnBeforeBrowse = [this](const QUrl& AURL, bool) { return BeforeBrowse(AURL); };
  connect(FPage, &QWebEnginePage::newWindowRequested, this,
          [this](QWebEngineNewWindowRequest& ARequest) { BeforePopup(ARequest); });
  connect(FPage, &QWebEnginePage::loadingChanged, this,
          [this](const QWebEngineLoadingInfo& AInfo) { LoadingChanged(AInfo); });
  FChromium->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FChromium, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) { ShowContextMenu(APos); });

  core::TCore::Obj().View().Add(this);
}

TfrWeb::~TfrWeb() {
  core::TCore::Obj().View().Remove(this);
  // The page goes before the view and the profile it stands on.
  FChromium->setPage(nullptr);
  delete FPage;
}

// Adds the two bus messages to the inherited table, mapping each name to its handler.
const foundation::THandlerTable& TfrWeb::HandlerTable() {
  static const auto table = foundation::THandlerTable::Of<TfrWeb>(
      &TMultiLanguageFrame::HandlerTable(),
      {{"rp_LoadURL", &TfrWeb::rp_LoadURL}, {"rp_SystemRunJS", &TfrWeb::rp_SystemRunJS}});
  return table;
}

// Goes through GoURL, so the address is completed and FDisableBrowsing applies.
void TfrWeb::rp_LoadURL(foundation::TJsonData& AJsonData) { GoURL(AJsonData.GetValues("URL")); }

void TfrWeb::rp_SystemRunJS(foundation::TJsonData& AJsonData) {
  FPage->runJavaScript(QString::fromStdString(AJsonData.GetValues("Value")));
}

// FCurrentURL keeps the address as given, before AddressUrl, so Refresh repeats the same text.
void TfrWeb::Load(const std::string& AAddress) {
  FCurrentURL = AAddress;
  FChromium->load(AddressUrl(AAddress));
}

// Sets the flag LoadEnd waits for: the blank page's successful load then starts GoHome.
void TfrWeb::Prepare() {
  FIsFirstLoading = true;
  FChromium->load(QUrl("about:blank"));
}

void TfrWeb::GoHome() {
  if (FDisableBrowsing) return;
  if (core::FreeVersion()) {
    Load(core::LessonRoot() + "free.html");
    return;
  }
  // Missing learning-site callbacks give empty values. Both values are percent-encoded, so a user
  // ID such as "a&b" stays one value ("a%26b").
  const std::string codes = QueryValue(LearningSite.Codes ? LearningSite.Codes() : std::string());
  const std::string userID = QueryValue(LearningSite.UserID ? LearningSite.UserID() : std::string());
  const std::string address =
      core::LessonRoot() + foundation::Format("index.html?gcodes=%s&user_id=%s", codes.c_str(), userID.c_str());
  Trace("GoHome - " + address);
  Load(address);
}

void TfrWeb::GoLogin() {
  if (FDisableBrowsing) return;
  if (core::FreeVersion()) {
    Load(core::LessonRoot() + "free.html");
    return;
  }
  const std::string codes = QueryValue(LearningSite.Codes ? LearningSite.Codes() : std::string());
  const std::string userID = QueryValue(LearningSite.UserID ? LearningSite.UserID() : std::string());
  const std::string address =
      core::ContentRoot() + core::ProductName() + "/" +
      foundation::Format("Select/login-%s.html?gcodes=%s&user_id=%s", core::Country().c_str(), codes.c_str(),
                         userID.c_str());
  Trace("GoLogin - " + address);
  Load(address);
}

void TfrWeb::GoLevel(const std::string& ALevel) {
  if (FDisableBrowsing) return;
  // Unlike GoHome and GoLogin, no free-version check is made here.
  const std::string address = core::ContentRoot() + core::ProductName() + "/" +
                              foundation::Format("Select/list-%s.html?gcode=%s", core::Country().c_str(),
                                                 QueryValue(ALevel).c_str());
  Trace("GoLevel - " + address);
  Load(address);
}

void TfrWeb::GoURL(const std::string& AURL) {
  if (FDisableBrowsing) return;
  const std::string address = CompleteAddress(AURL);
  Trace("GoURL - " + address);
  Load(address);
}

void TfrWeb::Refresh() {
  Trace("Refresh - " + FCurrentURL);
  Load(FCurrentURL);
}

void TfrWeb::RefreshContent() {
  // The page in view, which a student may have reached by a link since the program last loaded an
  // address: closing the block window must not take them back to where the program started.
  const QUrl shown = FChromium->url();
  // about:blank or an empty or invalid URL falls back to the address the program last loaded.
  const bool showsPage = shown.isValid() && !shown.isEmpty() && shown.scheme() != QLatin1String("about");
  const std::string address = showsPage ? shown.toString().toStdString() : FCurrentURL;
  Trace("RefreshContent - " + address);
  Load(address);
}

bool TfrWeb::BeforeBrowse(const QUrl& AURL) {
  const std::string address = AURL.toString().toStdString();
  Trace(foundation::Format("BeforeBrowse (%s) - %s", objectName().toStdString().c_str(), address.c_str()));
  // ExternalDomains is read again for each navigation. Returning false cancels the navigation; the
  // engine then reports it as aborted, which LoadingChanged ignores.
  switch (NavigationFor(address, ExternalDomains())) {
    case TNavigation::External:
      OpenExternal(address);
      return false;
    case TNavigation::Download:
      Download(DownloadAddress(address));
      return false;
    case TNavigation::Refuse:
      Trace("BeforeBrowse - refused an address no program of ours opens: " + address);
      return false;
    case TNavigation::Proceed:
      break;
  }
  return true;
}

void TfrWeb::BeforePopup(QWebEngineNewWindowRequest& ARequest) {
  // Not opening the request in a page cancels the pop-up.
  const std::string address = ARequest.requestedUrl().toString().toStdString();
  Trace("ChromiumBeforePopup - " + address);
  // Our pages announce their pop-ups through App; a pop-up nobody announced comes from a foreign
  // frame, and a foreign page opens nothing in our windows.
  const std::optional<std::string> title = TPageBridge::TakePopupName();
  if (!title || !IsTrustedPage(FPage->url())) {
    Trace("ChromiumBeforePopup - refused a pop-up of a foreign page: " + address);
    return;
  }
  switch (NavigationFor(address, ExternalDomains())) {
    case TNavigation::External:
      OpenExternal(address);
      return;
    case TNavigation::Refuse:
      Trace("ChromiumBeforePopup - refused an address no program of ours opens: " + address);
      return;
    // Download addresses are not sent to the downloader here; like ordinary ones, they go to
    // sp_ShowWeb with the announced name as title.
    case TNavigation::Download:
    case TNavigation::Proceed:
      break;
  }
  core::TCore::Obj().View().sp_ShowWeb(*title, address);
}

void TfrWeb::LoadingChanged(const QWebEngineLoadingInfo& AInfo) {
  // Only success and failure are handled; other statuses are ignored.
  if (AInfo.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
    LoadEnd(AInfo.url());
  } else if (AInfo.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
    // A navigation cancelled by the rules above ends as "aborted": no failure of the page.
    if (AInfo.errorDomain() == QWebEngineLoadingInfo::ConnectionErrorDomain && AInfo.errorCode() == -3) return;
    LoadError(AInfo.url());
  }
}

void TfrWeb::LoadEnd(const QUrl& AURL) {
  const std::string address = AURL.toString().toStdString();
  if (FIsFirstLoading && Contains(address, "about:blank")) {
    FIsFirstLoading = false;
    GoHome();
    return;
  }
  // The overflow style is applied again after every successful load, since each new document
  // starts without it.
  if (FHideScrollBar) FPage->runJavaScript("document.documentElement.style.overflow = 'hidden'");
  if (!Contains(address, "ex_login_result.asp")) return;
  // toHtml answers later; the QPointer keeps the callback from reaching a frame deleted in the
  // meantime.
  QPointer<TfrWeb> self(this);
  FPage->toHtml([self](const QString& ASource) {
    if (self) self->LoginAnswer(ASource.toStdString());
  });
}

void TfrWeb::LoginAnswer(const std::string& ASource) {
  if (LearningSite.SetLoginResult) LearningSite.SetLoginResult(ASource);
  // Without the callback, or when it reports no login, the login page is shown again.
  if (!(LearningSite.IsLogined && LearningSite.IsLogined())) {
    GoLogin();
    return;
  }
  const std::string level = LearningSite.UserLevel ? LearningSite.UserLevel() : std::string();
  // Only the Teacher product checks the level. "3" or "6" is a piece of "3, 6" and goes home; "5"
  // or an empty level gets the notice and the login page.
  if (!Contains(core::ProductName(), "Teacher") || (!level.empty() && Contains("3, 6", level))) {
    GoHome();
    return;
  }
  // The language table turns the written "\\n" into a line break.
  const std::string notice = foundation::LangText("MismatchUserLevel", "사용자 래밸이 맞지 않습니다.\\n학생용 버전을 사용하세요.");
  core::TCore::Obj().View().sp_SystemMessage(notice, 255);
  GoLogin();
}

void TfrWeb::LoadError(const QUrl& AURL) {
  const std::string address = AURL.toString().toStdString();
  Trace("ChromiumLoadError - " + address);
  if (IsFailedContentPage(address) || IsFailedContentPage(AURL.toLocalFile().toStdString())) {
    core::TCore::Obj().View().sp_LoadURL("404.html");
  }
}

void TfrWeb::ShowContextMenu(const QPoint& APosition) {
  QMenu menu(this);
  QAction* refresh = menu.addAction(QString::fromStdString(foundation::LangText("Refresh", "새로고침")));
  refresh->setData(kRefreshCommand);
  QAction* backward = menu.addAction(QString::fromStdString(foundation::LangText("backward", "뒤로 가기")));
  backward->setData(kBackwardCommand);
  // exec blocks until the menu closes and returns null when nothing was chosen, so neither action
  // runs.
  QAction* chosen = menu.exec(FChromium->mapToGlobal(APosition));
  if (chosen == refresh) FPage->triggerAction(QWebEnginePage::Reload);
  if (chosen == backward) FPage->triggerAction(QWebEnginePage::Back);
}

// An OnDownload handler replaces the downloader program, which is otherwise started from the
// program folder.
void TfrWeb::Download(const std::string& AURL) {
  if (OnDownload) {
    OnDownload(AURL);
    return;
  }
  StartDetached(QString::fromStdString(foundation::AppFolder() + "downloader"), AURL, "TfrWeb.Download");
}

void TfrWeb::OpenExternal(const std::string& AURL) {
  if (OnOpenExternal) {
    OnOpenExternal(AURL);
    return;
  }
  // With no OnOpenExternal handler, xdg-open receives the address as its single argument.
  StartDetached(QStringLiteral("xdg-open"), AURL, "TfrWeb.OpenExternal");
}

}  // namespace web
