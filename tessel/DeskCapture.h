#pragma once

// Reads one rectangle of the X display into 0x00RRGGBB pixels. The shared-memory extension is used
// when the server offers it (one segment, kept for the capture's life, spares the copy through the
// socket); otherwise the picture comes through XGetImage.
// Threading: the thread that made it.

#include <cstdint>
#include <memory>
#include <vector>

typedef struct _XDisplay Display;

namespace tessel {

class TDeskCapture {
 public:
  // Opens $DISPLAY; Ok() is false when that fails.
  TDeskCapture();
  ~TDeskCapture();
  TDeskCapture(const TDeskCapture&) = delete;
  TDeskCapture& operator=(const TDeskCapture&) = delete;

  bool Ok() const { return FDisplay != nullptr; }
  int ScreenWidth() const;
  int ScreenHeight() const;
  // Sets the rectangle's size, clipped to the screen.
  void SetSize(int AWidth, int AHeight);
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Captures the rectangle at (ALeft, ATop), moved inside the screen where it sticks out, into
  // APixels (Width() x Height()). False when the server refuses.
  bool Capture(int ALeft, int ATop, std::vector<uint32_t>& APixels);
  bool UsesShm() const { return FShmImage != nullptr; }

 private:
  struct TShmSegment;
  void ReleaseShm();
  void AttachShm();

  Display* FDisplay;
  int FWidth = 0;
  int FHeight = 0;
  void* FShmImage = nullptr;  // XImage* over FSegment
  std::unique_ptr<TShmSegment> FSegment;
};

}  // namespace tessel
