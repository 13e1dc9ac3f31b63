// The teacher's viewer: logs in to the call center, serves the students' questions, and sees and
// controls a student's screen through the relay.

#include <QApplication>
#include <iostream>

#include "MainWindow.h"
#include "ViewerOptions.h"
#include "foundation/gui/CloseOnSignals.h"

int main(int argc, char** argv) {
  // The command line is read before any window system is needed, so that a wrong one is told as
  // such on a machine without a display too.
  const auto options = teacher::TViewerOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    std::cerr << teacher::TViewerOptions::Usage() << "\n";
    return 2;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName("teacherview");
  teacher::TMainWindow window(*options);
  window.show();
  // Logout, shutdown and kill end the remote session and the call as closing the window does.
  const foundation::TCloseOnSignals closeOnSignals([&window] { window.close(); });
  return application.exec();
}
