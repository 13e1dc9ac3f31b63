// The compressor on a scripted 1920x1080 sequence on an Xvfb of its own: typing in an editor (one
// character per update), scrolling a page (16 pixels per update), moving a window (12 pixels per
// update). For each part prints the bytes per update (mean, median, largest) and the CPU time per
// update of capture and encoding together, at speed 1 (the speed the client uses).
//   tessel_update_bench [updates per part, default 200]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "Xvfb.h"
#include "tessel/Tessel.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct TUpdate {
  size_t Bytes = 0;
  double Cpu = 0;
};

TUpdate Batch(TTesselHandle AHandle) {
  const double start = CpuSeconds();
  executeTessel(AHandle, 0, 0);
  TUpdate update;
  while (const auto* frame = static_cast<const unsigned char*>(getDeskFrame(AHandle))) {
    update.Bytes += size_t(frame[0] | frame[1] << 8);
  }
  update.Cpu = CpuSeconds() - start;
  return update;
}

void Report(const char* AName, std::vector<TUpdate> AUpdates) {
  if (AUpdates.empty()) return;
  double bytes = 0, cpu = 0;
  for (const auto& update : AUpdates) {
    bytes += double(update.Bytes);
    cpu += update.Cpu;
  }
  std::sort(AUpdates.begin(), AUpdates.end(), [](const TUpdate& A, const TUpdate& B) { return A.Bytes < B.Bytes; });
  const double n = double(AUpdates.size());
  std::printf("%-16s updates %4zu  bytes/update mean %8.0f median %8zu max %8zu  cpu/update %6.2f ms\n", AName,
              AUpdates.size(), bytes / n, AUpdates[AUpdates.size() / 2].Bytes, AUpdates.back().Bytes,
              cpu / n * 1000.0);
}

// A desktop: a gradient wallpaper and a task bar.
void PaintDesktop(Display* ADisplay) {
  const int screen = DefaultScreen(ADisplay);
  std::vector<unsigned int> pixels(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      pixels[size_t(y) * kWidth + x] =
          y >= kHeight - 40 ? 0x303840u : unsigned(x * 255 / kWidth) << 16 | unsigned(y * 255 / kHeight) << 8 | 0x80u;
    }
  }
  XImage* image = XCreateImage(ADisplay, DefaultVisual(ADisplay, screen), 24, ZPixmap, 0,
                               reinterpret_cast<char*>(pixels.data()), kWidth, kHeight, 32, 0);
  XPutImage(ADisplay, DefaultRootWindow(ADisplay), DefaultGC(ADisplay, screen), image, 0, 0, 0, 0, kWidth, kHeight);
  image->data = nullptr;
  XDestroyImage(image);
  XSync(ADisplay, False);
}

const char* kText =
    "The quick brown fox jumps over the lazy dog; for (int i = 0; i < count; ++i) total += values[i]; ";

}  // namespace

int main(int argc, char** argv) {
  const int updates = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  TXvfb xvfb(kWidth, kHeight);
  if (xvfb.Name().empty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  setenv("DISPLAY", xvfb.Name().c_str(), 1);
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const int screen = DefaultScreen(display);
  const Window root = DefaultRootWindow(display);
  PaintDesktop(display);

  TTesselHandle handle = createTessel();
  setSpeed(handle, 1);
  prepareTessel(handle, kWidth, kHeight);
  Report("first batch", {Batch(handle)});

  GC gc = XCreateGC(display, root, 0, nullptr);
  const int pageLeft = 300, pageTop = 150, pageWidth = 1100, pageHeight = 700;
  const int textLength = int(std::string(kText).size());

  // Typing: one character per update into a white page.
  XSetForeground(display, gc, WhitePixel(display, screen));
  XFillRectangle(display, root, gc, pageLeft, pageTop, pageWidth, pageHeight);
  XSync(display, False);
  Batch(handle);
  XSetForeground(display, gc, BlackPixel(display, screen));
  std::vector<TUpdate> typing;
  const int perLine = (pageWidth - 20) / 6;
  for (int i = 0; i < updates; ++i) {
    const char c = kText[i % textLength];
    XDrawString(display, root, gc, pageLeft + 10 + (i % perLine) * 6, pageTop + 20 + (i / perLine) * 16 % (pageHeight - 30),
                &c, 1);
    XSync(display, False);
    typing.push_back(Batch(handle));
  }
  Report("typing", typing);

  // Scrolling: the page moves up a line and a new line appears at the bottom.
  for (int line = 0; line < pageHeight / 16; ++line) {
    const std::string text = std::to_string(line) + " " + kText;
    XDrawString(display, root, gc, pageLeft + 10, pageTop + 16 + line * 16, text.c_str(), int(text.size()));
  }
  XSync(display, False);
  Batch(handle);
  std::vector<TUpdate> scrolling;
  for (int i = 0; i < updates; ++i) {
    XCopyArea(display, root, root, gc, pageLeft, pageTop + 16, pageWidth, pageHeight - 16, pageLeft, pageTop);
    XSetForeground(display, gc, WhitePixel(display, screen));
    XFillRectangle(display, root, gc, pageLeft, pageTop + pageHeight - 16, pageWidth, 16);
    XSetForeground(display, gc, BlackPixel(display, screen));
    const std::string text = std::to_string(i) + " " + kText;
    XDrawString(display, root, gc, pageLeft + 10, pageTop + pageHeight - 4, text.c_str(), int(text.size()));
    XSync(display, False);
    scrolling.push_back(Batch(handle));
  }
  Report("scrolling", scrolling);

  // Moving a window: a 500x350 window with a picture of its own drifts across the screen.
  Pixmap picture = XCreatePixmap(display, root, 500, 350, unsigned(DefaultDepth(display, screen)));
  XCopyArea(display, root, picture, gc, pageLeft, pageTop, 500, 350, 0, 0);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixmap = picture;
  const Window window = XCreateWindow(display, root, 50, 100, 500, 350, 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWOverrideRedirect | CWBackPixmap, &attributes);
  XMapWindow(display, window);
  XSync(display, False);
  Batch(handle);
  std::vector<TUpdate> moving;
  for (int i = 0; i < updates; ++i) {
    XMoveWindow(display, window, 50 + (i * 12) % (kWidth - 600), 100 + (i * 5) % (kHeight - 500));
    XSync(display, False);
    moving.push_back(Batch(handle));
  }
  Report("moving window", moving);

  releaseTessel(handle);
  XFreePixmap(display, picture);
  XFreeGC(display, gc);
  XCloseDisplay(display);
  return 0;
}
