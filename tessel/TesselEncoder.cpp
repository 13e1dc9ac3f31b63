#include "TesselEncoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

#include <wire/ScreenFrame.h>

namespace tessel {

namespace {

void Put16(uint8_t* ATarget, int AValue) { wire::Write16(ATarget, static_cast<uint16_t>(AValue)); }

// Packed indices shorter than this go as they are: deflating them would not pay for the flush.
constexpr size_t kMinDeflateSize = 24;
// On the benchmark sequence level 6 sends a third fewer bytes than level 1 for a moving window at
// about a tenth more encoding time; higher levels search longer for little more on screen content.
constexpr int kDeflateLevel = 6;
// The ftPalette data before the colours: flags and the number of colours less one.
constexpr size_t kPaletteHeaderSize = 2;

}  // namespace

TTesselEncoder::TTesselEncoder() : FCompressor(tjInitCompress()) {
  FDeflateOk = deflateInit2(&FDeflate, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

TTesselEncoder::~TTesselEncoder() {
  if (FCompressor) tjDestroy(FCompressor);
  deflateEnd(&FDeflate);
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
  const size_t size = wire::kFrameHeaderSize + ADataSize;
  FBatch.resize(offset + size);
  FOffsets.push_back(offset);
  uint8_t* frame = FBatch.data() + offset;
  Put16(frame, static_cast<int>(size));
  frame[2] = AType;
  return frame + wire::kFrameHeaderSize;
}

uint8_t* TTesselEncoder::AddTileFrame(uint8_t AType, const TRect& ARect, size_t ADataSize) {
  uint8_t* data = AddFrame(AType, 8 + ADataSize);
  Put16(data, ARect.Left);
  Put16(data + 2, ARect.Top);
  Put16(data + 4, ARect.Width());
  Put16(data + 6, ARect.Height());
  return data + 8;
}

TTesselEncoder::TRect TTesselEncoder::ChangedPart(const std::vector<uint32_t>& APixels, int ALeft, int ATop,
                                                  int AWidth, int AHeight) const {
  TRect part{ALeft + AWidth, ATop + AHeight, ALeft, ATop};
  for (int y = ATop; y < ATop + AHeight; ++y) {
    if (!FRowChanged[static_cast<size_t>(y - ATop)]) continue;
    const uint32_t* now = &APixels[static_cast<size_t>(y) * FWidth + ALeft];
    const uint32_t* before = &FPrevious[static_cast<size_t>(y) * FWidth + ALeft];
    if (std::memcmp(now, before, sizeof(uint32_t) * AWidth) == 0) continue;
    int first = 0;
    while (now[first] == before[first]) ++first;
    int last = AWidth - 1;
    while (now[last] == before[last]) --last;
    part.Left = std::min(part.Left, ALeft + first);
    part.Right = std::max(part.Right, ALeft + last + 1);
    part.Top = std::min(part.Top, y);
    part.Bottom = y + 1;
  }
  return part;
}

void TTesselEncoder::Encode(const std::vector<uint32_t>& APixels) {
  FBatch.clear();
  FOffsets.clear();
  if (APixels.size() != static_cast<size_t>(FWidth) * FHeight) return;
  ++FBatchNumber;
  uint8_t* start = AddFrame(wire::ftFrameStart, wire::kFrameStartSize - wire::kFrameHeaderSize);
  Put16(start, FWidth);
  Put16(start + 2, FHeight);
  for (int i = 0; i < 4; ++i) start[4 + i] = static_cast<uint8_t>(FBatchNumber >> (8 * i));
  // Each batch is one deflate stream of its own, so a receiver that joins or loses a batch is whole
  // again at the next one.
  if (FDeflateOk) FDeflateOk = deflateReset(&FDeflate) == Z_OK;

  const bool all = FPrevious.size() != APixels.size();
  std::vector<TRect> run;
  for (int top = 0; top < FHeight; top += kTileSize) {
    const int height = std::min(kTileSize, FHeight - top);
    // Whole rows first: on a mostly still screen most rows are equal and no tile needs a look.
    bool anyRow = all;
    for (int y = 0; !all && y < height; ++y) {
      const size_t at = static_cast<size_t>(top + y) * FWidth;
      FRowChanged[static_cast<size_t>(y)] =
          std::memcmp(&APixels[at], &FPrevious[at], sizeof(uint32_t) * FWidth) != 0;
      anyRow = anyRow || FRowChanged[static_cast<size_t>(y)];
    }
    if (!anyRow) continue;
    for (int left = 0; left < FWidth; left += kTileSize) {
      const int width = std::min(kTileSize, FWidth - left);
      const TRect part = all ? TRect{left, top, left + width, top + height}
                             : ChangedPart(APixels, left, top, width, height);
      if (part.Width() > 0) {
        run.push_back(part);
        continue;
      }
      if (!run.empty()) EncodeRun(APixels.data(), run);
      run.clear();
    }
    if (!run.empty()) EncodeRun(APixels.data(), run);
    run.clear();
    // Only the changed rows are copied into the earlier picture: on a mostly still screen that
    // spares copying the whole picture each batch.
    for (int y = 0; !all && y < height; ++y) {
      if (!FRowChanged[static_cast<size_t>(y)]) continue;
      const size_t at = static_cast<size_t>(top + y) * FWidth;
      std::memcpy(&FPrevious[at], &APixels[at], sizeof(uint32_t) * FWidth);
    }
  }
  AddFrame(wire::ftFrameEnd, 0);
  if (all) FPrevious = APixels;
}

void TTesselEncoder::EncodeRun(const uint32_t* APixels, const std::vector<TRect>& ARun) {
  if (ARun.size() > 1) {
    // Neighbouring parts as one rectangle spare a frame header and a palette each, and let the
    // deflate stream see whole lines of text; worth it only while the rectangle has few colours.
    TRect whole{ARun.front().Left, ARun.front().Top, ARun.back().Right, ARun.front().Bottom};
    for (const TRect& part : ARun) {
      whole.Top = std::min(whole.Top, part.Top);
      whole.Bottom = std::max(whole.Bottom, part.Bottom);
    }
    if (FPalette.Collect(APixels + static_cast<size_t>(whole.Top) * FWidth + whole.Left, FWidth, whole.Width(),
                         whole.Height())) {
      EncodePalette(APixels, whole);
      return;
    }
  }
  for (const TRect& part : ARun) EncodeRect(APixels, part);
}

void TTesselEncoder::EncodeRect(const uint32_t* APixels, const TRect& ARect) {
  if (FPalette.Collect(APixels + static_cast<size_t>(ARect.Top) * FWidth + ARect.Left, FWidth, ARect.Width(),
                       ARect.Height())) {
    EncodePalette(APixels, ARect);
  } else {
    EncodeJpeg(APixels, ARect);
  }
}

void TTesselEncoder::EncodePalette(const uint32_t* APixels, const TRect& ARect) {
  const int colours = FPalette.Size();
  if (colours == 1) {
    uint8_t* colour = AddTileFrame(wire::ftPixel, ARect, 3);
    const uint32_t only = FPalette.Colour(0);
    colour[0] = static_cast<uint8_t>(only >> 16);
    colour[1] = static_cast<uint8_t>(only >> 8);
    colour[2] = static_cast<uint8_t>(only);
    return;
  }
  // A wide rectangle is cut into pieces whose packed indices fit in one frame.
  const int bits = IndexBits(colours);
  const int maxWidth = std::max(1, (wire::kMaxPackedSize / ARect.Height()) * 8 / bits);
  for (int left = ARect.Left; left < ARect.Right; left += maxWidth) {
    const TRect piece{left, ARect.Top, std::min(ARect.Right, left + maxWidth), ARect.Bottom};
    FPalette.Pack(APixels + static_cast<size_t>(piece.Top) * FWidth + piece.Left, FWidth, piece.Width(),
                  piece.Height(), FPacked);
    const uint8_t* data = FPacked.data();
    size_t size = FPacked.size();
    bool deflated = false;
    if (FDeflateOk && size >= kMinDeflateSize) {
      FDeflated.resize(deflateBound(&FDeflate, static_cast<uLong>(size)) + 16);
      FDeflate.next_in = FPacked.data();
      FDeflate.avail_in = static_cast<uInt>(size);
      FDeflate.next_out = FDeflated.data();
      FDeflate.avail_out = static_cast<uInt>(FDeflated.size());
      const int result = deflate(&FDeflate, Z_SYNC_FLUSH);
      const size_t out = FDeflated.size() - FDeflate.avail_out;
      if (result == Z_OK && FDeflate.avail_in == 0 && FDeflate.avail_out > 0 && out >= 4) {
        // The sync flush always ends in 00 00 FF FF; the receiver puts it back.
        data = FDeflated.data();
        size = out - 4;
        deflated = true;
      } else {
        // The stream can no longer be trusted to match the receiver's; the rest of the batch goes
        // without it.
        FDeflateOk = false;
      }
    }
    uint8_t* payload = AddTileFrame(wire::ftPalette, piece, kPaletteHeaderSize + 3 * static_cast<size_t>(colours) + size);
    *payload++ = deflated ? 1 : 0;
    *payload++ = static_cast<uint8_t>(colours - 1);
    for (int i = 0; i < colours; ++i) {
      const uint32_t colour = FPalette.Colour(i);
      *payload++ = static_cast<uint8_t>(colour >> 16);
      *payload++ = static_cast<uint8_t>(colour >> 8);
      *payload++ = static_cast<uint8_t>(colour);
    }
    std::memcpy(payload, data, size);
  }
}

void TTesselEncoder::EncodeJpeg(const uint32_t* APixels, const TRect& ARect) {
  const uint32_t* origin = APixels + static_cast<size_t>(ARect.Top) * FWidth + ARect.Left;
  unsigned char* jpeg = nullptr;
  unsigned long jpegSize = 0;
  // 0x00RRGGBB words lie in memory as B, G, R, X on this little-endian machine.
  const bool ok = FCompressor &&
                  tjCompress2(FCompressor, reinterpret_cast<const unsigned char*>(origin), ARect.Width(),
                              FWidth * static_cast<int>(sizeof(uint32_t)), ARect.Height(), TJPF_BGRX, &jpeg,
                              &jpegSize, TJSAMP_420, FQuality, TJFLAG_FASTDCT) == 0;
  if (ok && jpegSize + wire::kTileHeaderSize <= static_cast<unsigned long>(wire::kMaxFrameSize)) {
    std::memcpy(AddTileFrame(wire::ftJpeg, ARect, jpegSize), jpeg, jpegSize);
  } else {
    // A 64x64 tile of raw RGB is 12288 bytes and always fits.
    uint8_t* rgb = AddTileFrame(wire::ftBitmap, ARect, static_cast<size_t>(ARect.Width()) * ARect.Height() * 3);
    for (int y = 0; y < ARect.Height(); ++y) {
      const uint32_t* row = origin + static_cast<size_t>(y) * FWidth;
      for (int x = 0; x < ARect.Width(); ++x) {
        *rgb++ = static_cast<uint8_t>(row[x] >> 16);
        *rgb++ = static_cast<uint8_t>(row[x] >> 8);
        *rgb++ = static_cast<uint8_t>(row[x]);
      }
    }
  }
  if (jpeg) tjFree(jpeg);
}

}  // namespace tessel
