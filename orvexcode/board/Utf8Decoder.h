#pragma once

// Turns the bytes of a serial line, arriving in arbitrary chunks, into whole UTF-8 text: a
// character whose bytes are split over two chunks is held back until it is complete, and every
// invalid sequence becomes U+FFFD, so the text handed on is always valid UTF-8.
// Threading: none; one decoder belongs to one receive path.

#include <string>

namespace board {

class TUtf8Decoder {
 public:
  // The text of the bytes so far that form whole characters.
  std::string Feed(const std::string& ABytes);
  void Clear() { FPending.clear(); }
  size_t PendingSize() const { return FPending.size(); }

 private:
  std::string FPending;  // the start of a character whose remaining bytes have not arrived yet
};

}  // namespace board
