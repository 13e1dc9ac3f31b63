#include "tessel/TesselDecoder.h"
#include "tessel/TesselEncoder.h"
#include "tessel/TesselUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace tessel;

namespace {

std::vector<uint8_t> FrameAt(const TTesselEncoder& AEncoder, int AIndex) {
  const uint8_t* frame = AEncoder.Frame(AIndex);
  return {frame, frame + (frame[0] | frame[1] << 8)};
}

// A 100x70 picture: a smooth gradient on the left, one flat colour on the right.
std::vector<uint32_t> Picture() {
  std::vector<uint32_t> pixels(100 * 70);
  for (int y = 0; y < 70; ++y) {
    for (int x = 0; x < 100; ++x) {
      pixels[y * 100 + x] = x < 64 ? uint32_t(x * 4) << 16 | uint32_t(y * 3) << 8 | 0x40 : 0x123456;
    }
  }
  return pixels;
}

void Put16(std::vector<uint8_t>& AFrame, size_t AAt, int AValue) {
  AFrame[AAt] = static_cast<uint8_t>(AValue);
  AFrame[AAt + 1] = static_cast<uint8_t>(AValue >> 8);
}

}  // namespace

TEST(TesselDecoder, RebuildsEdgeTilesAndFlatTiles) {
  TTesselEncoder encoder;
  encoder.Reset(100, 70);
  encoder.Encode(Picture());
  TTesselDecoder decoder;
  for (int i = 0; i < encoder.FrameCount(); ++i) {
    const auto frame = FrameAt(encoder, i);
    ASSERT_TRUE(decoder.Feed(frame.data(), frame.size())) << "frame " << i;
  }
  EXPECT_EQ(decoder.BatchesDone(), 1);
  ASSERT_EQ(decoder.Width(), 100);
  ASSERT_EQ(decoder.Height(), 70);
  // Flat tiles travel as one colour and come back exact; the gradient comes back close.
  EXPECT_EQ(decoder.Pixels()[5 * 100 + 80], 0x123456u);
  EXPECT_EQ(decoder.Pixels()[69 * 100 + 99], 0x123456u);
  const uint32_t got = decoder.Pixels()[10 * 100 + 20];
  EXPECT_NEAR(int(got >> 16 & 0xFF), 80, 8);
  EXPECT_NEAR(int(got >> 8 & 0xFF), 30, 8);
}

TEST(TesselDecoder, RefusesMalformedFramesAndKeepsThePicture) {
  TTesselEncoder encoder;
  encoder.Reset(100, 70);
  encoder.Encode(Picture());
  TTesselDecoder decoder;
  std::vector<uint8_t> jpeg;
  std::vector<uint8_t> pixel;
  for (int i = 0; i < encoder.FrameCount(); ++i) {
    const auto frame = FrameAt(encoder, i);
    ASSERT_TRUE(decoder.Feed(frame.data(), frame.size()));
    if (frame[2] == ftJpeg && jpeg.empty()) jpeg = frame;
    if (frame[2] == ftPixel && pixel.empty()) pixel = frame;
  }
  ASSERT_FALSE(jpeg.empty());
  ASSERT_FALSE(pixel.empty());
  const auto before = decoder.Pixels();

  struct TCase {
    const char* Description;
    std::vector<uint8_t> Frame;
  };
  std::vector<TCase> cases;
  cases.push_back({"shorter than a header", {2, 0}});
  {
    auto frame = pixel;
    Put16(frame, 0, int(frame.size()) + 1);
    cases.push_back({"size field disagrees with the bytes", frame});
  }
  {
    auto frame = pixel;
    Put16(frame, 3, 90);  // left 90 + width 36 > 100
    cases.push_back({"tile sticks out of the picture", frame});
  }
  {
    auto frame = pixel;
    Put16(frame, 7, 0);
    cases.push_back({"tile of width 0", frame});
  }
  {
    auto frame = jpeg;
    frame.resize(40);
    Put16(frame, 0, 40);
    cases.push_back({"JPEG data cut short", frame});
  }
  {
    auto frame = jpeg;
    Put16(frame, 7, 32);  // the JPEG is 64 wide
    cases.push_back({"JPEG of another size than the tile", frame});
  }
  {
    auto frame = pixel;
    frame[2] = ftBitmap;
    cases.push_back({"bitmap with too few bytes", frame});
  }
  cases.push_back({"unknown type", {3, 0, 200}});
  cases.push_back({"frame start of the wrong length", {5, 0, ftFrameStart, 1, 0}});
  cases.push_back({"picture larger than any screen", {11, 0, ftFrameStart, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}});
  for (const auto& c : cases) {
    EXPECT_FALSE(decoder.Feed(c.Frame.data(), c.Frame.size())) << c.Description;
  }
  EXPECT_EQ(decoder.Pixels(), before);
}
