/*
 * Creates the single QApplication of a test program on first call and installs the main dispatcher
 * on it.
 */
#include "QtTestApp.h"

#include <QApplication>
#include <cstdlib>

#include "foundation/gui/QtDispatcher.h"

namespace foundation {

QApplication& QtTestApp() {
  // argc and argv are static because QApplication keeps referring to them for its whole lifetime.
  static int argc = 1;
  static char name[] = "qt-test";
  static char* argv[] = {name, nullptr};
  // A function-local static is initialised once, even with several threads calling; the
  // application is never deleted.
  static QApplication* app = [] {
    // The last argument 0 keeps a platform that the environment already names.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    auto* created = new QApplication(argc, argv);
    InstallDispatcherOnQt();
    return created;
  }();
  return *app;
}

}  // namespace foundation
