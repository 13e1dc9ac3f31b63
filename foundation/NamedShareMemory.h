#pragma once

// A named slot of 32768 bytes of shared memory holding one UTF-16 text ended by a zero, which the
// program's processes use to hand editor texts to each other. A slot outlives the call that wrote it.
// Threading: stateless, any thread and any process.

#include <string>

namespace foundation {

class TNamedShareMemory {
 public:
  static constexpr int kSize = 32768;
  // The longest text that fits, in UTF-16 code units.
  static constexpr int kMaxLength = kSize / 2 - 1;

  // Writes AMsg into the slot, creating it when needed; false (and a trace line) when it cannot,
  // or when the text does not fit (it is then refused whole rather than cut).
  static bool Write(const std::string& AName, const std::string& AMsg);
  // The slot's text; empty (and a trace line) when nobody wrote the slot.
  static std::string Read(const std::string& AName);
  // The POSIX shared-memory name for a slot name.
  static std::string ShmName(const std::string& AName);
};

}  // namespace foundation
