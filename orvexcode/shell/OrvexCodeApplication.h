#pragma once

// The application object: every error that reaches the event loop is traced with its message and
// otherwise ignored, so that no internal failure shows a dialog or ends the program.
// Threading: the user-interface thread only.

#include <QApplication>

namespace shell {

class TOrvexCodeApplication : public QApplication {
 public:
  TOrvexCodeApplication(int& AArgc, char** AArgv);
  bool notify(QObject* AReceiver, QEvent* AEvent) override;
};

}  // namespace shell
