#pragma once

// Turns successive pictures of one size into batches of frames (TesselUtils.h). The picture is cut
// into 64x64 tiles; a batch holds only the tiles that differ from the previous picture: a tile of one
// colour as ftPixel, any other as ftJpeg, or as ftBitmap in the rare case its JPEG would not fit in
// one frame. A batch starts with ftFrameStart and ends with ftFrameEnd.
// Threading: the thread that uses it.

#include <cstddef>
#include <cstdint>
#include <vector>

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
  void EncodeTile(const std::vector<uint32_t>& APixels, int ALeft, int ATop, int AWidth, int AHeight);
  // Appends a frame of AType with room for ADataSize bytes behind the header; returns the data.
  uint8_t* AddFrame(uint8_t AType, size_t ADataSize);
  uint8_t* AddTileFrame(uint8_t AType, int ALeft, int ATop, int AWidth, int AHeight, size_t ADataSize);

  void* FCompressor;  // tjhandle
  int FWidth = 0;
  int FHeight = 0;
  int FQuality = 80;
  uint32_t FBatchNumber = 0;
  std::vector<uint32_t> FPrevious;  // empty until the first batch after Reset
  std::vector<uint8_t> FBatch;
  std::vector<size_t> FOffsets;
  std::vector<uint8_t> FTilePixels;
};

}  // namespace tessel
