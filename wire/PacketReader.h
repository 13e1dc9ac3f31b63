#pragma once

// Reassembles whole packets from the chunks a stream delivers. A packet at the read position whose
// size is above kMaxPacketSize, or below the 3 header bytes, cannot be framed: the reader traces it
// and drops everything buffered, and the connection's owner ends the connection (IsBroken).
// Threading: owned by one thread (the connection's I/O thread).

#include <cstdint>
#include <optional>
#include <string>

#include "Packet.h"

namespace wire {

class TPacketReader {
 public:
  TPacketReader() = default;
  ~TPacketReader() { Clear(); }
  TPacketReader(const TPacketReader&) = delete;
  TPacketReader& operator=(const TPacketReader&) = delete;

  void Clear();
  // AID labels the trace line only.
  void Write(const std::string& AID, const void* AData, int32_t ASize);
  // The next whole packet, or nothing. It lies inside the reader's block and stays valid until the
  // next Write or Clear.
  std::optional<TPacket> Read();
  bool CanRead() const;
  // True once a packet could not be framed; cleared by Clear.
  bool IsBroken() const { return FBroken; }
  int32_t BufferSize() const { return FBufferSize; }
  int32_t Capacity() const { return FCapacity; }

 private:
  void VerifyPacket(const std::string& AID);
  int32_t SizeAtOffset() const { return Read16(FOffsetPtr); }

  uint8_t* FBuffer = nullptr;
  int32_t FBufferSize = 0;
  int32_t FOffset = 0;
  int32_t FCapacity = 0;
  uint8_t* FOffsetPtr = nullptr;
  bool FBroken = false;
  std::string FID;  // label of the last Write, for the trace line of a packet judged by Read
};

}  // namespace wire
