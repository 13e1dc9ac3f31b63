#include "PacketReader.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <foundation/Trace.h>

namespace wire {

namespace {
constexpr int32_t kGrowStep = 524288;
}

void TPacketReader::Clear() {
  std::free(FBuffer);
  FBuffer = nullptr;
  FBufferSize = 0;
  FOffset = 0;
  FCapacity = 0;
  FOffsetPtr = nullptr;
  FBroken = false;
}

void TPacketReader::Write(const std::string& AID, const void* AData, int32_t ASize) {
  if (ASize <= 0) return;
  if (FCapacity < ASize + FBufferSize + FOffset) {
    const int32_t capacity = ((ASize + FBufferSize) / kGrowStep + 1) * kGrowStep;
    auto* block = static_cast<uint8_t*>(std::malloc(size_t(capacity)));
    if (!block) throw std::bad_alloc();
    if (FBufferSize > 0) std::memcpy(block, FOffsetPtr, size_t(FBufferSize));
    std::memcpy(block + FBufferSize, AData, size_t(ASize));
    std::free(FBuffer);
    FBuffer = block;
    FCapacity = capacity;
    FOffset = 0;
    FOffsetPtr = FBuffer;
  } else {
    std::memcpy(FOffsetPtr + FBufferSize, AData, size_t(ASize));
  }
  FBufferSize += ASize;
  FID = AID;
  VerifyPacket(AID);
}

bool TPacketReader::CanRead() const {
  if (!FBuffer || FBufferSize < 2) return false;
  const int32_t size = SizeAtOffset();
  // A size below the header would never advance the read position; VerifyPacket drops it.
  return size >= kPacketHeaderSize && size <= kMaxPacketSize && FBufferSize >= size;
}

std::optional<TPacket> TPacketReader::Read() {
  if (!CanRead()) return std::nullopt;
  const TPacket packet(FOffsetPtr);
  const int32_t size = SizeAtOffset();
  FBufferSize -= size;
  FOffset += size;
  FOffsetPtr += size;
  // The packet behind may be the one that cannot be framed; it is judged as soon as it leads.
  VerifyPacket(FID);
  return packet;
}

void TPacketReader::VerifyPacket(const std::string& AID) {
  if (!FBuffer || FBufferSize < 2) return;
  const int32_t size = SizeAtOffset();
  if (size > kMaxPacketSize) {
    // Judged from the header alone: waiting for up to 64 KiB that will be thrown away anyway would
    // only let a peer that sends garbage hold the connection.
    foundation::Trace(foundation::Format("TPacketReader.VerifyPacket (%s) - PacketPtr.Size(%d) > PACKET_SIZE",
                                         AID.c_str(), size));
  } else if (size < kPacketHeaderSize) {
    foundation::Trace(foundation::Format("TPacketReader.VerifyPacket (%s) - PacketPtr.Size(%d) < 3", AID.c_str(), size));
  } else {
    return;
  }
  // The block is freed only by the next Write or Clear: the packet that Read just returned lies in it.
  FBufferSize = 0;
  FBroken = true;
}

}  // namespace wire
