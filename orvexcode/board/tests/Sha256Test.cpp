/*
 * Checks board::Sha256Hex against fixed digests, one table row per case, and each failure names
 * its row's description.
 */
#include "orvexcode/board/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The standard's test vectors, and lengths around the padding's block boundary.
TEST(Sha256, DigestsMatchTheStandardsVectors) {
  struct TCase {
    const char* Description;
    std::string Data;
    const char* Digest;
  };
  // The 56-byte case needs a second block because padding adds at least one 0x80 byte and an
  // 8-byte length, and 56 + 1 + 8 = 65 exceeds the 64-byte block.
  const TCase cases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"56 bytes: the length needs a second block", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"a million a's", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // Results are compared as text, so only 64 lowercase hex characters can match.
  for (const auto& c : cases) EXPECT_EQ(board::Sha256Hex(c.Data), c.Digest) << c.Description;
}

}  // namespace
