#pragma once

// What the screen-stream tests draw and compare with: a connection of the test's own that puts
// pictures on an X display's root window and reads it back, and the picture-quality measure.
// Pictures are 0x00RRGGBB, row by row.
// Threading: the test's thread.

#include <cstdint>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace tessel::test {

class TScreenPainter {
 public:
  explicit TScreenPainter(const std::string& ADisplay);
  ~TScreenPainter();
  TScreenPainter(const TScreenPainter&) = delete;
  TScreenPainter& operator=(const TScreenPainter&) = delete;

  bool Ok() const { return FDisplay != nullptr; }
  void Put(int ALeft, int ATop, int AWidth, int AHeight, std::vector<uint32_t> APixels);
  // The root window's top-left AWidth x AHeight.
  std::vector<uint32_t> Read(int AWidth, int AHeight);

 private:
  Display* FDisplay;
};

// Peak signal-to-noise ratio in dB over the three colour channels; 0 when the sizes differ, 99
// when the pictures are equal.
double Psnr(const std::vector<uint32_t>& AExpected, const std::vector<uint32_t>& AGot);

}  // namespace tessel::test
