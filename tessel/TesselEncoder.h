#pragma once

// Turns successive pictures of one size into batches of frames (wire/ScreenFrame.h). The picture is cut
// into 64x64 tiles; a batch holds only what differs from the previous picture: of each changed tile
// the bounding rectangle of its changed pixels, and the changed tiles that follow each other along a
// row of tiles as one rectangle when that rectangle has few colours. A rectangle of one colour goes
// as ftPixel, one of up to 256 colours as ftPalette (deflated unless tiny), any other as ftJpeg, or
// as ftBitmap in the rare case its JPEG would not fit in one frame. A batch starts with ftFrameStart
// and ends with ftFrameEnd.
// Threading: the thread that uses it.

#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TesselPalette.h"

namespace tessel {

inline constexpr int kTileSize = 64;

class TTesselEncoder {
 public:
  TTesselEncoder();
  ~TTesselEncoder();
  TTesselEncoder(const TTesselEncoder&) = delete;
  TTesselEncoder& operator=(const TTesselEncoder&) = delete;

  // Forgets the previous picture: the next batch carries every tile.
  void Reset(int AWidth, int AHeight);
  void SetQuality(int AQuality) { FQuality = AQuality; }
  int Quality() const { return FQuality; }
  // APixels are 0x00RRGGBB, Width() x Height(). Replaces the frames of the previous batch.
  void Encode(const std::vector<uint32_t>& APixels);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int FrameCount() const { return static_cast<int>(FOffsets.size()); }
  // The frame AIndex of the current batch; valid until the next Encode or Reset.
  const uint8_t* Frame(int AIndex) const { return FBatch.data() + FOffsets[static_cast<size_t>(AIndex)]; }
  size_t BatchBytes() const { return FBatch.size(); }

 private:
  struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;  // Right and Bottom exclusive
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
  };

  // The bounding rectangle of the pixels of the tile that differ from the previous picture; empty
  // when none does. Looks only at the rows FRowChanged marks.
  TRect ChangedPart(const std::vector<uint32_t>& APixels, int ALeft, int ATop, int AWidth, int AHeight) const;
  // Sends a run of neighbouring changed parts of one row of tiles.
  void EncodeRun(const uint32_t* APixels, const std::vector<TRect>& ARun);
  void EncodeRect(const uint32_t* APixels, const TRect& ARect);
  // FPalette holds the rectangle's colours.
  void EncodePalette(const uint32_t* APixels, const TRect& ARect);
  void EncodeJpeg(const uint32_t* APixels, const TRect& ARect);
  // Appends a frame of AType with room for ADataSize bytes behind the header; returns the data.
  uint8_t* AddFrame(uint8_t AType, size_t ADataSize);
  uint8_t* AddTileFrame(uint8_t AType, const TRect& ARect, size_t ADataSize);

  void* FCompressor;  // tjhandle
  z_stream FDeflate{};
  bool FDeflateOk = false;
  int FWidth = 0;
  int FHeight = 0;
  int FQuality = 80;
  uint32_t FBatchNumber = 0;
  std::vector<uint32_t> FPrevious;  // empty until the first batch after Reset
  std::array<bool, kTileSize> FRowChanged{};  // the rows of the current row of tiles that changed
  std::vector<uint8_t> FBatch;
  std::vector<size_t> FOffsets;
  TTesselPalette FPalette;
  std::vector<uint8_t> FPacked;
  std::vector<uint8_t> FDeflated;
};

}  // namespace tessel
