#include "FormPosition.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "foundation/Folders.h"
#include "foundation/IniFile.h"
#include "foundation/TextUtils.h"

namespace foundation {

namespace {

constexpr int kExcludedTag = 99999;

std::string Section(QWidget* AWindow) { return AWindow->objectName().toStdString(); }

}  // namespace

std::string FormPositionFile(const std::string& AFolder) {
  std::string folder = AFolder.empty() ? AppFolder() : AFolder;
  EnsureLastChar(folder, '/');
  const std::string path = AppFileName();
  const std::string program = path.substr(path.rfind('/') + 1);
  // Programs here carry no extension: "OrvexCode" gives "OrvexCode.ini", "tool.bin" gives "tool.ini".
  const auto dot = program.rfind('.');
  return folder + (dot == std::string::npos ? program + "." : program.substr(0, dot + 1)) + "ini";
}

void SaveFormPosition(const std::string& AFolder, QWidget* AWindow) {
  if (!AWindow) return;
  if (!AFolder.empty()) ForceDirectories(AFolder);
  const std::string file = FormPositionFile(AFolder), section = Section(AWindow);
  if (AWindow->isMaximized()) {
    WriteIniInt(file, section, "Maximized", 1);
    return;
  }
  WriteIniInt(file, section, "Maximized", 0);
  WriteIniInt(file, section, "Left", AWindow->x());
  WriteIniInt(file, section, "Top", AWindow->y());
  WriteIniInt(file, section, "Width", AWindow->width());
  WriteIniInt(file, section, "Height", AWindow->height());
}

void LoadFormPosition(const std::string& AFolder, QWidget* AWindow, int ADefaultWidth, int ADefaultHeight) {
  if (!AWindow) return;
  const std::string file = FormPositionFile(AFolder), section = Section(AWindow);
  int left = ReadIniInt(file, section, "Left", 0);
  int top = ReadIniInt(file, section, "Top", 0);
  int width = ReadIniInt(file, section, "Width", ADefaultWidth);
  int height = ReadIniInt(file, section, "Height", ADefaultHeight);
  if (!PointOnScreen(left, top)) {
    left = 0;
    top = 0;
    width = ADefaultWidth;
    height = ADefaultHeight;
  }
  AWindow->move(left, top);
  AWindow->resize(width, height);
  if (ReadIniInt(file, section, "Maximized", 0) == 1) AWindow->setWindowState(AWindow->windowState() | Qt::WindowMaximized);
}

bool PointOnScreen(int AX, int AY) {
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen->geometry().contains(AX, AY)) return true;
  }
  return false;
}

void ReduceFlicker(QWidget* AControl) {
  if (!AControl || qobject_cast<QLabel*>(AControl)) return;
  if (AControl->property("tag").toInt() != kExcludedTag) AControl->setAutoFillBackground(true);
  for (QObject* child : AControl->children()) {
    if (auto* widget = qobject_cast<QWidget*>(child)) ReduceFlicker(widget);
  }
}

}  // namespace foundation
