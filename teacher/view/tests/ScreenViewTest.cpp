/*
 * Checks how TScreenView fits the student's picture into the widget with its aspect ratio kept,
 * and maps widget points back to the student's pixels, or to nothing in the bands outside the
 * picture.
 */
#include <gtest/gtest.h>

#include <QtTestApp.h>
#include <teacher/view/ScreenView.h>
#include <teacher/viewer/RemoteViewerLink.h>

namespace teacher {
namespace {

// TQtApplicationFirst is the first base, so it is constructed before Link and before any view.
struct ScreenView : foundation::TQtApplicationFirst, ::testing::Test {
  TRemoteViewerLink Link;
};

TEST_F(ScreenView, PointsOverThePictureMapBackToTheStudentsPixels) {
  TScreenView view(Link);
  view.resize(960, 700);
  EXPECT_FALSE(view.StudentPoint(QPoint(10, 10))) << "no picture yet";
  // A 1920 x 1080 screen fits as 960 x 540, centred with 80 pixels above and below.
  view.SetPicture(QImage(1920, 1080, QImage::Format_RGB32));
  EXPECT_EQ(view.PictureRect(), QRect(0, 80, 960, 540));
  struct TCase {
    const char* Description;
    QPoint Widget;
    std::optional<QPoint> Student;
  };
  const TCase cases[] = {
      {"the picture's top left", {0, 80}, QPoint(0, 0)},
      {"the picture's bottom right", {959, 619}, QPoint(1918, 1078)},
      {"the middle", {480, 350}, QPoint(960, 540)},
      {"in the band above", {480, 79}, std::nullopt},
      {"in the band below", {480, 620}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(view.StudentPoint(c.Widget), c.Student) << c.Description;

  // A tall, narrow window: bands left and right instead.
  view.resize(400, 900);
  EXPECT_EQ(view.PictureRect(), QRect(0, 337, 400, 225));
  // A scale of 400/1920 gives 225 rows and (900 - 225) / 2 = 337; then 399 x 4.8 = 1915.2 and (561
  // - 337) x 4.8 = 1075.2, each cut to a whole pixel.
  EXPECT_EQ(view.StudentPoint(QPoint(399, 561)), QPoint(1915, 1075));
}

}  // namespace
}  // namespace teacher
