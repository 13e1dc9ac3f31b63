#pragma once

// The screen stream's frames. Every frame starts with the same 3-byte header as a packet (16-bit
// little-endian size of the whole frame, then the one-byte type), so a frame travels as one packet
// unchanged; no frame is ever larger than 32768 bytes with its header.
//
// Layouts after the header (integers little-endian, coordinates relative to the captured area):
//   ftFrameStart  width u16, height u16, batch number u32            (11 bytes in all)
//   ftJpeg        left u16, top u16, width u16, height u16, JPEG data
//   ftBitmap      left u16, top u16, width u16, height u16, R G B bytes row by row
//   ftPixel       left u16, top u16, width u16, height u16, R G B   (the tile is one colour)
//   ftFrameEnd    none: the batch is complete
// Threading: constants only.

#include <cstdint>

namespace tessel {

enum TFrameType : uint8_t {
  ftVideo320 = 0,
  ftVideo640 = 1,
  ftVideo800 = 2,
  ftVideo720p = 3,
  ftVideo1080p = 4,
  ftFrameStart = 5,
  ftFrameEnd = 6,
  ftBitmap = 7,
  ftJpeg = 8,
  ftPixel = 9,
  ftNeedNext = 10,
  ftAskTessel = 11,
  ftEndOfTessel = 12,
};

inline constexpr int kMaxFrameSize = 32768;
inline constexpr int kFrameHeaderSize = 3;
// The header of a tile frame: the frame header and the tile's rectangle.
inline constexpr int kTileHeaderSize = kFrameHeaderSize + 8;
inline constexpr int kFrameStartSize = 11;

#pragma pack(push, 1)
struct TFrameBase {
  uint16_t Size;
  TFrameType FrameType;
};
struct TFrameStart {
  TFrameBase Base;
  uint16_t Width;
  uint16_t Height;
  uint32_t Batch;
};
#pragma pack(pop)
static_assert(sizeof(TFrameBase) == kFrameHeaderSize);
static_assert(sizeof(TFrameStart) == kFrameStartSize);

using PFrameBase = TFrameBase*;

// Ready-made header-only frames.
inline constexpr TFrameBase FrameEnd{kFrameHeaderSize, ftFrameEnd};
inline constexpr TFrameBase NeedNext{kFrameHeaderSize, ftNeedNext};
inline constexpr TFrameBase EndOfTessel{kFrameHeaderSize, ftEndOfTessel};
inline constexpr TFrameBase AskTessel{kFrameHeaderSize, ftAskTessel};
inline constexpr TFrameStart FrameStartHeader{{kFrameStartSize, ftFrameStart}, 0, 0, 0};

}  // namespace tessel
