#include "TesselDecoder.h"

#include <turbojpeg.h>

#include "TesselUtils.h"

namespace tessel {

namespace {

int Get16(const uint8_t* ASource) { return ASource[0] | ASource[1] << 8; }

constexpr int kMaxPictureSide = 8192;

}  // namespace

TTesselDecoder::TTesselDecoder() : FDecompressor(tjInitDecompress()) {}

TTesselDecoder::~TTesselDecoder() {
  if (FDecompressor) tjDestroy(FDecompressor);
}

bool TTesselDecoder::Feed(const uint8_t* AFrame, size_t ASize) {
  if (!AFrame || ASize < kFrameHeaderSize || ASize > kMaxFrameSize || static_cast<size_t>(Get16(AFrame)) != ASize) {
    return false;
  }
  const uint8_t type = AFrame[2];
  const uint8_t* data = AFrame + kFrameHeaderSize;
  const size_t size = ASize - kFrameHeaderSize;
  switch (type) {
    case ftFrameStart: {
      if (ASize != kFrameStartSize) return false;
      const int width = Get16(data);
      const int height = Get16(data + 2);
      // The frame comes from the other side of the network: a picture larger than any screen would
      // only make this side allocate gigabytes.
      if (width > kMaxPictureSide || height > kMaxPictureSide) return false;
      if (width != FWidth || height != FHeight) {
        FWidth = width;
        FHeight = height;
        FPixels.assign(static_cast<size_t>(width) * height, 0);
      }
      return true;
    }
    case ftFrameEnd:
      if (size != 0) return false;
      ++FBatchesDone;
      return true;
    case ftPixel:
    case ftBitmap:
    case ftJpeg:
      return Tile(type, data, size);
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
  if (width == 0 || height == 0 || left + width > FWidth || top + height > FHeight) return false;
  const uint8_t* payload = AData + 8;
  const size_t payloadSize = ASize - 8;
  const size_t count = static_cast<size_t>(width) * height;
  const uint8_t* rgb = nullptr;
  if (AType == ftPixel) {
    if (payloadSize != 3) return false;
    const uint32_t colour = uint32_t(payload[0]) << 16 | uint32_t(payload[1]) << 8 | payload[2];
    for (int y = 0; y < height; ++y) {
      uint32_t* row = FPixels.data() + static_cast<size_t>(top + y) * FWidth + left;
      for (int x = 0; x < width; ++x) row[x] = colour;
    }
    return true;
  }
  if (AType == ftBitmap) {
    if (payloadSize != count * 3) return false;
    rgb = payload;
  } else {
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

}  // namespace tessel
