/*
 * Applies a sender's frames to a local 0x00RRGGBB picture. Feed checks each frame's size field and
 * dispatches on its type. ftFrameStart sizes the picture and restarts the raw inflate stream. Tile
 * frames go through Tile, which decodes into FRgb (through Palette and, for deflated indices,
 * Inflate) before writing into FPixels, so a refused tile leaves the picture untouched. Deflated
 * palette pieces continue one stream per batch, so they must arrive in order after their
 * ftFrameStart. FStreamOk records whether that stream is still in step.
 */
#include "TesselDecoder.h"

#include <turbojpeg.h>

#include <cstring>

#include "TesselPalette.h"
#include <wire/ScreenFrame.h>

namespace tessel {

namespace {

int Get16(const uint8_t* ASource) { return wire::Read16(ASource); }

constexpr int kMaxPictureSide = 8192;

}  // namespace

TTesselDecoder::TTesselDecoder() : FDecompressor(tjInitDecompress()) {
  // Window bits of -15 select raw deflate with no zlib header, matching the sender's stream.
  FInflateReady = inflateInit2(&FInflate, -15) == Z_OK;
}

TTesselDecoder::~TTesselDecoder() {
  if (FDecompressor) tjDestroy(FDecompressor);
  if (FInflateReady) inflateEnd(&FInflate);
}

bool TTesselDecoder::Feed(const uint8_t* AFrame, size_t ASize) {
  // The first two bytes hold the frame's whole length, header included, and must equal ASize
  // exactly.
  if (!AFrame || ASize < wire::kFrameHeaderSize || ASize > wire::kMaxFrameSize || static_cast<size_t>(Get16(AFrame)) != ASize) {
    return false;
  }
  const uint8_t type = AFrame[2];
  const uint8_t* data = AFrame + wire::kFrameHeaderSize;
  const size_t size = ASize - wire::kFrameHeaderSize;
  switch (type) {
    case wire::ftFrameStart: {
      if (ASize != wire::kFrameStartSize) return false;
      const int width = Get16(data);
      const int height = Get16(data + 2);
      // The frame comes from the other side of the network: a picture larger than any screen would
      // only make this side allocate gigabytes.
      if (width > kMaxPictureSide || height > kMaxPictureSide) return false;
      // Each batch starts a fresh inflate stream, which also clears a FStreamOk lost in the
      // previous batch.
      FStreamOk = FInflateReady && inflateReset(&FInflate) == Z_OK;
      if (width != FWidth || height != FHeight) {
        FWidth = width;
        FHeight = height;
        // The picture is cleared only when its size changes; otherwise the old pixels stay for the
        // batch's tiles to update.
        FPixels.assign(static_cast<size_t>(width) * height, 0);
      }
      return true;
    }
    case wire::ftFrameEnd:
      if (size != 0) return false;
      ++FBatchesDone;
      return true;
    case wire::ftPixel:
    case wire::ftBitmap:
    case wire::ftJpeg:
    case wire::ftPalette: {
      const bool applied = Tile(type, data, size);
      // The sender's stream moved on with a deflated piece whatever this side made of it.
      if (!applied && type == wire::ftPalette && size > 8 && (data[8] & 1) != 0) FStreamOk = false;
      return applied;
    }
    default:
      return false;
  }
}

bool TTesselDecoder::Tile(uint8_t AType, const uint8_t* AData, size_t ASize) {
  if (ASize < 8) return false;
  const int left = Get16(AData);
  const int top = Get16(AData + 2);
  const int width = Get16(AData + 4);
  const int height = Get16(AData + 6);
  // Rejects rectangles that would write outside FPixels. For example, with FWidth 1920, left 1900
  // and width 64 sum to 1964 and are refused. Before any ftFrameStart, FWidth is 0, so every tile
  // is refused.
  if (width == 0 || height == 0 || left + width > FWidth || top + height > FHeight) return false;
  const uint8_t* payload = AData + 8;
  const size_t payloadSize = ASize - 8;
  const size_t count = static_cast<size_t>(width) * height;
  const uint8_t* rgb = nullptr;
  if (AType == wire::ftPixel) {
    if (payloadSize != 3) return false;
    const uint32_t colour = uint32_t(payload[0]) << 16 | uint32_t(payload[1]) << 8 | payload[2];
    for (int y = 0; y < height; ++y) {
      uint32_t* row = FPixels.data() + static_cast<size_t>(top + y) * FWidth + left;
      for (int x = 0; x < width; ++x) row[x] = colour;
    }
    return true;
  }
  if (AType == wire::ftPalette) {
    if (!Palette(payload, payloadSize, width, height)) return false;
    rgb = FRgb.data();
  } else if (AType == wire::ftBitmap) {
    if (payloadSize != count * 3) return false;
    rgb = payload;
  } else {
    // The header is checked first, so that decompression writes exactly count*3 bytes into FRgb.
    int jpegWidth = 0, jpegHeight = 0, subsampling = 0, colourspace = 0;
    if (!FDecompressor ||
        tjDecompressHeader3(FDecompressor, payload, static_cast<unsigned long>(payloadSize), &jpegWidth, &jpegHeight,
                            &subsampling, &colourspace) != 0 ||
        jpegWidth != width || jpegHeight != height) {
      return false;
    }
    FRgb.resize(count * 3);
    if (tjDecompress2(FDecompressor, payload, static_cast<unsigned long>(payloadSize), FRgb.data(), width, width * 3,
                      height, TJPF_RGB, 0) != 0) {
      return false;
    }
    rgb = FRgb.data();
  }
  for (int y = 0; y < height; ++y) {
    uint32_t* row = FPixels.data() + static_cast<size_t>(top + y) * FWidth + left;
    for (int x = 0; x < width; ++x, rgb += 3) row[x] = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
  }
  return true;
}

bool TTesselDecoder::Inflate(const uint8_t* AData, size_t ASize, size_t AExpected) {
  if (!FStreamOk) return false;
  // The sender leaves out the 00 00 FF FF that ends every sync flush.
  FDeflated.assign(AData, AData + ASize);
  // The four bytes are restored so that inflate sees a complete sync-flush block.
  FDeflated.insert(FDeflated.end(), {0x00, 0x00, 0xFF, 0xFF});
  // One byte of room beyond the expected size shows data that would inflate to more: the output is
  // bounded by the rectangle, whatever the data claims.
  FPacked.resize(AExpected + 1);
  FInflate.next_in = FDeflated.data();
  FInflate.avail_in = static_cast<uInt>(FDeflated.size());
  FInflate.next_out = FPacked.data();
  FInflate.avail_out = static_cast<uInt>(FPacked.size());
  const int result = inflate(&FInflate, Z_SYNC_FLUSH);
  // With AExpected 100 the buffer holds 101 bytes; exactly 100 bytes of output leaves avail_out at
  // 1, while fewer or more bytes fail this test. Any leftover input also fails it.
  if (result != Z_OK || FInflate.avail_in != 0 || FInflate.avail_out != 1) {
    FStreamOk = false;
    return false;
  }
  FPacked.resize(AExpected);
  return true;
}

bool TTesselDecoder::Palette(const uint8_t* APayload, size_t ASize, int AWidth, int AHeight) {
  if (ASize < 2) return false;
  const bool deflated = (APayload[0] & 1) != 0;
  // Any flag other than bit 0 is refused.
  if ((APayload[0] & ~1) != 0) return false;
  // The count is stored less one, so 1 to 256 colours fit in one byte.
  const int colours = APayload[1] + 1;
  const size_t paletteEnd = 2 + 3 * static_cast<size_t>(colours);
  if (ASize < paletteEnd) return false;
  const int bits = IndexBits(colours);
  // Each row is padded to whole bytes. For example, width 10 at 2 bits is 20 bits, which rounds up
  // to 3 bytes.
  const size_t rowBytes = (static_cast<size_t>(AWidth) * bits + 7) / 8;
  const size_t expected = rowBytes * static_cast<size_t>(AHeight);
  if (expected > static_cast<size_t>(wire::kMaxPackedSize)) return false;
  const uint8_t* packed = APayload + paletteEnd;
  const size_t packedSize = ASize - paletteEnd;
  if (deflated) {
    if (!Inflate(packed, packedSize, expected)) return false;
    packed = FPacked.data();
  } else if (packedSize != expected) {
    return false;
  }
  const uint8_t* palette = APayload + 2;
  FRgb.resize(static_cast<size_t>(AWidth) * AHeight * 3);
  uint8_t* rgb = FRgb.data();
  const int mask = (1 << bits) - 1;
  for (int y = 0; y < AHeight; ++y) {
    const uint8_t* row = packed + rowBytes * static_cast<size_t>(y);
    for (int x = 0; x < AWidth; ++x) {
      const int bit = x * bits;
      // Indices are packed most significant bit first. For example, at 2 bits, x=5 starts at bit
      // 10, so it reads byte 1 shifted right by 8-2-2 = 4.
      const int index = row[bit >> 3] >> (8 - bits - (bit & 7)) & mask;
      // With a palette size that is not a power of two, packed values can exceed the palette and
      // must be refused.
      if (index >= colours) return false;
      std::memcpy(rgb, palette + 3 * index, 3);
      rgb += 3;
    }
  }
  return true;
}

}  // namespace tessel
