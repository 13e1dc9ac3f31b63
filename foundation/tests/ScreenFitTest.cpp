/*
 * Checks FitIntoArea and AreaAbove. FitIntoArea shrinks a window rectangle to the available area,
 * grows it to a minimum size and moves it inside the area. AreaAbove gives the part of an area
 * above a band when enough height is left there. Rectangles are left, top, width, height, as the
 * laptop constants show.
 */
#include "foundation/ScreenFit.h"

#include <gtest/gtest.h>

namespace foundation {
namespace {

// A 1366 x 768 screen whose panel takes the top 32 rows; at 200 % scaling the same screen is
// 683 x 384 logical pixels.
constexpr TScreenRect kLaptop{0, 32, 1366, 736};
// Each value of kLaptop halved.
constexpr TScreenRect kLaptopAt200{0, 16, 683, 368};

TEST(ScreenFitTest, AWindowIsSizedAndMovedIntoTheAvailableArea) {
  struct TCase {
    const char* Description;
    TScreenRect Window;
    int32_t MinWidth, MinHeight;
    TScreenRect Area, Expected;
  } cases[] = {
      {"a window that fits stays as it is", {100, 100, 800, 600}, 800, 600, kLaptop, {100, 100, 800, 600}},
      {"the block window's 1024 x 768 loses its bottom rows no more: it is as high as the area",
       {0, 0, 1024, 768}, 1024, 768, kLaptop, {0, 32, 1024, 736}},
      {"the main window at 200 % fits the scaled screen", {0, 0, 1024, 788}, 1024, 768, kLaptopAt200,
       {0, 16, 683, 368}},
      {"a place saved on a larger screen comes back from the right and the bottom", {1200, 600, 800, 600}, 0, 0,
       kLaptop, {566, 168, 800, 600}},
      {"a place above or left of the area comes in", {-300, -50, 400, 300}, 0, 0, kLaptop, {0, 32, 400, 300}},
      {"a size smaller than the minimum grows, within the area", {900, 500, 300, 200}, 800, 600, kLaptop,
       {566, 168, 800, 600}},
      {"a second screen right of the first", {1400, 10, 800, 600}, 0, 0, {1366, 0, 1920, 1040}, {1400, 10, 800, 600}},
  };
  for (const TCase& c : cases) {
    // Worked case, a place saved on a larger screen: the right edge 1200 + 800 = 2000 is past
    // 1366, so left becomes 1366 - 800 = 566. The area ends at 32 + 736 = 768, so top becomes 768
    // - 600 = 168.
    EXPECT_EQ(FitIntoArea(c.Window, c.MinWidth, c.MinHeight, c.Area), c.Expected) << c.Description;
  }
}

TEST(ScreenFitTest, WindowsOverTheMainWindowLeaveItsTerminalUncovered) {
  struct TCase {
    const char* Description;
    int32_t BandTop;
    TScreenRect Expected;
  } cases[] = {
      {"the terminal at the bottom leaves the area above it", 560, {0, 32, 1366, 528}},
      {"too little room above it: the whole area", 250, kLaptop},
      {"a band below the area changes nothing", 900, kLaptop},
      {"a band above the area changes nothing", 10, kLaptop},
  };
  // With the band at 560, the area above is 560 - 32 = 528 high, which is at least 300, so it is
  // kept. With the band at 250, only 218 is left, so the whole area comes back.
  for (const TCase& c : cases) EXPECT_EQ(AreaAbove(kLaptop, c.BandTop, 300), c.Expected) << c.Description;
}

}  // namespace
}  // namespace foundation
