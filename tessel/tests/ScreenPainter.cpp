/*
 * Draws pictures onto the root window of an X display and reads them back through Xlib, and scores
 * how close two pictures are. Put wraps the caller's vector in an XImage of depth 24 with 32 bits
 * per pixel, so that buffer has to outlive the call. Read copies the root window pixel by pixel.
 */
#include "ScreenPainter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>

namespace tessel::test {

TScreenPainter::TScreenPainter(const std::string& ADisplay) : FDisplay(XOpenDisplay(ADisplay.c_str())) {}

TScreenPainter::~TScreenPainter() {
  // XOpenDisplay returns null on failure, and Put and Read assume Ok() is true.
  if (FDisplay) XCloseDisplay(FDisplay);
}

void TScreenPainter::Put(int ALeft, int ATop, int AWidth, int AHeight, std::vector<uint32_t> APixels) {
  const int screen = DefaultScreen(FDisplay);
  XImage* image = XCreateImage(FDisplay, DefaultVisual(FDisplay, screen), 24, ZPixmap, 0,
                               reinterpret_cast<char*>(APixels.data()), unsigned(AWidth), unsigned(AHeight), 32, 0);
  XPutImage(FDisplay, DefaultRootWindow(FDisplay), DefaultGC(FDisplay, screen), image, 0, 0, ALeft, ATop,
            unsigned(AWidth), unsigned(AHeight));
  // XSync makes sure the drawing has reached the server before Put returns, so anything that reads
  // the screen afterwards sees it.
  XSync(FDisplay, False);
  // The pixels belong to the vector, not to the image.
  image->data = nullptr;
  XDestroyImage(image);
}

std::vector<uint32_t> TScreenPainter::Read(int AWidth, int AHeight) {
  XImage* image =
      XGetImage(FDisplay, DefaultRootWindow(FDisplay), 0, 0, unsigned(AWidth), unsigned(AHeight), AllPlanes, ZPixmap);
  std::vector<uint32_t> pixels(size_t(AWidth) * size_t(AHeight));
  for (int y = 0; y < AHeight; ++y) {
    // The mask drops any bits above the 24 colour bits.
    for (int x = 0; x < AWidth; ++x) pixels[size_t(y) * size_t(AWidth) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
  }
  XDestroyImage(image);
  return pixels;
}

double Psnr(const std::vector<uint32_t>& AExpected, const std::vector<uint32_t>& AGot) {
  if (AExpected.size() != AGot.size() || AExpected.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < AExpected.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      const double d = double(AExpected[i] >> shift & 0xFF) - double(AGot[i] >> shift & 0xFF);
      sum += d * d;
    }
  }
  // The squared channel differences are averaged over all three channels of every pixel.
  const double mse = sum / (3.0 * double(AExpected.size()));
  // Equal pictures would give an infinite ratio, so 99 stands in for it; an mse of 65.025 gives 10
  // * log10(1000) = 30 dB.
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace tessel::test
