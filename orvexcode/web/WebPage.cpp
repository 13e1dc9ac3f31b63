#include "WebPage.h"

#include "PageBridge.h"
#include "PageTrust.h"
#include "WebProfile.h"
#include "foundation/Trace.h"

namespace web {

TWebPage::TWebPage(QObject* AParent) : QWebEnginePage(OrvexProfile(), AParent) { ApplyWebSettings(settings()); }

bool TWebPage::acceptNavigationRequest(const QUrl& AURL, NavigationType, bool AIsMainFrame) {
  return !OnBeforeBrowse || OnBeforeBrowse(AURL, AIsMainFrame);
}

bool TWebPage::javaScriptPrompt(const QUrl& ASecurityOrigin, const QString& AMessage, const QString& ADefaultValue,
                                QString* AResult) {
  if (AMessage != TPageBridge::Marker()) {
    return QWebEnginePage::javaScriptPrompt(ASecurityOrigin, AMessage, ADefaultValue, AResult);
  }
  // The check is made here, where the call arrives, and not only by the script leaving App out:
  // a foreign page can send the marker itself.
  if (!IsTrustedCaller(url(), ASecurityOrigin)) {
    foundation::Trace("TWebPage.javaScriptPrompt - no App for " + ASecurityOrigin.toString().toStdString() + " in " +
                      url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toStdString());
    return false;
  }
  *AResult = TPageBridge::Answer(ADefaultValue);
  return true;
}

void TWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& AMessage, int, const QString&) {
  foundation::Trace("Console - " + AMessage.toStdString());
}

}  // namespace web
