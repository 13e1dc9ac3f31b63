#pragma once

// One screen compressor of the tessel library: created with the object, released with it.
// Threading: the thread that uses it (the library's handles belong to one thread at a time).

#include <cstdint>

namespace velotap {

class TTessel {
 public:
  // Throws std::runtime_error when the library gives no handle.
  TTessel();
  ~TTessel();
  TTessel(const TTessel&) = delete;
  TTessel& operator=(const TTessel&) = delete;

  void Prepare(int AWidth, int AHeight);
  void Execute(int ALeft, int ATop);
  // The next frame of the batch, valid until the next call; nullptr once the batch is finished.
  const uint8_t* GetDeskFrame();
  void setSpeed(int ASpeed);

 private:
  void* FHandle;
};

}  // namespace velotap
