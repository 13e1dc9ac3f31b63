#pragma once

// Rebuilds the sender's picture from the frames of its batches. A frame that is malformed (a size
// that disagrees with its type, a tile outside the picture, JPEG data that does not decode to the
// tile's size) is refused and leaves the picture as it was.
// Threading: the thread that uses it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessel {

class TTesselDecoder {
 public:
  TTesselDecoder();
  ~TTesselDecoder();
  TTesselDecoder(const TTesselDecoder&) = delete;
  TTesselDecoder& operator=(const TTesselDecoder&) = delete;

  // AFrame is one whole frame of ASize bytes. False when it was refused.
  bool Feed(const uint8_t* AFrame, size_t ASize);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // 0x00RRGGBB, Width() x Height().
  const std::vector<uint32_t>& Pixels() const { return FPixels; }
  // Counts the ftFrameEnd frames seen: a new count means a whole batch has been applied.
  int BatchesDone() const { return FBatchesDone; }

 private:
  bool Tile(uint8_t AType, const uint8_t* AData, size_t ASize);

  void* FDecompressor;  // tjhandle
  int FWidth = 0;
  int FHeight = 0;
  int FBatchesDone = 0;
  std::vector<uint32_t> FPixels;
  std::vector<uint8_t> FRgb;
};

}  // namespace tessel
