/*
 * Runs the capture library end to end against an Xvfb display. Each test paints a picture with
 * TScreenPainter and drains the batch through the C API, then feeds the frames to TTesselDecoder
 * and compares the result with the screen. The calls go in this order: createTessel, setSpeed,
 * prepareTessel, then executeTessel per batch with getDeskFrame read until it returns null, and
 * releaseTessel at the end. The checks cover frame layout and limits, which rectangles are sent,
 * byte counts, exact few-colour pixels and the placement of the capture rectangle.
 */
#include "tessel/Tessel.h"
#include "tessel/TesselDecoder.h"
#include <wire/ScreenFrame.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "ScreenPainter.h"
#include "Xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace tessel;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct TBatch {
  std::vector<std::vector<uint8_t>> Frames;
  size_t Bytes = 0;
};

TBatch Execute(TTesselHandle AHandle, int ALeft = 0, int ATop = 0) {
  executeTessel(AHandle, ALeft, ATop);
  TBatch batch;
  // Frames are copied as they arrive, and reading stops at the first null.
  while (const auto* frame = static_cast<const uint8_t*>(getDeskFrame(AHandle))) {
    const size_t size = frame[0] | frame[1] << 8;
    batch.Frames.emplace_back(frame, frame + size);
    batch.Bytes += size;
  }
  return batch;
}

struct TCover {
  // The large starting values let the first rectangle's left and top replace them.
  int Left = 1 << 30, Top = 1 << 30, Right = 0, Bottom = 0;  // the bounding box of the rectangles
  // Overlapping rectangles count twice in Area, so comparing it with the bounding box shows
  // repeated or extra pixels.
  long Area = 0;                                              // their areas added up
};

// What the rectangles of the batch's picture frames cover.
TCover Covered(const TBatch& ABatch) {
  TCover cover;
  for (const auto& frame : ABatch.Frames) {
    // Only these four frame types carry a rectangle at bytes 3 to 10.
    if (frame[2] != wire::ftJpeg && frame[2] != wire::ftBitmap && frame[2] != wire::ftPixel && frame[2] != wire::ftPalette) continue;
    const int left = frame[3] | frame[4] << 8, top = frame[5] | frame[6] << 8;
    const int width = frame[7] | frame[8] << 8, height = frame[9] | frame[10] << 8;
    cover.Left = std::min(cover.Left, left);
    cover.Top = std::min(cover.Top, top);
    cover.Right = std::max(cover.Right, left + width);
    cover.Bottom = std::max(cover.Bottom, top + height);
    cover.Area += long(width) * height;
  }
  return cover;
}

using tessel::test::Psnr;
using TPainter = tessel::test::TScreenPainter;

// A test picture like a desktop: flat panels, soft gradients, and dark "text" strokes.
std::vector<uint32_t> TestPicture() {
  std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint32_t colour;
      if (y < 40) {
        colour = 0x2050A0;
      } else if (x < 200) {
        // The gradient runs red = x, green = y / 2, blue = 255 - x, up to x 199.
        colour = uint32_t(x) << 16 | uint32_t(y / 2) << 8 | uint32_t(255 - x);
      } else {
        colour = 0xF0F0F0;
        // In every other band of 12 rows, 2 out of 7 positions turn dark.
        if ((y / 12) % 2 == 0 && (x / 3 + y) % 7 < 2) colour = 0x202020;
      }
      pixels[size_t(y) * kWidth + x] = colour;
    }
  }
  return pixels;
}

class TesselTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(FXvfb.Name().empty()) << "Xvfb did not start";
    // DISPLAY points the library under test at the Xvfb server; FPainter already opened it by
    // name, which works because FXvfb is declared first and so is constructed first.
    setenv("DISPLAY", FXvfb.Name().c_str(), 1);
    ASSERT_TRUE(FPainter.Ok());
    FHandle = createTessel();
    setSpeed(FHandle, 1);
    prepareTessel(FHandle, kWidth, kHeight);
  }
  void TearDown() override { releaseTessel(FHandle); }

  TXvfb FXvfb{kWidth, kHeight};
  TPainter FPainter{FXvfb.Name()};
  TTesselHandle FHandle = nullptr;
};

void ExpectWellFormed(const TBatch& ABatch) {
  ASSERT_GE(ABatch.Frames.size(), 2u);
  EXPECT_EQ(ABatch.Frames.front()[2], wire::ftFrameStart);
  // A frame start is exactly 11 bytes long.
  EXPECT_EQ(ABatch.Frames.front().size(), size_t(wire::kFrameStartSize));
  EXPECT_EQ(ABatch.Frames.back()[2], wire::ftFrameEnd);
  for (const auto& frame : ABatch.Frames) {
    EXPECT_GE(frame.size(), size_t(wire::kFrameHeaderSize));
    EXPECT_LE(frame.size(), size_t(wire::kMaxFrameSize));
  }
}

}  // namespace

TEST_F(TesselTest, DecodedPictureMatchesTheScreen) {
  FPainter.Put(0, 0, kWidth, kHeight, TestPicture());
  TTesselDecoder decoder;
  const TBatch first = Execute(FHandle);
  ExpectWellFormed(first);
  // The first batch after prepare carries the whole picture, each pixel once.
  const TCover cover = Covered(first);
  // The whole screen is 640 * 480 = 307200 pixels.
  EXPECT_EQ(cover.Area, long(kWidth) * kHeight);
  EXPECT_EQ(cover.Right, kWidth);
  EXPECT_EQ(cover.Bottom, kHeight);
  for (const auto& frame : first.Frames) ASSERT_TRUE(decoder.Feed(frame.data(), frame.size()));
  ASSERT_EQ(decoder.Width(), kWidth);
  ASSERT_EQ(decoder.Height(), kHeight);
  const auto screen = FPainter.Read(kWidth, kHeight);
  EXPECT_GT(Psnr(screen, decoder.Pixels()), 30.0);
  // The text on its flat panel has few colours and comes back exact (the tiles right of the
  // gradient's last tile).
  for (int y = 0; y < kHeight; ++y) {
    // The gradient ends at x 199, inside the tile that spans 192 to 255, so only columns from 256
    // onward are flat panel and text.
    for (int x = 256; x < kWidth; ++x) {
      ASSERT_EQ(decoder.Pixels()[size_t(y) * kWidth + x], screen[size_t(y) * kWidth + x]) << x << "," << y;
    }
  }

  // A change applied on top of the earlier picture keeps the two in step.
  std::vector<uint32_t> square(64 * 64);
  // Red stays 0xC0 while green rises 4 per column.
  for (int i = 0; i < 64 * 64; ++i) square[size_t(i)] = (i % 64) * 4 << 8 | 0xC00000;
  FPainter.Put(300, 200, 64, 64, square);
  for (const auto& frame : Execute(FHandle).Frames) ASSERT_TRUE(decoder.Feed(frame.data(), frame.size()));
  // The second batch has to apply on top of the first.
  EXPECT_EQ(decoder.BatchesDone(), 2);
  EXPECT_GT(Psnr(FPainter.Read(kWidth, kHeight), decoder.Pixels()), 30.0);
}

TEST_F(TesselTest, BatchAfterNoChangeIsTiny) {
  FPainter.Put(0, 0, kWidth, kHeight, TestPicture());
  Execute(FHandle);
  const TBatch again = Execute(FHandle);
  ExpectWellFormed(again);
  // Only the frame start and frame end remain, which is 11 + 3 = 14 bytes.
  EXPECT_EQ(again.Frames.size(), 2u);
  EXPECT_LE(again.Bytes, 16u);
}

TEST_F(TesselTest, ChangedAreaSendsOnlyTheChangedRectangle) {
  FPainter.Put(0, 0, kWidth, kHeight, TestPicture());
  Execute(FHandle);
  struct TCase {
    const char* Description;
    int Left, Top, Width, Height;
  };
  // With 480 = 7 * 64 + 32, the bottom tile row is 32 high, so rows 416 to 479 span two tile rows.
  const TCase cases[] = {
      {"aligned on the grid", 128, 64, 64, 64},
      {"across four tiles", 100, 70, 64, 64},
      {"in the cut-off bottom row", 576, 416, 64, 64},
      {"a few pixels inside one tile", 330, 250, 5, 9},
      {"a wide strip across a row of tiles", 10, 300, 600, 3},
  };
  uint32_t colour = 0x00FF00;
  for (const auto& c : cases) {
    // The XOR makes each case's colour differ from the one before: 0x00FF00 ^ 0x3377AA = 0x338855.
    colour ^= 0x3377AA;
    FPainter.Put(c.Left, c.Top, c.Width, c.Height, std::vector<uint32_t>(size_t(c.Width) * c.Height, colour));
    const TBatch batch = Execute(FHandle);
    ExpectWellFormed(batch);
    const TCover cover = Covered(batch);
    EXPECT_EQ(cover.Left, c.Left) << c.Description;
    EXPECT_EQ(cover.Top, c.Top) << c.Description;
    EXPECT_EQ(cover.Right, c.Left + c.Width) << c.Description;
    EXPECT_EQ(cover.Bottom, c.Top + c.Height) << c.Description;
    // A matching bounding box and area show that nothing outside the painted rectangle was sent.
    EXPECT_EQ(cover.Area, long(c.Width) * c.Height) << c.Description;
  }
}

TEST_F(TesselTest, TypedCharacterSendsAFewDozenBytesExactly) {
  std::vector<uint32_t> page(size_t(kWidth) * kHeight, 0xFFFFFF);
  FPainter.Put(0, 0, kWidth, kHeight, page);
  TTesselDecoder decoder;
  for (const auto& frame : Execute(FHandle).Frames) ASSERT_TRUE(decoder.Feed(frame.data(), frame.size()));
  // A 6x10 glyph, black on the white page, straddling a tile border.
  const char* glyph[] = {"..##..", ".#..#.", "#....#", "#....#", "######",
                         "#....#", "#....#", "#....#", "#....#", "......"};
  std::vector<uint32_t> pixels;
  for (const char* row : glyph) {
    for (int x = 0; x < 6; ++x) pixels.push_back(row[x] == '#' ? 0x000000 : 0xFFFFFF);
  }
  // Columns 317 to 322 cross x 320 and rows 123 to 132 cross y 128, so the glyph touches four
  // tiles.
  FPainter.Put(317, 123, 6, 10, pixels);
  const TBatch batch = Execute(FHandle);
  ExpectWellFormed(batch);
  for (const auto& frame : batch.Frames) ASSERT_TRUE(decoder.Feed(frame.data(), frame.size()));
  // A batch's start and end take 14 bytes; the character's pixels must not cost a whole tile.
  EXPECT_LE(batch.Bytes, 80u);
  // The comparison is exact because the flat and few-colour frames are lossless.
  EXPECT_EQ(decoder.Pixels(), FPainter.Read(kWidth, kHeight));
}

TEST_F(TesselTest, FramesNeverExceedTheLimitOnNoise) {
  setSpeed(FHandle, 0);
  std::mt19937 random(7);
  std::vector<uint32_t> noise(size_t(kWidth) * kHeight);
  // Random 24-bit noise leaves no few-colour rectangles, so the batch goes down the JPEG or bitmap
  // path and must still fit in frames of 32768 bytes.
  for (auto& pixel : noise) pixel = random() & 0xFFFFFF;
  FPainter.Put(0, 0, kWidth, kHeight, noise);
  const TBatch batch = Execute(FHandle);
  ExpectWellFormed(batch);
  TTesselDecoder decoder;
  for (const auto& frame : batch.Frames) ASSERT_TRUE(decoder.Feed(frame.data(), frame.size()));
  EXPECT_EQ(decoder.BatchesDone(), 1);
}

TEST_F(TesselTest, FramesNeverExceedTheLimitOnLargeFewColourAreas) {
  setSpeed(FHandle, 0);
  std::mt19937 random(11);
  struct TCase {
    const char* Description;
    std::vector<uint32_t> Colours;
  };
  // Random indices barely deflate, so whole rows of tiles must be cut into frames that fit.
  const TCase cases[] = {
      {"one flat colour", {0x336699}},
      {"two colours at random", {0x000000, 0xFFFFFF}},
      {"200 colours at random", [] {
         std::vector<uint32_t> colours;
         for (uint32_t i = 0; i < 200; ++i) colours.push_back(i * 0x010203);
         return colours;
       }()},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> picture(size_t(kWidth) * kHeight);
    for (auto& pixel : picture) pixel = c.Colours[random() % c.Colours.size()];
    FPainter.Put(0, 0, kWidth, kHeight, picture);
    // Preparing again makes the next batch carry the whole picture.
    prepareTessel(FHandle, kWidth, kHeight);
    const TBatch batch = Execute(FHandle);
    ExpectWellFormed(batch);
    TTesselDecoder decoder;
    for (const auto& frame : batch.Frames) ASSERT_TRUE(decoder.Feed(frame.data(), frame.size())) << c.Description;
    // All three cases are within 256 colours, so they come back exact.
    EXPECT_EQ(decoder.Pixels(), picture) << c.Description;
  }
}

TEST_F(TesselTest, CapturesARectangleAtTheGivenPlace) {
  FPainter.Put(0, 0, kWidth, kHeight, TestPicture());
  const auto screen = FPainter.Read(kWidth, kHeight);
  struct TCase {
    const char* Description;
    int Left, Top;
    int ExpectedLeft, ExpectedTop;
  };
  const TCase cases[] = {
      {"inside the screen", 150, 20, 150, 20},
      {"sticking out at the bottom right: moved inside", 600, 400, kWidth - 128, kHeight - 96},
      {"above and left of the screen: moved inside", -30, -5, 0, 0},
  };
  for (const auto& c : cases) {
    prepareTessel(FHandle, 128, 96);
    TTesselDecoder decoder;
    for (const auto& frame : Execute(FHandle, c.Left, c.Top).Frames) {
      ASSERT_TRUE(decoder.Feed(frame.data(), frame.size())) << c.Description;
    }
    ASSERT_EQ(decoder.Width(), 128) << c.Description;
    ASSERT_EQ(decoder.Height(), 96) << c.Description;
    std::vector<uint32_t> expected;
    for (int y = 0; y < 96; ++y) {
      // The expected picture is cut from the full screen read at the corrected place.
      const auto row = screen.begin() + long(c.ExpectedTop + y) * kWidth + c.ExpectedLeft;
      expected.insert(expected.end(), row, row + 128);
    }
    EXPECT_GT(Psnr(expected, decoder.Pixels()), 30.0) << c.Description;
  }
}

TEST(Tessel, WithoutPrepareOrDisplayGivesNoFrames) {
  TTesselHandle handle = createTessel();
  executeTessel(handle, 0, 0);
  // Without prepareTessel, no frame is produced.
  EXPECT_EQ(getDeskFrame(handle), nullptr);
  releaseTessel(handle);
}
