#include "CursorCaptrue.h"

#include <X11/Xlib.h>

#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <stdexcept>

namespace velotap {

void TCursorImage::Draw(TBitmap& ABitmap, TPoint AOffset) const {
  const int left = FPosition.X - FHotSpot.X - AOffset.X;
  const int top = FPosition.Y - FHotSpot.Y - AOffset.Y;
  for (int y = 0; y < FBitmapColor.Height; ++y) {
    const int ty = top + y;
    if (ty < 0 || ty >= ABitmap.Height) continue;
    for (int x = 0; x < FBitmapColor.Width; ++x) {
      const int tx = left + x;
      if (tx < 0 || tx >= ABitmap.Width) continue;
      const uint32_t alpha = FAlpha[static_cast<size_t>(y) * static_cast<size_t>(FBitmapColor.Width) + static_cast<size_t>(x)];
      if (alpha == 0) continue;
      const uint32_t source = FBitmapColor.At(x, y);
      uint32_t& target = ABitmap.At(tx, ty);
      // The colour is premultiplied: result = source + target * (1 - alpha).
      uint32_t blended = 0;
      for (int shift : {16, 8, 0}) {
        const uint32_t s = (source >> shift) & 0xFF;
        const uint32_t t = (target >> shift) & 0xFF;
        const uint32_t value = std::min<uint32_t>(255, s + (t * (255 - alpha) + 127) / 255);
        blended |= value << shift;
      }
      target = blended;
    }
  }
}

void TCursorCaptrue::Capture() {
  FCursorIndex = -1;
  if (!FDisplay) throw std::runtime_error("no display");
  int event = 0;
  int error = 0;
  if (!XFixesQueryExtension(FDisplay, &event, &error)) throw std::runtime_error("the display has no XFixes extension");
  // A pointer on another screen of the display is not showing on this one.
  Window root = 0;
  Window child = 0;
  int rootX = 0;
  int rootY = 0;
  int winX = 0;
  int winY = 0;
  unsigned mask = 0;
  if (!XQueryPointer(FDisplay, DefaultRootWindow(FDisplay), &root, &child, &rootX, &rootY, &winX, &winY, &mask)) return;
  XFixesCursorImage* image = XFixesGetCursorImage(FDisplay);
  if (!image) throw std::runtime_error("the display gives no pointer picture");
  // X offers no query of whether the pointer is hidden; what an X program does to hide it is to give
  // it a picture without a visible pixel, so such a picture counts as no pointer.
  bool showing = false;
  const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
  for (size_t i = 0; i < count && !showing; ++i) showing = (static_cast<uint32_t>(image->pixels[i]) >> 24) != 0;
  if (showing) {
    for (size_t i = 0; i < FImages.size(); ++i) {
      if (FImages[i].FSerial == image->cursor_serial) FCursorIndex = static_cast<int>(i);
    }
    if (FCursorIndex < 0) {
      TCursorImage cursor;
      cursor.FSerial = image->cursor_serial;
      cursor.FHotSpot = {image->xhot, image->yhot};
      cursor.FBitmapColor.SetSize(image->width, image->height);
      cursor.FAlpha.resize(cursor.FBitmapColor.Pixels.size());
      // XFixes hands the pixels as unsigned long, 32 significant bits each, whatever the long's size.
      for (size_t i = 0; i < cursor.FBitmapColor.Pixels.size(); ++i) {
        const auto argb = static_cast<uint32_t>(image->pixels[i]);
        cursor.FAlpha[i] = static_cast<uint8_t>(argb >> 24);
        cursor.FBitmapColor.Pixels[i] = argb & 0xFFFFFF;
      }
      FImages.push_back(std::move(cursor));
      FCursorIndex = static_cast<int>(FImages.size()) - 1;
    }
    FImages[static_cast<size_t>(FCursorIndex)].FPosition = {image->x, image->y};
    FImages[static_cast<size_t>(FCursorIndex)].FOffset = FOffset;
  }
  XFree(image);
}

void TCursorCaptrue::Draw(TBitmap& ABitmap) const {
  if (const TCursorImage* cursor = Current()) cursor->Draw(ABitmap, FOffset);
}

}  // namespace velotap
