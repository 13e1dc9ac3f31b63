/*
 * Wraps one TDeskCapture and one TTesselEncoder per opaque handle behind C functions. The calls
 * are expected in order: createTessel, then prepareTessel, then, for each batch, executeTessel
 * followed by getDeskFrame until it returns null, and finally releaseTessel. prepareTessel resets
 * the encoder, so the next batch carries every tile. executeTessel captures, encodes, and records
 * how many frames the batch holds.
 */
#include "Tessel.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "DeskCapture.h"
#include "TesselEncoder.h"
#include "foundation/Trace.h"

namespace {

// One compressor: its display connection, the encoder and the batch being handed out.
struct TTessel {
  std::unique_ptr<tessel::TDeskCapture> Capture;
  tessel::TTesselEncoder Encoder;
  std::vector<uint32_t> Pixels;
  // Next is the index of the frame getDeskFrame hands out next; Count is the size of the current
  // batch, and 0 when there is none.
  int Next = 0;
  int Count = 0;
};

TTessel* FromHandle(TTesselHandle AHandle) { return static_cast<TTessel*>(AHandle); }

}  // namespace

extern "C" {

TTesselHandle createTessel(void) { return new TTessel; }

void releaseTessel(TTesselHandle AHandle) { delete FromHandle(AHandle); }

void prepareTessel(TTesselHandle AHandle, int AWidth, int AHeight) {
  TTessel* tessel = FromHandle(AHandle);
  if (!tessel) return;
  // The capture, and with it the display connection, is made once per handle and reused by later
  // prepareTessel calls.
  if (!tessel->Capture) tessel->Capture = std::make_unique<tessel::TDeskCapture>();
  if (!tessel->Capture->Ok()) foundation::Trace("prepareTessel - the X display cannot be opened");
  tessel->Capture->SetSize(AWidth, AHeight);
  // The encoder takes the size after clamping to the screen, so it matches the pixels Capture
  // produces.
  tessel->Encoder.Reset(tessel->Capture->Width(), tessel->Capture->Height());
  tessel->Next = tessel->Count = 0;
}

void executeTessel(TTesselHandle AHandle, int ALeft, int ATop) {
  TTessel* tessel = FromHandle(AHandle);
  if (!tessel) return;
  // Cleared first, so a failed capture leaves getDeskFrame returning null instead of frames from
  // the previous batch.
  tessel->Next = tessel->Count = 0;
  if (!tessel->Capture || !tessel->Capture->Capture(ALeft, ATop, tessel->Pixels)) {
    foundation::Trace("executeTessel - nothing captured (not prepared, or the X server refused)");
    return;
  }
  tessel->Encoder.Encode(tessel->Pixels);
  tessel->Count = tessel->Encoder.FrameCount();
}

void* getDeskFrame(TTesselHandle AHandle) {
  TTessel* tessel = FromHandle(AHandle);
  if (!tessel || tessel->Next >= tessel->Count) return nullptr;
  return const_cast<uint8_t*>(tessel->Encoder.Frame(tessel->Next++));
}

void setSpeed(TTesselHandle AHandle, int ASpeed) {
  TTessel* tessel = FromHandle(AHandle);
  if (!tessel) return;
  // Maps speed to JPEG quality: 0 gives 90, and 3 gives 60. Speed 7 would give 20 and is raised to
  // 30; speed -1 would give 100 and is capped at 95.
  tessel->Encoder.SetQuality(std::clamp(90 - 10 * ASpeed, 30, 95));
}

}  // extern "C"
