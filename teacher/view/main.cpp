// The teacher's viewer: logs in to the call center, serves the students' questions, and sees and
// controls a student's screen through the relay.

#include <QApplication>
#include <iostream>

#include "MainWindow.h"
#include "ViewerOptions.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("teacherview");
  std::vector<std::string> arguments;
  for (const QString& argument : QApplication::arguments().mid(1)) arguments.push_back(argument.toStdString());
  const auto options = teacher::TViewerOptions::Parse(arguments);
  if (!options) {
    std::cerr << teacher::TViewerOptions::Usage() << "\n";
    return 2;
  }
  teacher::TMainWindow window(*options);
  window.show();
  return application.exec();
}
