#pragma once

// The mouse pointer for a screen capture: its picture, position and hot spot as the X server's
// XFixes extension reports them (an ARGB picture with premultiplied alpha), kept once per distinct
// cursor so that a pointer that only moved costs no new picture.
// Threading: the thread that owns the display connection.


#include <cstdint>
#include <memory>
#include <vector>

#include "velotap/screen/Bitmap.h"

// The X display connection, declared as Xlib does so that this header brings none of its macros.
typedef struct _XDisplay Display;

namespace velotap {


struct TCursorImage {
  unsigned long FSerial = 0;  // the server's number of this cursor picture
  TPoint FPosition;           // the pointer's position on the screen
  TPoint FHotSpot;
  TPoint FOffset;
  TBitmap FBitmapColor;                // premultiplied colour
  std::vector<uint8_t> FAlpha;         // one value per pixel of FBitmapColor

  // Blends the pointer onto ABitmap, its hot spot at FPosition - AOffset.
  void Draw(TBitmap& ABitmap, TPoint AOffset) const;
};

class TCursorCaptrue {
 public:
  explicit TCursorCaptrue(Display* ADisplay) : FDisplay(ADisplay) {}

  // Reads the pointer; when none is showing on the screen (it is on another screen, or its picture has
  // no visible pixel), the next Draw draws nothing.
  // Throws std::runtime_error when the display offers no pointer picture.
  void Capture();
  void Draw(TBitmap& ABitmap) const;

  int CursorIndex() const { return FCursorIndex; }
  TPoint Offset() const { return FOffset; }
  void SetOffset(TPoint AOffset) { FOffset = AOffset; }
  const TCursorImage* Current() const {
    return FCursorIndex >= 0 ? &FImages[static_cast<size_t>(FCursorIndex)] : nullptr;
  }

 private:
  Display* FDisplay;
  std::vector<TCursorImage> FImages;
  int FCursorIndex = -1;
  TPoint FOffset;
};

}  // namespace velotap
