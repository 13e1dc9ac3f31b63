/*
 * Opens one display connection from $DISPLAY and shares it with the pointer reader and all three
 * sources, with FSource pointing at the active one. Capture runs the active source, then, when the
 * pointer is wanted, draws it into that source's bitmap.
 */
#include "ScreenCapture.h"

#include <X11/Xlib.h>

#include <stdexcept>
#include <string>

namespace velotap {

TScreenCapture::TScreenCapture()
    : FDisplay(XOpenDisplay(nullptr)),
      FCursorCaptrue(std::make_unique<TCursorCaptrue>(FDisplay)),
      FSourceRegion(std::make_unique<TScreenSourceRegion>(FDisplay)),
      FSourceMonitor(std::make_unique<TScreenSourceMonitor>(FDisplay)),
      FSourceWindow(std::make_unique<TScreenSourceWindow>(FDisplay)),
      FSource(FSourceMonitor.get()) {}

// Every object holding the display pointer is destroyed before the connection is closed, so none
// outlives it.
TScreenCapture::~TScreenCapture() {
  FSourceWindow.reset();
  FSourceMonitor.reset();
  FSourceRegion.reset();
  FCursorCaptrue.reset();
  if (FDisplay) XCloseDisplay(FDisplay);
}

void TScreenCapture::SetScreenSourceType(TScreenSourceType AType) {
  switch (AType) {
    case TScreenSourceType::ssRegion:
      FSource = FSourceRegion.get();
      break;
    case TScreenSourceType::ssMonitor:
      FSource = FSourceMonitor.get();
      break;
    case TScreenSourceType::ssWindow:
      FSource = FSourceWindow.get();
      break;
    default:
      throw std::runtime_error("TScreenCapture.SetScreenSourceType: 알 수 없는 타입입니다.");
  }
  FScreenSourceType = AType;
}

void TScreenCapture::Capture() {
  try {
    FSource->Capture();
  } catch (const std::exception& error) {
    // Each step wraps its error with its own prefix, so the message tells whether the source or
    // the pointer failed.
    throw std::runtime_error(std::string("TScreenCapture.Capture - ") + error.what());
  }
  if (!FWithCursor) return;
  try {
    // The pointer is drawn relative to the source's rectangle.
    FCursorCaptrue->SetOffset(FSource->Position());
    FCursorCaptrue->Capture();
    FCursorCaptrue->Draw(FSource->Bitmap());
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("TScreenCapture.Capture (CursorCaptrue) - ") + error.what());
  }
}

}  // namespace velotap
