// Plays the scripted screen sequence (ScreenScript.h) on the X display $DISPLAY for
// tessel_vs_vnc.py, which compares the compressor with a VNC server on the same screen changes.
//   tessel_script_driver tessel UPDATES
//     compresses one batch per step at speed 1 (the speed the client uses) and prints one line per
//     part: "part<TAB>name<TAB>updates<TAB>bytes<TAB>cpu seconds" (capture and encoding) and the
//     bytes in JPEG, one-colour, raw bitmap, palette and other frames (tab-separated), then
//     "still<TAB>cpu seconds" of one batch on a screen that no longer changes (the mean of 20).
//   tessel_script_driver steps UPDATES
//     announces "settle", "begin NAME", "step 1" (or "step 0" when nothing visible changed),
//     "end NAME" and finally "done" on standard output, one line each, and after each waits for a
//     line on standard input before it draws on, so the caller can let a server send the change and
//     read its counters at the same points.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "ScreenScript.h"
#include "tessel/Tessel.h"
#include <wire/ScreenFrame.h>

#include <X11/Xlib.h>

namespace {

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct TPart {
  int Updates = 0;
  size_t Bytes = 0;
  double Cpu = 0;
  size_t Jpeg = 0;
  size_t Pixel = 0;
  size_t Bitmap = 0;
  size_t Palette = 0;
};

void Batch(TTesselHandle AHandle, TPart& APart) {
  const double start = CpuSeconds();
  executeTessel(AHandle, 0, 0);
  TPart batch;
  while (const auto* frame = static_cast<const unsigned char*>(getDeskFrame(AHandle))) {
    const size_t size = size_t(frame[0] | frame[1] << 8);
    batch.Bytes += size;
    if (frame[2] == wire::ftJpeg) batch.Jpeg += size;
    if (frame[2] == wire::ftPixel) batch.Pixel += size;
    if (frame[2] == wire::ftBitmap) batch.Bitmap += size;
    if (frame[2] == wire::ftPalette) batch.Palette += size;
  }
  APart.Cpu += CpuSeconds() - start;
  APart.Bytes += batch.Bytes;
  APart.Jpeg += batch.Jpeg;
  APart.Pixel += batch.Pixel;
  APart.Bitmap += batch.Bitmap;
  APart.Palette += batch.Palette;
  ++APart.Updates;
}

void Announce(const std::string& ALine) {
  std::printf("%s\n", ALine.c_str());
  std::fflush(stdout);
  char reply[64];
  if (!std::fgets(reply, sizeof reply, stdin)) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const bool tessel = argc == 3 && std::strcmp(argv[1], "tessel") == 0;
  if (argc != 3 || (!tessel && std::strcmp(argv[1], "steps") != 0) || std::atoi(argv[2]) < 1) {
    std::fprintf(stderr, "usage: tessel_script_driver tessel|steps UPDATES\n");
    return 2;
  }
  const int updates = std::atoi(argv[2]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open the X display %s\n", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    return 1;
  }
  if (DisplayWidth(display, DefaultScreen(display)) != kScriptWidth ||
      DisplayHeight(display, DefaultScreen(display)) != kScriptHeight) {
    std::fprintf(stderr, "the X display must be %dx%d\n", kScriptWidth, kScriptHeight);
    return 1;
  }
  PaintDesktop(display);

  TScriptHooks hooks;
  TTesselHandle handle = nullptr;
  TPart part;
  if (tessel) {
    handle = createTessel();
    setSpeed(handle, 1);
    prepareTessel(handle, kScriptWidth, kScriptHeight);
    Batch(handle, part);
    hooks.Settle = [&] { Batch(handle, part); };
    hooks.BeginPart = [&](const char*) { part = TPart(); };
    hooks.Step = [&](bool) { Batch(handle, part); };
    hooks.EndPart = [&](const char* AName) {
      std::printf("part\t%s\t%d\t%zu\t%.6f\t%zu\t%zu\t%zu\t%zu\t%zu\n", AName, part.Updates, part.Bytes,
                  part.Cpu, part.Jpeg, part.Pixel, part.Bitmap, part.Palette,
                  part.Bytes - part.Jpeg - part.Pixel - part.Bitmap - part.Palette);
      std::fflush(stdout);
    };
  } else {
    Announce("settle");
    hooks.Settle = [] { Announce("settle"); };
    hooks.BeginPart = [](const char* AName) { Announce(std::string("begin ") + AName); };
    hooks.Step = [](bool AVisible) { Announce(AVisible ? "step 1" : "step 0"); };
    hooks.EndPart = [](const char* AName) { Announce(std::string("end ") + AName); };
  }
  RunScreenScript(display, updates, hooks);
  if (handle) {
    Batch(handle, part);
    part = TPart();
    for (int i = 0; i < 20; ++i) Batch(handle, part);
    std::printf("still\t%.6f\n", part.Cpu / part.Updates);
    releaseTessel(handle);
  }
  XCloseDisplay(display);
  if (!tessel) Announce("done");
  return 0;
}
