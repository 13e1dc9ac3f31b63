/*
 * Tests how a window's placement is saved to and restored from a per-program ini file in a
 * temporary folder, under a section named after the window's object name. Each test gets a folder
 * named after the process id, cleared in SetUp and TearDown, so runs do not see each other's
 * files. SaveFormPosition writes either the geometry with Maximized=0 or only Maximized=1.
 * LoadFormPosition restores that, or falls back to the origin and the given default size when
 * there is no file or the stored corner lies on no screen. PointOnScreen and ReduceFlicker are
 * checked on their own.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <filesystem>

#include "QtTestApp.h"
#include "foundation/IniFile.h"
#include "foundation/gui/FormPosition.h"

namespace foundation {
namespace {

// TQtApplicationFirst is listed as a base before the widget member, so the QApplication exists
// before window is constructed; Qt will not build a QWidget without one.
struct TPlacementFixture : ::testing::Test, TQtApplicationFirst {
  void SetUp() override {
    QtTestApp();
    // The folder ends in a slash; the next test shows FormPositionFile adds no second slash for it
    // and adds one when it is missing.
    folder = (std::filesystem::temp_directory_path() / ("form-position-" + std::to_string(::getpid()))).string() + "/";
    // Leftovers of an earlier run with the same pid are removed, so the first load sees no file.
    std::filesystem::remove_all(folder);
    // The object name is the ini section that every save and load of this window uses.
    window.setObjectName("fmSample");
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string folder;
  QWidget window;
};

TEST_F(TPlacementFixture, TheFileIsNamedAfterTheProgramInTheFolder) {
  EXPECT_EQ(FormPositionFile(folder), folder + "foundation_gui_tests.ini");
  EXPECT_EQ(FormPositionFile("/x/y"), "/x/y/foundation_gui_tests.ini");
}

TEST_F(TPlacementFixture, APlacementIsSavedAndRestored) {
  window.setGeometry(30, 40, 300, 200);
  SaveFormPosition(folder, &window);
  // Reading 0 rather than the default -1 shows that a normal save writes the flag too.
  EXPECT_EQ(ReadIniInt(FormPositionFile(folder), "fmSample", "Maximized", -1), 0);
  QWidget other;
  other.setObjectName("fmSample");
  // A second widget with the same object name reads the same section; the 1024x768 defaults go
  // unused because the saved place is on a screen.
  LoadFormPosition(folder, &other, 1024, 768);
  EXPECT_EQ(other.pos(), QPoint(30, 40));
  EXPECT_EQ(other.size(), QSize(300, 200));
}

TEST_F(TPlacementFixture, AMaximizedWindowStoresOnlyTheFlag) {
  window.showMaximized();
  SaveFormPosition(folder, &window);
  const std::string file = FormPositionFile(folder);
  EXPECT_EQ(ReadIniInt(file, "fmSample", "Maximized", -1), 1);
  // The "none" default coming back shows the Left key was never written.
  EXPECT_EQ(ReadIniStr(file, "fmSample", "Left", "none"), "none");
  QWidget other;
  other.setObjectName("fmSample");
  LoadFormPosition(folder, &other, 640, 480);
  EXPECT_TRUE(other.windowState() & Qt::WindowMaximized);
}

TEST_F(TPlacementFixture, NoFileOrAPlaceOnNoMonitorGivesTheDefaults) {
  // The folder does not exist yet, so this is the no-file case.
  LoadFormPosition(folder, &window, 640, 480);
  EXPECT_EQ(window.pos(), QPoint(0, 0));
  EXPECT_EQ(window.size(), QSize(640, 480));

  const std::string file = FormPositionFile(folder);
  // The folder must exist first: an ini write into a missing folder fails, as the ini tests show.
  std::filesystem::create_directories(folder);
  // Left 50000 is past any screen, so the stored place is rejected as a whole and even the valid
  // 300x200 size is not used.
  WriteIniInt(file, "fmSample", "Left", 50000);
  WriteIniInt(file, "fmSample", "Top", 10);
  WriteIniInt(file, "fmSample", "Width", 300);
  WriteIniInt(file, "fmSample", "Height", 200);
  LoadFormPosition(folder, &window, 640, 480);
  EXPECT_EQ(window.pos(), QPoint(0, 0));
  EXPECT_EQ(window.size(), QSize(640, 480));
}

TEST_F(TPlacementFixture, PointOnScreenExcludesTheRightAndBottomEdges) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_TRUE(PointOnScreen(screen.left(), screen.top()));
  // QRect::right() is left+width-1, so right() and bottom() are the last points inside.
  EXPECT_TRUE(PointOnScreen(screen.right(), screen.bottom()));
  // left+width is the first column past the screen.
  EXPECT_FALSE(PointOnScreen(screen.left() + screen.width(), screen.top()));
  EXPECT_FALSE(PointOnScreen(screen.left(), screen.top() + screen.height()));
  EXPECT_FALSE(PointOnScreen(screen.left() - 1, screen.top()));
}

TEST_F(TPlacementFixture, ReduceFlickerSkipsLabelsAndExcludedWidgets) {
  auto* label = new QLabel(&window);
  auto* button = new QPushButton(&window);
  auto* excluded = new QWidget(&window);
  // A tag of 99999 leaves that widget's own background alone; its children are still treated, as
  // inner shows.
  excluded->setProperty("tag", 99999);
  auto* inner = new QWidget(excluded);
  ReduceFlicker(&window);
  EXPECT_TRUE(window.autoFillBackground());
  EXPECT_FALSE(label->autoFillBackground());
  EXPECT_TRUE(button->autoFillBackground());
  EXPECT_FALSE(excluded->autoFillBackground());
  EXPECT_TRUE(inner->autoFillBackground());
}

}  // namespace
}  // namespace foundation
