#include "Utf8Decoder.h"

#include "foundation/TextUtils.h"

namespace board {

namespace {

// The length of the sequence a lead byte announces; 0 for a byte that cannot start one.
size_t SequenceLength(unsigned char AByte) {
  if (AByte >= 0xC2 && AByte <= 0xDF) return 2;
  if (AByte >= 0xE0 && AByte <= 0xEF) return 3;
  if (AByte >= 0xF0 && AByte <= 0xF4) return 4;
  return 0;
}

bool IsContinuation(unsigned char AByte) { return (AByte & 0xC0) == 0x80; }

}  // namespace

std::string TUtf8Decoder::Feed(const std::string& ABytes) {
  std::string bytes = FPending + ABytes;
  FPending.clear();
  // Only the last three bytes can be the start of an unfinished character.
  const size_t earliest = bytes.size() > 3 ? bytes.size() - 3 : 0;
  for (size_t lead = bytes.size(); lead-- > earliest;) {
    const auto byte = static_cast<unsigned char>(bytes[lead]);
    if (IsContinuation(byte)) continue;
    const size_t length = SequenceLength(byte);
    if (length > bytes.size() - lead) {
      FPending = bytes.substr(lead);
      bytes.resize(lead);
    }
    break;
  }
  return foundation::SanitizeUtf8(bytes);
}

}  // namespace board
