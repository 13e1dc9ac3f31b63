#pragma once

// An X server of the test's own (Xvfb, 24 bits, black root window), gone with the object.
// Threading: the test's thread.

#include <sys/types.h>

#include <string>

class TXvfb {
 public:
  TXvfb(int AWidth, int AHeight);
  ~TXvfb();
  TXvfb(const TXvfb&) = delete;
  TXvfb& operator=(const TXvfb&) = delete;
  // ":N", or empty when the server did not start.
  const std::string& Name() const { return FName; }

 private:
  pid_t FPid = -1;
  std::string FName;
};
