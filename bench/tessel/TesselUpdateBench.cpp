// The compressor on a scripted 1920x1080 sequence on an Xvfb of its own: typing in an editor (one
// character per update), scrolling a page (16 pixels per update), moving a window (12 pixels per
// update); the sequence is ScreenScript.h. For each part prints the bytes per update (mean, median, largest) and the CPU time per
// update of capture and encoding together, at speed 1 (the speed the client uses).
//   tessel_update_bench [updates per part, default 200]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include "ScreenScript.h"
#include "Xvfb.h"
#include "tessel/Tessel.h"

#include <X11/Xlib.h>

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  const int updates = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  TXvfb xvfb(kScriptWidth, kScriptHeight);
  if (xvfb.Name().empty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  setenv("DISPLAY", xvfb.Name().c_str(), 1);
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  PaintDesktop(display);

  TTesselHandle handle = createTessel();
  setSpeed(handle, 1);
  prepareTessel(handle, kScriptWidth, kScriptHeight);
  Report("first batch", {Batch(handle)});

  std::vector<TUpdate> part;
  TScriptHooks hooks;
  hooks.Settle = [&] { Batch(handle); };
  hooks.BeginPart = [&](const char*) { part.clear(); };
  hooks.Step = [&](bool) { part.push_back(Batch(handle)); };
  hooks.EndPart = [&](const char* APart) { Report(APart, part); };
  RunScreenScript(display, updates, hooks);

  releaseTessel(handle);
  XCloseDisplay(display);
  return 0;
}
