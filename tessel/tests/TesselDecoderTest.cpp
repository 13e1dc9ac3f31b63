/*
 * Tests TTesselDecoder by feeding it frames that TTesselEncoder produced, and ftPalette frames
 * built by hand. The tests check three things: that pixels come back exact or close, that every
 * malformed frame is refused and leaves the picture as it was, and that the deflated palette
 * pieces of one batch share one inflate stream. Each batch has to begin with an ftFrameStart
 * before its palette frames are fed.
 */
#include "tessel/TesselDecoder.h"
#include "tessel/TesselEncoder.h"
#include <wire/ScreenFrame.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

using namespace tessel;

namespace {

std::vector<uint8_t> FrameAt(const TTesselEncoder& AEncoder, int AIndex) {
  const uint8_t* frame = AEncoder.Frame(AIndex);
  // The frame's length is read from its 16-bit little-endian size field.
  return {frame, frame + (frame[0] | frame[1] << 8)};
}

// A 100x70 picture: a smooth gradient on the left, one flat colour on the right.
std::vector<uint32_t> Picture() {
  std::vector<uint32_t> pixels(100 * 70);
  for (int y = 0; y < 70; ++y) {
    for (int x = 0; x < 100; ++x) {
      // Only the first tile column (x below 64) holds the gradient; x 64 to 99 is flat. At (20,
      // 10) this gives red 80 and green 30.
      pixels[y * 100 + x] = x < 64 ? uint32_t(x * 4) << 16 | uint32_t(y * 3) << 8 | 0x40 : 0x123456;
    }
  }
  return pixels;
}

// This overload overwrites two bytes at AAt; the one below appends them.
void Put16(std::vector<uint8_t>& AFrame, size_t AAt, int AValue) {
  AFrame[AAt] = static_cast<uint8_t>(AValue);
  AFrame[AAt + 1] = static_cast<uint8_t>(AValue >> 8);
}

void Put16(std::vector<uint8_t>& AFrame, int AValue) {
  AFrame.push_back(static_cast<uint8_t>(AValue));
  AFrame.push_back(static_cast<uint8_t>(AValue >> 8));
}

// Puts together the ftPalette layout: header, rectangle, flags, colour count minus one, RGB
// triplets, then the index data. AColoursField lets a case announce a different count from the
// colours it actually gives.
std::vector<uint8_t> PaletteFrame(int ALeft, int ATop, int AWidth, int AHeight, uint8_t AFlags,
                                  const std::vector<uint32_t>& AColours, const std::vector<uint8_t>& AData,
                                  int AColoursField = -1) {
  std::vector<uint8_t> frame;
  Put16(frame, 0);
  frame.push_back(wire::ftPalette);
  for (int value : {ALeft, ATop, AWidth, AHeight}) Put16(frame, value);
  frame.push_back(AFlags);
  frame.push_back(static_cast<uint8_t>(AColoursField >= 0 ? AColoursField : int(AColours.size()) - 1));
  for (uint32_t colour : AColours) {
    frame.insert(frame.end(), {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)});
  }
  frame.insert(frame.end(), AData.begin(), AData.end());
  // The size is patched in last, once the whole frame's length is known.
  Put16(frame, 0, int(frame.size()));
  return frame;
}

// One batch's deflate stream as the sender keeps it: raw deflate, each piece ending in a sync flush
// without its final 00 00 FF FF.
class TDeflater {
 public:
  // Window bits of -15 give raw deflate with no zlib header or trailer.
  TDeflater() { deflateInit2(&FStream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY); }
  ~TDeflater() { deflateEnd(&FStream); }
  std::vector<uint8_t> Piece(std::vector<uint8_t> AData) {
    std::vector<uint8_t> out(deflateBound(&FStream, uLong(AData.size())) + 16);
    FStream.next_in = AData.data();
    FStream.avail_in = uInt(AData.size());
    FStream.next_out = out.data();
    FStream.avail_out = uInt(out.size());
    deflate(&FStream, Z_SYNC_FLUSH);
    // Cutting the last 4 output bytes drops the 00 00 FF FF that ends each sync flush.
    out.resize(out.size() - FStream.avail_out - 4);
    return out;
  }

 private:
  z_stream FStream{};
};

// Size 11, width 100, height 70, batch number 1, all little-endian.
const std::vector<uint8_t> kFrameStart100x70{11, 0, wire::ftFrameStart, 100, 0, 70, 0, 1, 0, 0, 0};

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
  // (99, 69) is the corner of the cut-off tile, which is 36 wide and 6 high.
  EXPECT_EQ(decoder.Pixels()[69 * 100 + 99], 0x123456u);
  const uint32_t got = decoder.Pixels()[10 * 100 + 20];
  // 80 = 20 * 4 and 30 = 10 * 3; the tolerance of 8 allows for JPEG loss.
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
    // The first JPEG frame and the first pixel frame are kept as templates to damage.
    if (frame[2] == wire::ftJpeg && jpeg.empty()) jpeg = frame;
    if (frame[2] == wire::ftPixel && pixel.empty()) pixel = frame;
  }
  ASSERT_FALSE(jpeg.empty());
  ASSERT_FALSE(pixel.empty());
  const auto before = decoder.Pixels();

  struct TCase {
    const char* Description;
    std::vector<uint8_t> Frame;
  };
  std::vector<TCase> cases;
  // The size field says 2, which is less than the 3-byte header.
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
    // Offset 7 is the width field.
    Put16(frame, 7, 0);
    cases.push_back({"tile of width 0", frame});
  }
  {
    auto frame = jpeg;
    // The size field agrees with the 40 bytes, so only the JPEG data itself falls short.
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
    frame[2] = wire::ftBitmap;
    // An ftPixel body holds 3 colour bytes, while a bitmap needs width * height * 3.
    cases.push_back({"bitmap with too few bytes", frame});
  }
  cases.push_back({"unknown type", {3, 0, 200}});
  // The frame is 5 bytes long where 11 are required.
  cases.push_back({"frame start of the wrong length", {5, 0, wire::ftFrameStart, 1, 0}});
  // The frame announces a picture of 65535 x 65535.
  cases.push_back({"picture larger than any screen", {11, 0, wire::ftFrameStart, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}});
  for (const auto& c : cases) {
    EXPECT_FALSE(decoder.Feed(c.Frame.data(), c.Frame.size())) << c.Description;
  }
  EXPECT_EQ(decoder.Pixels(), before);
}

TEST(TesselDecoder, AppliesPaletteFramesAndRefusesMalformedOnes) {
  const std::vector<uint32_t> two{0x000000, 0xFFFFFF};
  const std::vector<uint32_t> three{0x000000, 0x808080, 0xFFFFFF};
  const std::vector<uint32_t> many = [] {
    std::vector<uint32_t> colours;
    for (uint32_t i = 0; i < 20; ++i) colours.push_back(i * 0x0A0B0C);
    return colours;
  }();
  struct TCase {
    const char* Description;
    bool Applied;
    std::vector<uint8_t> Frame;
  };
  std::vector<TCase> cases;
  // 10x2 at 1 bit: rows of 2 bytes; 3x2 at 2 bits: rows of 1 byte; 3x1 at 8 bits: 3 bytes.
  cases.push_back({"two colours as they are", true, PaletteFrame(1, 2, 10, 2, 0, two, {0xA5, 0x40, 0x0F, 0xC0})});
  // 0x24 is 00 10 01 00, giving indices 0 2 1 plus padding; 0x90 gives 2 1 0.
  cases.push_back({"three colours as they are", true, PaletteFrame(1, 2, 3, 2, 0, three, {0x24, 0x90})});
  cases.push_back({"twenty colours as they are", true, PaletteFrame(0, 0, 3, 1, 0, many, {1, 3, 19})});
  // A single colour still takes 1 bit per index, so 3 pixels fit in one zero byte.
  cases.push_back({"one colour", true, PaletteFrame(0, 0, 3, 1, 0, {0x123456}, {0x00})});
  cases.push_back({"deflated", true, PaletteFrame(5, 5, 10, 2, 1, two, TDeflater().Piece({0xA5, 0x40, 0x0F, 0xC0}))});
  // 0xC0 starts with index 3, but only indices 0 to 2 exist.
  cases.push_back({"index beyond the three colours", false, PaletteFrame(1, 2, 3, 2, 0, three, {0x24, 0xC0})});
  // At 8 bits the index 20 is past the last colour, which is 19.
  cases.push_back({"index beyond the twenty colours", false, PaletteFrame(0, 0, 3, 1, 0, many, {1, 3, 20})});
  cases.push_back({"indices shorter than the rectangle", false, PaletteFrame(1, 2, 10, 2, 0, two, {0xA5, 0x40, 0x0F})});
  cases.push_back({"indices longer than the rectangle", false, PaletteFrame(1, 2, 10, 2, 0, two, {0xA5, 0x40, 0x0F, 0xC0, 0})});
  // The field value of 100 announces 101 colours (303 bytes), but the frame carries only 6.
  cases.push_back({"fewer colours than announced", false, PaletteFrame(1, 2, 10, 1, 0, two, {}, 100)});
  cases.push_back({"unknown flags", false, PaletteFrame(1, 2, 10, 2, 2, two, {0xA5, 0x40, 0x0F, 0xC0})});
  // The 12 bytes are the header, the rectangle (0, 0, 1, 1) and the flags, with no byte left for
  // the colour count.
  cases.push_back({"no colour count", false, {12, 0, wire::ftPalette, 0, 0, 0, 0, 1, 0, 1, 0, 0}});
  // 95 + 10 reaches past the picture's width of 100.
  cases.push_back({"rectangle outside the picture", false, PaletteFrame(95, 2, 10, 2, 0, two, {0xA5, 0x40, 0x0F, 0xC0})});
  cases.push_back({"deflated to fewer bytes than the rectangle", false,
                   PaletteFrame(1, 2, 10, 2, 1, two, TDeflater().Piece({0xA5, 0x40, 0x0F}))});
  cases.push_back({"deflated to more bytes than the rectangle", false,
                   PaletteFrame(1, 2, 10, 2, 1, two, TDeflater().Piece(std::vector<uint8_t>(1 << 20, 0)))});
  cases.push_back({"not deflate data", false, PaletteFrame(1, 2, 10, 2, 1, two, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF})});
  cases.push_back({"deflated data cut short", false, [&] {
                     auto data = TDeflater().Piece(std::vector<uint8_t>(200, 0x5A));
                     data.resize(data.size() / 2);
                     return PaletteFrame(0, 0, 80, 20, 1, two, data);
                   }()});
  cases.push_back({"more indices than a frame ever carries", false,
                   PaletteFrame(0, 0, 100, 70, 1, many, TDeflater().Piece(std::vector<uint8_t>(100 * 70 / 2, 0)))});

  TTesselDecoder decoder;
  for (const auto& c : cases) {
    // Each case in a batch of its own: a refused deflated piece spoils the rest of its batch.
    ASSERT_TRUE(decoder.Feed(kFrameStart100x70.data(), kFrameStart100x70.size()));
    const auto before = decoder.Pixels();
    EXPECT_EQ(decoder.Feed(c.Frame.data(), c.Frame.size()), c.Applied) << c.Description;
    if (c.Applied) {
      // Each applied case has to change at least one pixel for this check to pass.
      EXPECT_NE(decoder.Pixels(), before) << c.Description;
    } else {
      EXPECT_EQ(decoder.Pixels(), before) << c.Description;
    }
  }
  // The two-colour rectangle at (5, 5): the rows' first bits 1 0 1 0 0 1 0 1 | 0 1 and 0 0 0 0 1 1 1 1 | 1 1.
  const uint32_t expected[2][10] = {{0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF},
                                    {0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 10; ++x) EXPECT_EQ(decoder.Pixels()[size_t(5 + y) * 100 + 5 + x], expected[y][x]) << x << "," << y;
  }
}

TEST(TesselDecoder, DeflatedPiecesFollowTheirBatchStream) {
  std::vector<uint8_t> rows(2 * 20);
  // 2 * 20 = 40 bytes is 4 rows of 80 pixels at 1 bit (10 bytes per row).
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 37);
  const std::vector<uint32_t> two{0x102030, 0xF0E0D0};
  TDeflater deflater;
  // The second piece repeats the first, so it is mostly a reference into what the first inflated to.
  const auto first = PaletteFrame(0, 0, 80, 4, 1, two, deflater.Piece(rows));
  const auto second = PaletteFrame(0, 10, 80, 4, 1, two, deflater.Piece(rows));
  auto spoilt = first;
  // Left 90 plus width 80 reaches past 100.
  Put16(spoilt, 3, 90);  // outside the picture

  TTesselDecoder decoder;
  ASSERT_TRUE(decoder.Feed(kFrameStart100x70.data(), kFrameStart100x70.size()));
  EXPECT_FALSE(decoder.Feed(spoilt.data(), spoilt.size()));
  // The refused piece was never inflated, so the second piece, which refers back to it, cannot be
  // decoded.
  EXPECT_FALSE(decoder.Feed(second.data(), second.size())) << "a piece after a lost one";

  // A new frame start begins a new stream, so both pieces then decode in order.
  ASSERT_TRUE(decoder.Feed(kFrameStart100x70.data(), kFrameStart100x70.size()));
  ASSERT_TRUE(decoder.Feed(first.data(), first.size()));
  ASSERT_TRUE(decoder.Feed(second.data(), second.size()));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 80; ++x) {
      EXPECT_EQ(decoder.Pixels()[size_t(y) * 100 + x], decoder.Pixels()[size_t(y + 10) * 100 + x]) << x << "," << y;
    }
  }
  // The top-left pixel is the high bit of the first index byte; rows[0] is 0, so it takes colour
  // 0x102030.
  EXPECT_EQ(decoder.Pixels()[0], (rows[0] & 0x80) ? 0xF0E0D0u : 0x102030u);
}
