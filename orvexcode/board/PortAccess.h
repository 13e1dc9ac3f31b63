#pragma once

// Why this process may not open a serial device. Serial devices usually belong to a group (on
// Debian "dialout"); a user outside it gets "permission denied" without a hint, so the finder and
// the serial link trace this sentence instead.
// Threading: stateless, any thread.

#include <string>

namespace board {

// Empty when the process may read and write ADevicePath, or when the device cannot be examined;
// else a sentence such as: /dev/ttyUSB0 belongs to group "dialout" and the user "ann" is not in it.
std::string PortAccessProblem(const std::string& ADevicePath);

// The name and process id of another program that holds ADevicePath open ("minicom (1234)"), from
// /proc; empty when none is found (or none may be seen).
std::string PortHolder(const std::string& ADevicePath, const std::string& AProc = "/proc");
// The group whose members may open ADevicePath, when the user is not in it; else empty.
std::string PortGroupToJoin(const std::string& ADevicePath);

}  // namespace board
