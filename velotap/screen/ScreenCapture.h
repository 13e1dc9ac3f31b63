#pragma once

// A screen capture with the mouse pointer drawn in: one connection to the X display ($DISPLAY), the
// three kinds of source, and the pointer. The monitor source (monitor 0) is chosen at the start.
// Threading: the thread that made it.


#include <memory>

#include "velotap/screen/CursorCaptrue.h"
#include "velotap/screen/ScreenSource.h"

// The X display connection, declared as Xlib does so that this header brings none of its macros.
typedef struct _XDisplay Display;

namespace velotap {


enum class TScreenSourceType { ssRegion, ssMonitor, ssWindow };

class TScreenCapture {
 public:
  TScreenCapture();
  ~TScreenCapture();
  TScreenCapture(const TScreenCapture&) = delete;
  TScreenCapture& operator=(const TScreenCapture&) = delete;

  // Captures the current source, then the pointer. Throws std::runtime_error with the step that
  // failed in its message.
  void Capture();

  TScreenSourceType ScreenSourceType() const { return FScreenSourceType; }
  // Throws for a value that names no source type.
  void SetScreenSourceType(TScreenSourceType AType);
  bool WithCursor() const { return FWithCursor; }
  void SetWithCursor(bool AValue) { FWithCursor = AValue; }

  TPoint Position() const { return FSource->Position(); }
  void SetPosition(TPoint APosition) { FSource->SetPosition(APosition); }
  TSize Size() const { return FSource->Size(); }
  void SetSize(TSize ASize) { FSource->SetSize(ASize); }
  // Always 32 bits a pixel.
  int PixelFormat() const { return 32; }
  int MonitorNo() const { return FSourceMonitor->MonitorNo(); }
  void SetMonitorNo(int AMonitorNo) { FSourceMonitor->SetMonitorNo(AMonitorNo); }
  TWindowHandle TargetWindow() const { return FSourceWindow->TargetHandle(); }
  void SetTargetWindow(TWindowHandle AWindow) { FSourceWindow->SetTargetHandle(AWindow); }

  const TBitmap& Bitmap() const { return FSource->Bitmap(); }
  Display* DisplayHandle() const { return FDisplay; }

 private:
  Display* FDisplay;  // owned; null when the display cannot be reached
  std::unique_ptr<TCursorCaptrue> FCursorCaptrue;
  std::unique_ptr<TScreenSourceRegion> FSourceRegion;
  std::unique_ptr<TScreenSourceMonitor> FSourceMonitor;
  std::unique_ptr<TScreenSourceWindow> FSourceWindow;
  TScreenSource* FSource = nullptr;  // one of the three above
  bool FWithCursor = true;
  TScreenSourceType FScreenSourceType = TScreenSourceType::ssMonitor;
};

}  // namespace velotap
