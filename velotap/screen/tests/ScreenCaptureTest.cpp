/*
 * Tests the screen capture against a private 640x480 Xvfb server, with TScene showing a known
 * window and a known green pointer on the root window, so the decoded JPEG or the raw bitmap can
 * be checked pixel by pixel. Decode reads a JPEG back with libjpeg and notes whether every
 * quantisation table is all ones. The fixture points $DISPLAY at the server through a
 * TScopedEnvironment, so code that opens the display from the environment reaches the same server.
 * The last test points it at a display that cannot be opened.
 */
#include "velotap/screen/CaptureScreenToJpeg.h"
#include "velotap/screen/CursorCaptrue.h"
#include "velotap/screen/ScreenCapture.h"

#include <gtest/gtest.h>
// Xlib's macros (None, Bool, Status) come after every header that could trip over them.

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "Xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <jpeglib.h>

using namespace velotap;

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// The test's own X client: a window with a red left half and a blue right half, and a pointer of 16x16
// green pixels with its hot spot at (3, 4).
class TScene {
 public:
  // The window sits at (100, 80) and is 120x90; its blue child covers columns 60..119 of it, so
  // the right half is blue.
  static constexpr int kLeft = 100, kTop = 80, kWidth = 120, kHeight = 90;
  static constexpr int kHotX = 3, kHotY = 4, kCursorSize = 16;

  explicit TScene(const std::string& ADisplay) : FDisplay(XOpenDisplay(ADisplay.c_str())) {
    if (!FDisplay) return;
    const int screen = DefaultScreen(FDisplay);
    FRoot = RootWindow(FDisplay, screen);
    XSetWindowAttributes attributes{};
    // override_redirect keeps a window manager, if any, from moving or framing the window, so it
    // stays exactly at kLeft, kTop.
    attributes.override_redirect = True;
    // Pixel values are given as 0xRRGGBB, which names red and blue on a 24-bit true-colour visual.
    attributes.background_pixel = 0xFF0000;
    FWindow = XCreateWindow(FDisplay, FRoot, kLeft, kTop, kWidth, kHeight, 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel, &attributes);
    attributes.background_pixel = 0x0000FF;
    const Window right = XCreateWindow(FDisplay, FWindow, kWidth / 2, 0, kWidth / 2, kHeight, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWBackPixel, &attributes);
    XMapWindow(FDisplay, right);
    XMapWindow(FDisplay, FWindow);

    // A 1-bit pixmap filled with ones serves as both shape and mask, so every pixel of the 16x16
    // pointer is the green foreground.
    const Pixmap bits = XCreatePixmap(FDisplay, FRoot, kCursorSize, kCursorSize, 1);
    const GC gc = XCreateGC(FDisplay, bits, 0, nullptr);
    XSetForeground(FDisplay, gc, 1);
    XFillRectangle(FDisplay, bits, gc, 0, 0, kCursorSize, kCursorSize);
    XColor green{};
    green.green = 0xFFFF;
    green.flags = DoRed | DoGreen | DoBlue;
    XColor black{};
    // The all-zero black XColor is the background colour, which no pixel takes here, since every
    // shape bit is one.
    FCursor = XCreatePixmapCursor(FDisplay, bits, bits, &green, &black, kHotX, kHotY);
    // X programs hide the pointer by giving it a picture whose mask shows nothing.
    const Pixmap nothing = XCreatePixmap(FDisplay, FRoot, 1, 1, 1);
    XSetForeground(FDisplay, gc, 0);
    XFillRectangle(FDisplay, nothing, gc, 0, 0, 1, 1);
    // A 1x1 pointer whose mask is all zero has no visible pixel, which TCursorCaptrue counts as no
    // pointer.
    FBlank = XCreatePixmapCursor(FDisplay, nothing, nothing, &green, &black, 0, 0);
    XFreePixmap(FDisplay, nothing);
    XDefineCursor(FDisplay, FRoot, FCursor);
    XFreeGC(FDisplay, gc);
    XFreePixmap(FDisplay, bits);
    // The pointer starts at (300, 200), on black root clear of the window, which spans 100..219 by
    // 80..169.
    MovePointer(300, 200);
  }
  ~TScene() {
    if (FDisplay) XCloseDisplay(FDisplay);
  }
  bool Ok() const { return FDisplay != nullptr; }
  Window WindowHandle() const { return FWindow; }

  void MovePointer(int AX, int AY) {
    XWarpPointer(FDisplay, None, FRoot, 0, 0, 0, 0, AX, AY);
    Settle();
  }
  void HidePointer() {
    XDefineCursor(FDisplay, FRoot, FBlank);
    Settle();
  }
  void ShowPointer() {
    XDefineCursor(FDisplay, FRoot, FCursor);
    Settle();
  }
  void DestroyWindow() {
    XDestroyWindow(FDisplay, FWindow);
    Settle();
  }

 private:
  void Settle() {
    XSync(FDisplay, False);
    // XSync waits until the server has handled the requests; the pause leaves extra time before
    // the next read.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  Display* FDisplay;
  Window FRoot = 0;
  Window FWindow = 0;
  Cursor FCursor = 0;
  Cursor FBlank = 0;
};

struct TDecoded {
  int Width = 0;
  int Height = 0;
  int Components = 0;
  bool QualityHundred = false;  // every value of every quantisation table is 1
  std::vector<unsigned char> Pixels;

  uint32_t At(int AX, int AY) const {
    const size_t i = (static_cast<size_t>(AY) * static_cast<size_t>(Width) + static_cast<size_t>(AX)) * 3;
    return uint32_t(Pixels[i]) << 16 | uint32_t(Pixels[i + 1]) << 8 | Pixels[i + 2];
  }
};

// A file that cannot be opened gives a 0x0 result, which the callers' size asserts catch.
TDecoded Decode(const std::string& AFileName) {
  TDecoded decoded;
  FILE* file = std::fopen(AFileName.c_str(), "rb");
  if (!file) return decoded;
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  decoded.QualityHundred = true;
  // The tables are read right after the header; libjpeg's quality 100 scaling makes every
  // quantisation value 1, which is what the check looks for.
  for (int t = 0; t < NUM_QUANT_TBLS; ++t) {
    if (!info.quant_tbl_ptrs[t]) continue;
    for (int k = 0; k < DCTSIZE2; ++k) decoded.QualityHundred &= info.quant_tbl_ptrs[t]->quantval[k] == 1;
  }
  jpeg_start_decompress(&info);
  decoded.Width = static_cast<int>(info.output_width);
  decoded.Height = static_cast<int>(info.output_height);
  decoded.Components = info.output_components;
  decoded.Pixels.resize(static_cast<size_t>(decoded.Width) * decoded.Height * info.output_components);
  while (info.output_scanline < info.output_height) {
    // Each scanline is read straight into its place in Pixels, output_components bytes a pixel.
    JSAMPROW row = &decoded.Pixels[static_cast<size_t>(info.output_scanline) * decoded.Width * info.output_components];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return decoded;
}

// True when every channel of the two colours lies within the tolerance of JPEG's rounding.
bool Near(uint32_t AColour, uint32_t AExpected, int ATolerance = 12) {
  for (int shift : {16, 8, 0}) {
    // With the default tolerance of 12, 0xF5030A is near 0xFF0000, as the channels differ by 10, 3
    // and 10.
    if (std::abs(int((AColour >> shift) & 0xFF) - int((AExpected >> shift) & 0xFF)) > ATolerance) return false;
  }
  return true;
}

std::string Hex(uint32_t AColour) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", AColour);
  return text;
}

class ScreenCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture's server member is started before SetUp runs; an empty name means it did not
    // start, and the test is skipped rather than failed.
    if (FServer.Name().empty()) GTEST_SKIP() << "Xvfb did not start";
    FDisplayVariable = std::make_unique<quire::test::TScopedEnvironment>("DISPLAY", FServer.Name());
    FScene = std::make_unique<TScene>(FServer.Name());
    ASSERT_TRUE(FScene->Ok());
  }

  // Members are built in order and destroyed in reverse, so the server exists before SetUp and the
  // scene closes its connection before the server goes.
  TXvfb FServer{kScreenWidth, kScreenHeight};
  std::unique_ptr<quire::test::TScopedEnvironment> FDisplayVariable;
  std::unique_ptr<TScene> FScene;
  foundation::TTempFolder FFolder;
};

}  // namespace

TEST_F(ScreenCapture, TheScreenshotShowsTheScreenAndThePointer) {
  const std::string file = FFolder / "shot.jpg";
  CaptureScreenToJpeg(file);
  const TDecoded shot = Decode(file);
  ASSERT_EQ(shot.Width, kScreenWidth);
  ASSERT_EQ(shot.Height, kScreenHeight);
  EXPECT_EQ(shot.Components, 3) << "24-bit colour";
  EXPECT_TRUE(shot.QualityHundred) << "quality 100";

  // Corners of the pointer's square lie at its position minus the hot spot.
  const int left = 300 - TScene::kHotX;
  const int top = 200 - TScene::kHotY;
  const int last = TScene::kCursorSize - 1;
  // The pointer's square runs from (297, 196) to (312, 211), well away from the window.
  struct {
    const char* description;
    int x, y;
    uint32_t colour;
  } points[] = {
      {"the window's red half", TScene::kLeft + 5, TScene::kTop + 5, 0xFF0000},
      {"the window's red half, bottom left", TScene::kLeft + 2, TScene::kTop + TScene::kHeight - 3, 0xFF0000},
      {"the window's blue half", TScene::kLeft + TScene::kWidth - 5, TScene::kTop + 40, 0x0000FF},
      {"the black root beside the window", TScene::kLeft - 4, TScene::kTop + 40, 0x000000},
      {"the black root below the window", TScene::kLeft + 40, TScene::kTop + TScene::kHeight + 4, 0x000000},
      // JPEG's halved colour resolution blurs the square's outermost two pixels into the black.
      {"the pointer's top left", left + 2, top + 2, 0x00FF00},
      {"the pointer's bottom right", left + last - 2, top + last - 2, 0x00FF00},
      {"the pointer at its hot spot", 300, 200, 0x00FF00},
      {"left of the pointer", left - 3, top + 8, 0x000000},
      {"above the pointer", left + 8, top - 3, 0x000000},
      {"right of the pointer", left + last + 3, top + 8, 0x000000},
      {"below the pointer", left + 8, top + last + 3, 0x000000},
  };
  // Each failing point reports its description and the colour found, in hex.
  for (const auto& p : points) {
    EXPECT_TRUE(Near(shot.At(p.x, p.y), p.colour)) << p.description << ": " << Hex(shot.At(p.x, p.y));
  }
}

TEST_F(ScreenCapture, ThePointerFollowsItsPositionAndIsLeftOutWhenHidden) {
  const std::string file = FFolder / "shot.jpg";
  // Over the window, and partly off the screen's bottom right corner.
  FScene->MovePointer(TScene::kLeft + 20, TScene::kTop + 20);
  CaptureScreenToJpeg(file);
  TDecoded shot = Decode(file);
  EXPECT_TRUE(Near(shot.At(TScene::kLeft + 22, TScene::kTop + 22), 0x00FF00)) << Hex(shot.At(TScene::kLeft + 22, TScene::kTop + 22));
  EXPECT_TRUE(Near(shot.At(300, 200), 0x000000)) << "the pointer is still drawn where it was";

  // With the hot spot at (638, 478) the square starts at (635, 474), so most of it is off the
  // screen and Draw skips those pixels.
  FScene->MovePointer(kScreenWidth - 2, kScreenHeight - 2);
  CaptureScreenToJpeg(file);
  shot = Decode(file);
  EXPECT_TRUE(Near(shot.At(kScreenWidth - 3, kScreenHeight - 3), 0x00FF00));

  FScene->MovePointer(300, 200);
  // The pointer is hidden at the same place it was shown before, so only the blank picture can
  // explain a black pixel there.
  FScene->HidePointer();
  CaptureScreenToJpeg(file);
  shot = Decode(file);
  EXPECT_TRUE(Near(shot.At(300, 200), 0x000000)) << "a hidden pointer was drawn: " << Hex(shot.At(300, 200));
  EXPECT_TRUE(Near(shot.At(TScene::kLeft + 5, TScene::kTop + 5), 0xFF0000));

  FScene->ShowPointer();
  CaptureScreenToJpeg(file);
  shot = Decode(file);
  EXPECT_TRUE(Near(shot.At(300, 200), 0x00FF00)) << "the pointer shown again is missing";
}

TEST_F(ScreenCapture, EachPointerPictureIsReadOnce) {
  // The test opens a connection of its own for TCursorCaptrue, which is handed one and opens none
  // itself.
  Display* display = XOpenDisplay(FServer.Name().c_str());
  ASSERT_NE(display, nullptr);
  {
    TCursorCaptrue cursor(display);
    cursor.Capture();
    // The first visible picture is kept at index 0.
    ASSERT_EQ(cursor.CursorIndex(), 0);
    EXPECT_EQ(cursor.Current()->FHotSpot.X, TScene::kHotX);
    EXPECT_EQ(cursor.Current()->FHotSpot.Y, TScene::kHotY);
    EXPECT_EQ(cursor.Current()->FPosition.X, 300);

    FScene->MovePointer(40, 50);
    // Reuse depends only on the cursor serial, so a move keeps index 0 and only updates the
    // position.
    cursor.Capture();
    EXPECT_EQ(cursor.CursorIndex(), 0) << "the same picture, only moved";
    EXPECT_EQ(cursor.Current()->FPosition.X, 40);
    EXPECT_EQ(cursor.Current()->FPosition.Y, 50);

    FScene->HidePointer();
    cursor.Capture();
    // The index goes to -1 while the green picture stays in the kept list, so Draw leaves the
    // black 64x64 bitmap untouched.
    EXPECT_EQ(cursor.CursorIndex(), -1) << "a picture without a visible pixel is no pointer";
    TBitmap bitmap;
    bitmap.SetSize(64, 64);
    cursor.Draw(bitmap);
    EXPECT_EQ(std::count(bitmap.Pixels.begin(), bitmap.Pixels.end(), 0u), 64 * 64);

    FScene->ShowPointer();
    cursor.Capture();
    // The green picture's serial is found again among the kept images, so no new entry is made.
    EXPECT_EQ(cursor.CursorIndex(), 0) << "the first picture, kept from before";
    // Drawn with the offset of a capture that starts at (30, 40): the hot spot lands at (10, 10).
    cursor.SetOffset({30, 40});
    cursor.Capture();
    cursor.Draw(bitmap);
    // The hot spot at (40, 50) minus the offset (30, 40) is (10, 10), so the square spans columns
    // 7..22 from row 6; column 6 and column 23 stay black.
    EXPECT_EQ(bitmap.At(10 - TScene::kHotX, 10 - TScene::kHotY), 0x00FF00u);
    EXPECT_EQ(bitmap.At(10 - TScene::kHotX - 1, 10 - TScene::kHotY), 0u);
    EXPECT_EQ(bitmap.At(10 - TScene::kHotX + TScene::kCursorSize - 1, 10), 0x00FF00u);
    EXPECT_EQ(bitmap.At(10 - TScene::kHotX + TScene::kCursorSize, 10), 0u);
  }
  XCloseDisplay(display);
}

TEST_F(ScreenCapture, SourcesFollowTheirRectangles) {
  TScreenCapture capture;
  // A new capture starts on monitor 0, which here is the whole 640x480 screen.
  EXPECT_EQ(capture.ScreenSourceType(), TScreenSourceType::ssMonitor);
  EXPECT_EQ(capture.Size().Width, kScreenWidth) << "monitor 0 at the start";
  EXPECT_EQ(capture.Size().Height, kScreenHeight);
  // The pointer is left out so that the raw bitmap can be compared exactly.
  capture.SetWithCursor(false);

  // A region half off the screen: the part off the screen stays black.
  capture.SetScreenSourceType(TScreenSourceType::ssRegion);
  // The region spans columns 90..129 and rows -50..149, so bitmap row 50 is screen row 0; (20,
  // 135) is screen (110, 85) in the red window, and (5, 135) is screen (95, 85) on the black root.
  capture.SetPosition({TScene::kLeft - 10, -50});
  capture.SetSize({40, 200});
  capture.Capture();
  EXPECT_EQ(capture.Bitmap().At(20, 10), 0x000000u) << "above the screen";
  EXPECT_EQ(capture.Bitmap().At(20, 50 + TScene::kTop + 5), 0xFF0000u) << "the window, exact without JPEG";
  EXPECT_EQ(capture.Bitmap().At(5, 50 + TScene::kTop + 5), 0x000000u);

  capture.SetScreenSourceType(TScreenSourceType::ssWindow);
  // With no target window Capture returns at once, and the window source's bitmap was never sized,
  // so its width is 0.
  capture.Capture();
  EXPECT_EQ(capture.Size().Width, 0) << "no target window: nothing is taken";
  capture.SetTargetWindow(FScene->WindowHandle());
  capture.Capture();
  ASSERT_EQ(capture.Size().Width, TScene::kWidth);
  ASSERT_EQ(capture.Size().Height, TScene::kHeight);
  EXPECT_EQ(capture.Position().X, TScene::kLeft);
  // Column 1 lies in the red parent and column 118 in the blue child, both read at the window's
  // position on the root.
  EXPECT_EQ(capture.Bitmap().At(1, 1), 0xFF0000u);
  EXPECT_EQ(capture.Bitmap().At(TScene::kWidth - 2, 1), 0x0000FFu);
  FScene->DestroyWindow();
  // Once the window is gone, the query fails under the silent error handler and Capture returns
  // early, keeping the earlier bitmap.
  EXPECT_NO_THROW(capture.Capture()) << "a window that is gone";
  EXPECT_EQ(capture.Bitmap().At(1, 1), 0xFF0000u) << "the earlier picture stays";

  struct {
    const char* description;
    int monitor;
  } wrong[] = {{"below 0", -1}, {"past the last monitor", 1}};
  for (const auto& w : wrong) {
    try {
      capture.SetMonitorNo(w.monitor);
      ADD_FAILURE() << w.description << ": accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "TScreenSourceMonitor.SetMonitorNo: 없는 모니터 번호를 지정하였습니다.") << w.description;
    }
  }
  try {
    // 7 names no enumerator, so the switch reaches its default and throws before FScreenSourceType
    // changes; the type stays ssWindow.
    capture.SetScreenSourceType(static_cast<TScreenSourceType>(7));
    ADD_FAILURE() << "an unknown source type was accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "TScreenCapture.SetScreenSourceType: 알 수 없는 타입입니다.");
  }
  EXPECT_EQ(capture.ScreenSourceType(), TScreenSourceType::ssWindow);
}

TEST(ScreenCaptureFailures, NoDisplayOrNoFileGivesAnErrorAndNoFile) {
  foundation::TTempFolder folder;
  {
    // When XOpenDisplay fails for this name, PrimaryMonitor gives an all-zero rectangle, and the
    // region source's do_Capture throws, wrapped by TScreenCapture.Capture.
    quire::test::TScopedEnvironment display("DISPLAY", ":59999");
    try {
      CaptureScreenToJpeg(folder / "shot.jpg");
      ADD_FAILURE() << "a capture without a display succeeded";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "TScreenCapture.Capture - TScreenSource.do_Capture - DC = 0");
    }
    // The error comes before SaveBitmapAsJpeg, so no file was ever opened.
    EXPECT_FALSE(std::filesystem::exists(folder / "shot.jpg"));
  }
  TBitmap bitmap;
  bitmap.SetSize(8, 8);
  // fopen fails inside a folder that does not exist, so the call throws before any encoding.
  EXPECT_THROW(SaveBitmapAsJpeg(bitmap, folder / "no/such/folder.jpg"), std::runtime_error);
  // A disk that fills up while the picture is written.
  if (std::filesystem::exists("/dev/full")) {
    bitmap.SetSize(64, 64);
    // Writes to /dev/full fail for lack of space, so the encoder's writes or the close report a
    // failure and the call must throw.
    EXPECT_THROW(SaveBitmapAsJpeg(bitmap, "/dev/full"), std::runtime_error);
  }
}
