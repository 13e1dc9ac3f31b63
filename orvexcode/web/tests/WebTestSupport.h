#pragma once

// What the web tests share: the application with the engine's environment (own cache folder, no
// sandbox as root), pages loaded and scripts run with a time limit, and a bus listener that keeps
// the messages pages send.

#include <QString>
#include <QVariant>
#include <string>
#include <vector>

#include "foundation/BusObserver.h"

class QWebEnginePage;

namespace webtest {

// Sets the environment before the QApplication is made, then makes it.
void EnsureWebApp();
// Loads AURL into APage; false when it did not finish within the limit or failed.
bool LoadAndWait(QWebEnginePage& APage, const QString& AURL);
// The script's value; an invalid QVariant when it did not answer within the limit.
QVariant RunScript(QWebEnginePage& APage, const QString& AScript);
// Runs the event loop until APredicate holds or the limit passes; returns APredicate().
bool WaitFor(const std::function<bool()>& APredicate, int AMilliseconds = 10000);
// Writes AText into the file AFileName, making its folder.
void WriteFile(const std::string& AFileName, const std::string& AText);
std::string ReadFile(const std::string& AFileName);

// Keeps every message whose code it has a handler for, as its JSON text.
class TBusRecorder : public foundation::TBusObserver {
 public:
  TBusRecorder();
  ~TBusRecorder() override;
  std::vector<foundation::TJsonData> Messages;
  // The messages with code ACode.
  std::vector<foundation::TJsonData> Of(const std::string& ACode) const;
  void Keep(foundation::TJsonData& AMessage) { Messages.push_back(AMessage); }
  static const foundation::THandlerTable& HandlerTable();
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }
};

}  // namespace webtest
