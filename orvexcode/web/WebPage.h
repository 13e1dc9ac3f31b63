#pragma once

// A page of OrvexCode's profile: answers App's prompts through the page bridge when they come from
// one of our own documents (and nothing at all otherwise), traces the page's console, and asks its
// owner about every navigation before the engine follows it.
// Threading: the user-interface thread.

#include <QWebEnginePage>
#include <functional>

namespace web {

class TWebPage : public QWebEnginePage {
 public:
  explicit TWebPage(QObject* AParent = nullptr);

  // Asked for every navigation of every frame; false cancels it. Unset: every navigation proceeds.
  std::function<bool(const QUrl& AURL, bool AIsMainFrame)> OnBeforeBrowse;

 protected:
  bool acceptNavigationRequest(const QUrl& AURL, NavigationType AType, bool AIsMainFrame) override;
  bool javaScriptPrompt(const QUrl& ASecurityOrigin, const QString& AMessage, const QString& ADefaultValue,
                        QString* AResult) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel ALevel, const QString& AMessage, int ALineNumber,
                                const QString& ASourceID) override;
};

}  // namespace web
