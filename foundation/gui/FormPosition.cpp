/*
 * Keeps a window's placement in a per-program ini file and fits windows into the available area of
 * their screen. FormPositionFile names the file. SaveFormPosition writes the keys.
 * LoadFormPosition reads them, falls back to the defaults when the saved position is on no
 * monitor, and passes the result through FitIntoArea. FitOnScreen and LargeEnoughToKeep share
 * FitArea, which cuts the area down above the band registered with SetUncoveredBand. ReduceFlicker
 * walks the widget tree recursively.
 */
#include "FormPosition.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "foundation/Folders.h"
#include "foundation/IniFile.h"
#include "foundation/ScreenFit.h"
#include "foundation/TextUtils.h"

namespace foundation {

namespace {

// The "tag" value that makes ReduceFlicker leave a widget's own background alone.
constexpr int kExcludedTag = 99999;
// Below this height the room above the uncovered band is too small to work in: the window may
// cover the band then.
constexpr int kMinRoomAboveBand = 300;

// A function-local static, so it is built on first use; it stays an empty function until
// SetUncoveredBand is called.
std::function<QRect()>& UncoveredBand() {
  static std::function<QRect()> band;
  return band;
}

TScreenRect ToScreenRect(const QRect& ARect) { return {ARect.x(), ARect.y(), ARect.width(), ARect.height()}; }

std::string Section(QWidget* AWindow) { return AWindow->objectName().toStdString(); }

}  // namespace

std::string FormPositionFile(const std::string& AFolder) {
  std::string folder = AFolder.empty() ? AppFolder() : AFolder;
  EnsureLastChar(folder, '/');
  const std::string path = AppFileName();
  // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is taken.
  const std::string program = path.substr(path.rfind('/') + 1);
  // Programs here carry no extension: "OrvexCode" gives "OrvexCode.ini", "tool.bin" gives "tool.ini".
  const auto dot = program.rfind('.');
  return folder + (dot == std::string::npos ? program + "." : program.substr(0, dot + 1)) + "ini";
}

void SaveFormPosition(const std::string& AFolder, QWidget* AWindow) {
  if (!AWindow) return;
  // Only a given folder is created; the program folder is not.
  if (!AFolder.empty()) ForceDirectories(AFolder);
  const std::string file = FormPositionFile(AFolder), section = Section(AWindow);
  // A maximized window writes only "Maximized", so the last normal placement stays in the file.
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
  // Missing keys give the top-left 0, 0 and the default size.
  int left = ReadIniInt(file, section, "Left", 0);
  int top = ReadIniInt(file, section, "Top", 0);
  int width = ReadIniInt(file, section, "Width", ADefaultWidth);
  int height = ReadIniInt(file, section, "Height", ADefaultHeight);
  // The area comes from the saved top-left before the on-screen check; when that point is on no
  // screen, AvailableArea falls back to the window's screen or the primary one.
  const QRect area = AvailableArea(AWindow, QPoint(left, top));
  if (!PointOnScreen(left, top)) {
    left = area.left();
    top = area.top();
    width = ADefaultWidth;
    height = ADefaultHeight;
  }
  const TScreenRect placed = FitIntoArea({left, top, width, height}, 0, 0, ToScreenRect(area));
  AWindow->move(placed.Left, placed.Top);
  AWindow->resize(placed.Width, placed.Height);
  // The maximized flag is added to the current window state after the normal geometry has been
  // set.
  if (ReadIniInt(file, section, "Maximized", 0) == 1) AWindow->setWindowState(AWindow->windowState() | Qt::WindowMaximized);
}

namespace {

// The room FitOnScreen gives AWindow.
TScreenRect FitArea(const QWidget* AWindow, bool AKeepBandClear) {
  // The screen is chosen by the window's centre, not its top-left.
  TScreenRect area = ToScreenRect(AvailableArea(AWindow, AWindow->geometry().center()));
  if (AKeepBandClear && UncoveredBand()) {
    const QRect band = UncoveredBand()();
    // An empty or invalid band rectangle leaves the whole screen area.
    if (band.isValid()) area = AreaAbove(area, band.top(), kMinRoomAboveBand);
  }
  return area;
}

}  // namespace

void FitOnScreen(QWidget* AWindow, int AMinWidth, int AMinHeight, bool AKeepBandClear) {
  // Maximized windows are left untouched.
  if (!AWindow || AWindow->isMaximized()) return;
  const TScreenRect area = FitArea(AWindow, AKeepBandClear);
  const TScreenRect placed = FitIntoArea(ToScreenRect(AWindow->geometry()), AMinWidth, AMinHeight, area);
  AWindow->setGeometry(placed.Left, placed.Top, placed.Width, placed.Height);
}

bool LargeEnoughToKeep(const QWidget* AWindow, int AMinWidth, int AMinHeight, bool AKeepBandClear) {
  if (!AWindow) return false;
  const TScreenRect area = FitArea(AWindow, AKeepBandClear);
  // Each minimum is capped by the room there is: a minimum width of 800 on a 700-wide area needs
  // only 700.
  return AWindow->width() >= std::min(AMinWidth, area.Width) && AWindow->height() >= std::min(AMinHeight, area.Height);
}

void SetUncoveredBand(std::function<QRect()> ABand) { UncoveredBand() = std::move(ABand); }

QRect AvailableArea(const QWidget* AWindow, const QPoint& APoint) {
  const QScreen* screen = QGuiApplication::screenAt(APoint);
  if (!screen && AWindow) screen = AWindow->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  // Used only when no screen exists at all.
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

bool PointOnScreen(int AX, int AY) {
  for (const QScreen* screen : QGuiApplication::screens()) {
    // QRect::contains counts x up to x + width - 1, so a point on the right or bottom edge belongs
    // to no screen.
    if (screen->geometry().contains(AX, AY)) return true;
  }
  return false;
}

void ReduceFlicker(QWidget* AControl) {
  // A label is skipped together with its children, because the return comes before the recursion.
  if (!AControl || qobject_cast<QLabel*>(AControl)) return;
  // A tagged widget keeps its setting, but its children are still visited below.
  if (AControl->property("tag").toInt() != kExcludedTag) AControl->setAutoFillBackground(true);
  for (QObject* child : AControl->children()) {
    if (auto* widget = qobject_cast<QWidget*>(child)) ReduceFlicker(widget);
  }
}

}  // namespace foundation
