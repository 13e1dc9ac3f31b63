#pragma once

// Every test of the remote-control program runs against one X server of its own of this size,
// which is $DISPLAY for the whole run.
// Threading: the test's thread.

#include <string>

namespace velotap {

inline constexpr int kTestScreenWidth = 640;
inline constexpr int kTestScreenHeight = 480;
const std::string& TestDisplay();

}  // namespace velotap
