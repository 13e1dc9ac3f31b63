/*
 * Checks TDoctorWindow with lambdas for examining and fixing: the examine lambda returns prepared
 * report lists and the fix lambda records which finding it received. The tests read the window's
 * label and buttons to see the advice text, when the root-fix button shows, and how names in the
 * text are escaped.
 */
#include "driver/window/DoctorWindow.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "QtTestApp.h"

namespace {

using driver::TBoardReport;
using driver::TFinding;

// Finds a button by its exact text, or nullptr when none has it.
QPushButton* Button(QWidget& AWindow, const QString& AText) {
  for (QPushButton* button : AWindow.findChildren<QPushButton*>()) {
    if (button->text() == AText) return button;
  }
  return nullptr;
}

TBoardReport Report(TFinding AFinding) {
  TBoardReport report;
  report.Finding = AFinding;
  report.Chip = "CH340";
  report.UsbId = "1a86:7523";
  report.Module = "ch341";
  report.Port = "/dev/ttyUSB0";
  report.Group = "dialout";
  return report;
}

// The window shows what the doctor finds each time it looks, offers the fix only when one needs
// root, applies it to the report that needs it, and looks again afterwards.
TEST(DoctorWindow, OffersTheRootFixOnlyWhenOneHelpsAndLooksAgainAfterIt) {
  // Makes sure a Qt application exists before any widget is built.
  foundation::QtTestApp();
  std::vector<std::vector<TBoardReport>> looks = {
      {Report(TFinding::NoPermission)}, {Report(TFinding::Ready)}};
  size_t look = 0;
  std::vector<TFinding> fixed;
  // Each call returns the next list and then keeps returning the last; look counts the calls, so
  // the first look finds NoPermission and later ones Ready.
  driver::TDoctorWindow window([&] { return looks[std::min(look++, looks.size() - 1)]; },
                               [&](const TBoardReport& AReport) {
                                 fixed.push_back(AReport.Finding);
                                 return true;
                               },
                               "ana");
  window.show();
  QLabel* text = window.findChild<QLabel*>();
  ASSERT_NE(text, nullptr);
  QPushButton* fix = Button(window, "Fix it (administrator)");
  ASSERT_NE(fix, nullptr);
  EXPECT_TRUE(text->text().contains("not allowed to open"));
  EXPECT_TRUE(text->text().contains("usermod -aG dialout ana"));
  EXPECT_TRUE(fix->isVisible());

  fix->click();
  EXPECT_EQ(fixed, std::vector<TFinding>{TFinding::NoPermission});
  EXPECT_TRUE(text->text().contains("ready on /dev/ttyUSB0"));
  EXPECT_FALSE(fix->isVisible()) << "nothing left that needs root";
  // Exactly two looks: one when the window is built and one after the fix.
  EXPECT_EQ(look, 2u);
}

TEST(DoctorWindow, AProgramHoldingThePortIsNamedWithoutAFix) {
  foundation::QtTestApp();
  TBoardReport held = Report(TFinding::HeldByProgram);
  held.Holder = "screen <1>";
  held.HolderPid = 4242;
  driver::TDoctorWindow window([&] { return std::vector<TBoardReport>{held}; },
                               [](const TBoardReport&) { return true; }, "ana");
  window.show();
  const QString text = window.findChild<QLabel*>()->text();
  // The holder's angle brackets arrive escaped, so they show as text in the rich-text label.
  EXPECT_TRUE(text.contains("screen &lt;1&gt;")) << "names are shown as text, not markup";
  EXPECT_TRUE(text.contains("4242"));
  EXPECT_FALSE(Button(window, "Fix it (administrator)")->isVisible());
}

}  // namespace
