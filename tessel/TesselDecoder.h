#pragma once

// Rebuilds the sender's picture from the frames of its batches. A frame that is malformed (a size
// that disagrees with its type, a tile outside the picture, JPEG data that does not decode to the
// tile's size, palette indices beyond the colours or deflated data that does not inflate to exactly
// the rectangle's indices) is refused and leaves the picture as it was.
// Threading: the thread that uses it.

#include <zlib.h>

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
  // Fills FRgb from an ftPalette payload (after the rectangle) for an AWidth x AHeight rectangle.
  bool Palette(const uint8_t* APayload, size_t ASize, int AWidth, int AHeight);
  // Inflates the next piece of the batch's deflate stream into FPacked, which must come out exactly
  // AExpected bytes long.
  bool Inflate(const uint8_t* AData, size_t ASize, size_t AExpected);

  void* FDecompressor;  // tjhandle
  int FWidth = 0;
  int FHeight = 0;
  int FBatchesDone = 0;
  std::vector<uint32_t> FPixels;
  std::vector<uint8_t> FRgb;
  z_stream FInflate{};
  bool FInflateReady = false;
  // False from a refused deflated piece to the next ftFrameStart: the stream has lost its place.
  bool FStreamOk = false;
  std::vector<uint8_t> FDeflated;
  std::vector<uint8_t> FPacked;
};

}  // namespace tessel
