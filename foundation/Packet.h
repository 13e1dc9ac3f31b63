#pragma once

// A heap byte block with a size and an owner's tag. TPacket leaves the block to its owner;
// TMemory releases it when destroyed. Blocks come from std::malloc.
// Threading: none; one owner at a time.

#include <cstdint>
#include <string>

namespace foundation {

class TPacket {
 public:
  TPacket() = default;
  explicit TPacket(int32_t ASize);
  TPacket(const void* AData, int32_t ASize);
  TPacket(const void* AData, int32_t ASize, void* ATag);
  explicit TPacket(const std::string& AText);
  virtual ~TPacket() = default;
  TPacket(const TPacket&) = delete;
  TPacket& operator=(const TPacket&) = delete;

  // Releases the own block, then copies size, a fresh copy of the bytes and the tag.
  void Assign(const TPacket& APacket);
  std::string ToString() const;
  // Releases the block (for owners of a plain TPacket).
  void Release();

  int32_t Size = 0;
  void* Data = nullptr;
  void* Tag = nullptr;

 private:
  void Reserve(int32_t ASize);
};

class TMemory : public TPacket {
 public:
  using TPacket::TPacket;
  ~TMemory() override { Release(); }
};

}  // namespace foundation
