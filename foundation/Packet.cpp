/*
 * Allocates, copies and frees the std::malloc block behind a TPacket. Every constructor sizes it
 * through Reserve except the text one, which takes Data and its size from TextToData.
 */
#include "Packet.h"

#include <cstdlib>
#include <cstring>

#include "TextUtils.h"

namespace foundation {

TPacket::TPacket(int32_t ASize) { Reserve(ASize); }

TPacket::TPacket(const void* AData, int32_t ASize) {
  Reserve(ASize);
  if (AData && Data) std::memcpy(Data, AData, static_cast<size_t>(Size));
}

TPacket::TPacket(const void* AData, int32_t ASize, void* ATag) : TPacket(AData, ASize) { Tag = ATag; }

TPacket::TPacket(const std::string& AText) {
  int size = 0;
  TextToData(AText, Data, size);
  Size = size;
}

// A size of zero or below, or a failed malloc, leaves Data null and Size 0, so callers test Data
// before copying; Reserve(-5) gives Size 0.
void TPacket::Reserve(int32_t ASize) {
  Size = ASize > 0 ? ASize : 0;
  Data = Size > 0 ? std::malloc(static_cast<size_t>(Size)) : nullptr;
  if (!Data) Size = 0;
}

void TPacket::Release() {
  std::free(Data);
  Data = nullptr;
  Size = 0;
}

void TPacket::Assign(const TPacket& APacket) {
  // Returning early is needed here, because Release would otherwise free the very bytes about to
  // be copied.
  if (this == &APacket) return;
  Release();
  Reserve(APacket.Size);
  if (Data) std::memcpy(Data, APacket.Data, static_cast<size_t>(Size));
  Tag = APacket.Tag;
}

std::string TPacket::ToString() const { return DataToText(Data, Size); }

}  // namespace foundation
