#pragma once

// A named slot of 32768 bytes of shared memory holding one UTF-16 text ended by a zero, which the
// program's processes use to hand editor texts to each other. A slot outlives the call that wrote it
// and lives as long as the process that created it: that process removes it when it ends, and since
// a crash skips that, the creator is also recorded behind the text (process id and start time), so a
// slot whose creator is gone reads as empty and is removed. Slots are private to the user: their
// names carry the user id and they are created readable and writable by the user alone. With
// ORVEX_SLOT_PREFIX set, every name carries that prefix too, so that tests never meet a user's slots.
// Threading: any thread and any process; the list of slots this process created has its own lock.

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
  // The slot's text; empty (and a trace line) when nobody wrote the slot or it cannot be mapped
  // (smaller than a slot, or not the user's own).
  static std::string Read(const std::string& AName);
  // The POSIX shared-memory name for a slot name.
  static std::string ShmName(const std::string& AName);
  // Removes every slot this process created; runs by itself when the process ends.
  static void RemoveOwnSlots();
  // Removes the user's slots whose recorded creator has ended; the number removed.
  static int RemoveStaleSlots();
};

}  // namespace foundation
