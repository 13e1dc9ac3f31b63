#include "TesselEncoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

#include "TesselUtils.h"

namespace tessel {

namespace {

void Put16(uint8_t* ATarget, int AValue) {
  ATarget[0] = static_cast<uint8_t>(AValue);
  ATarget[1] = static_cast<uint8_t>(AValue >> 8);
}

}  // namespace

TTesselEncoder::TTesselEncoder() : FCompressor(tjInitCompress()) {}

TTesselEncoder::~TTesselEncoder() {
  if (FCompressor) tjDestroy(FCompressor);
}

void TTesselEncoder::Reset(int AWidth, int AHeight) {
  FWidth = std::clamp(AWidth, 0, 65535);
  FHeight = std::clamp(AHeight, 0, 65535);
  FPrevious.clear();
  FBatch.clear();
  FOffsets.clear();
}

uint8_t* TTesselEncoder::AddFrame(uint8_t AType, size_t ADataSize) {
  const size_t offset = FBatch.size();
  const size_t size = kFrameHeaderSize + ADataSize;
  FBatch.resize(offset + size);
  FOffsets.push_back(offset);
  uint8_t* frame = FBatch.data() + offset;
  Put16(frame, static_cast<int>(size));
  frame[2] = AType;
  return frame + kFrameHeaderSize;
}

uint8_t* TTesselEncoder::AddTileFrame(uint8_t AType, int ALeft, int ATop, int AWidth, int AHeight, size_t ADataSize) {
  uint8_t* data = AddFrame(AType, 8 + ADataSize);
  Put16(data, ALeft);
  Put16(data + 2, ATop);
  Put16(data + 4, AWidth);
  Put16(data + 6, AHeight);
  return data + 8;
}

void TTesselEncoder::Encode(const std::vector<uint32_t>& APixels) {
  FBatch.clear();
  FOffsets.clear();
  if (APixels.size() != static_cast<size_t>(FWidth) * FHeight) return;
  ++FBatchNumber;
  uint8_t* start = AddFrame(ftFrameStart, kFrameStartSize - kFrameHeaderSize);
  Put16(start, FWidth);
  Put16(start + 2, FHeight);
  for (int i = 0; i < 4; ++i) start[4 + i] = static_cast<uint8_t>(FBatchNumber >> (8 * i));

  const bool all = FPrevious.size() != APixels.size();
  for (int top = 0; top < FHeight; top += kTileSize) {
    const int height = std::min(kTileSize, FHeight - top);
    for (int left = 0; left < FWidth; left += kTileSize) {
      const int width = std::min(kTileSize, FWidth - left);
      bool changed = all;
      for (int y = top; !changed && y < top + height; ++y) {
        const size_t at = static_cast<size_t>(y) * FWidth + left;
        changed = std::memcmp(&APixels[at], &FPrevious[at], sizeof(uint32_t) * width) != 0;
      }
      if (!changed) continue;
      EncodeTile(APixels, left, top, width, height);
      // Only the changed tiles are copied into the earlier picture: on a mostly still screen that
      // spares copying the whole picture each batch.
      for (int y = top; !all && y < top + height; ++y) {
        const size_t at = static_cast<size_t>(y) * FWidth + left;
        std::memcpy(&FPrevious[at], &APixels[at], sizeof(uint32_t) * width);
      }
    }
  }
  AddFrame(ftFrameEnd, 0);
  if (all) FPrevious = APixels;
}

void TTesselEncoder::EncodeTile(const std::vector<uint32_t>& APixels, int ALeft, int ATop, int AWidth, int AHeight) {
  const uint32_t* origin = APixels.data() + static_cast<size_t>(ATop) * FWidth + ALeft;
  const uint32_t first = origin[0];
  bool solid = true;
  for (int y = 0; solid && y < AHeight; ++y) {
    const uint32_t* row = origin + static_cast<size_t>(y) * FWidth;
    solid = std::all_of(row, row + AWidth, [first](uint32_t APixel) { return APixel == first; });
  }
  if (solid) {
    uint8_t* colour = AddTileFrame(ftPixel, ALeft, ATop, AWidth, AHeight, 3);
    colour[0] = static_cast<uint8_t>(first >> 16);
    colour[1] = static_cast<uint8_t>(first >> 8);
    colour[2] = static_cast<uint8_t>(first);
    return;
  }
  unsigned char* jpeg = nullptr;
  unsigned long jpegSize = 0;
  // 0x00RRGGBB words lie in memory as B, G, R, X on this little-endian machine.
  const bool ok = FCompressor &&
                  tjCompress2(FCompressor, reinterpret_cast<const unsigned char*>(origin), AWidth,
                              FWidth * static_cast<int>(sizeof(uint32_t)), AHeight, TJPF_BGRX, &jpeg, &jpegSize,
                              TJSAMP_420, FQuality, TJFLAG_FASTDCT) == 0;
  if (ok && jpegSize + kTileHeaderSize <= static_cast<unsigned long>(kMaxFrameSize)) {
    std::memcpy(AddTileFrame(ftJpeg, ALeft, ATop, AWidth, AHeight, jpegSize), jpeg, jpegSize);
  } else {
    // A 64x64 tile of raw RGB is 12288 bytes and always fits.
    uint8_t* rgb = AddTileFrame(ftBitmap, ALeft, ATop, AWidth, AHeight, static_cast<size_t>(AWidth) * AHeight * 3);
    for (int y = 0; y < AHeight; ++y) {
      const uint32_t* row = origin + static_cast<size_t>(y) * FWidth;
      for (int x = 0; x < AWidth; ++x) {
        *rgb++ = static_cast<uint8_t>(row[x] >> 16);
        *rgb++ = static_cast<uint8_t>(row[x] >> 8);
        *rgb++ = static_cast<uint8_t>(row[x]);
      }
    }
  }
  if (jpeg) tjFree(jpeg);
}

}  // namespace tessel
