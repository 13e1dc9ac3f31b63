#pragma once

// What the programs ask about the machine and its user.
// Threading: stateless, any thread.

#include <string>

namespace foundation {

// The host name; empty on failure.
std::string ComputerName();
// The user's login name; "Unknown" on failure.
std::string UserName();
// The hardware address of the first network interface that has one (loopback excluded), as
// twelve lower-case hexadecimal digits; empty when there is none.
std::string MacAddress();
// True on a 64-bit system.
bool Is64BitWindows();

}  // namespace foundation
