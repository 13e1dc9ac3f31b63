#include "WebPage.h"

#include "PageBridge.h"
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
  *AResult = TPageBridge::Answer(ADefaultValue);
  return true;
}

void TWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& AMessage, int, const QString&) {
  foundation::Trace("Console - " + AMessage.toStdString());
}

}  // namespace web
