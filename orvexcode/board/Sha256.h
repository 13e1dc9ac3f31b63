#pragma once

// SHA-256 of a byte string, as the board's hashlib computes it, so that a file written to the
// board can be checked there before it replaces the old one.
// Threading: stateless, any thread.

#include <string>
#include <string_view>

namespace board {

// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view AData);

}  // namespace board
