#pragma once

// The screen stream's frames. Every frame starts with the same 3-byte header as a packet (16-bit
// little-endian size of the whole frame, then the one-byte type), so a frame travels as one packet
// unchanged; no frame is ever larger than 32768 bytes with its header.
//
// Layouts after the header (integers little-endian, coordinates relative to the captured area):
//   ftFrameStart  width u16, height u16, batch number u32            (11 bytes in all)
//   ftJpeg        left u16, top u16, width u16, height u16, JPEG data
//   ftBitmap      left u16, top u16, width u16, height u16, R G B bytes row by row
//   ftPixel       left u16, top u16, width u16, height u16, R G B   (the rectangle is one colour)
//   ftPalette     left u16, top u16, width u16, height u16, flags u8, colours - 1 u8, the colours as
//                 R G B each, then the rectangle's pixels as indices into the colours, row by row, each
//                 row starting on a whole byte, the most significant bits first: 1 bit per pixel for up
//                 to 2 colours, 2 bits for up to 4, 4 bits for up to 16, 8 bits otherwise. The packed
//                 indices are at most kMaxPackedSize bytes, and every index names one of the colours.
//                 Flags bit 0 set: the packed indices are deflated (raw deflate, no zlib header) as the
//                 next piece of the batch's one deflate stream, which starts anew at each ftFrameStart
//                 and ends every piece with a sync flush whose final 00 00 FF FF is left out. A receiver
//                 must inflate every deflated piece of a batch in order: once one is lost or refused,
//                 the later deflated pieces of that batch cannot be rebuilt and are refused too.
//   ftFrameEnd    none: the batch is complete
// Threading: constants and pure functions.

#include <cstdint>
#include <vector>

#include "LittleEndian.h"

namespace wire {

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
  ftPalette = 13,
};

inline constexpr int kMaxFrameSize = 32768;
inline constexpr int kFrameHeaderSize = 3;
// The header of a tile frame: the frame header and the tile's rectangle.
inline constexpr int kTileHeaderSize = kFrameHeaderSize + 8;
inline constexpr int kFrameStartSize = 11;
// The packed indices of one ftPalette frame, before deflating: with the largest palette and the
// deflate stream's worst-case growth the frame still fits in kMaxFrameSize.
inline constexpr int kMaxPackedSize = 28000;

// A frame of the header alone.
inline std::vector<uint8_t> HeaderFrame(TFrameType AType) {
  std::vector<uint8_t> bytes(kFrameHeaderSize);
  Write16(bytes.data(), uint16_t(kFrameHeaderSize));
  bytes[2] = AType;
  return bytes;
}

}  // namespace wire
