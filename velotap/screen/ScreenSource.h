#pragma once

// Where a screen capture takes its picture from: a rectangle of the X screen (region), one monitor
// (as XRandR reports them; the whole screen when there is no XRandR), or one window's rectangle at
// the moment of each capture. The display connection belongs to the capture object that made the
// source (TScreenCapture); a null display makes every capture fail.
// Threading: the thread that owns the display connection.


#include <string>
#include <vector>

#include "velotap/screen/Bitmap.h"

// The X display connection, declared as Xlib does so that this header brings none of its macros.
typedef struct _XDisplay Display;

namespace velotap {

// An X window id, as Xlib's Window.
using TWindowHandle = unsigned long;

class TScreenSource {
 public:
  explicit TScreenSource(Display* ADisplay) : FDisplay(ADisplay) {}
  virtual ~TScreenSource() = default;
  TScreenSource(const TScreenSource&) = delete;
  TScreenSource& operator=(const TScreenSource&) = delete;

  // Fills the bitmap with black, then copies the screen's rectangle at the position into it (the
  // parts of the rectangle off the screen stay black). Throws std::runtime_error.
  virtual void Capture();

  TPoint Position() const { return FPosition; }
  virtual void SetPosition(TPoint APosition) { FPosition = APosition; }
  TSize Size() const { return {FBitmap.Width, FBitmap.Height}; }
  virtual void SetSize(TSize ASize) { FBitmap.SetSize(ASize.Width, ASize.Height); }
  const TBitmap& Bitmap() const { return FBitmap; }
  TBitmap& Bitmap() { return FBitmap; }
  virtual const char* ClassName() const { return "TScreenSource"; }

 protected:
  void do_Capture();

  Display* FDisplay;
  TBitmap FBitmap;
  TPoint FPosition;
};

class TScreenSourceRegion : public TScreenSource {
 public:
  using TScreenSource::TScreenSource;
  const char* ClassName() const override { return "TScreenSourceRegion"; }
};

class TScreenSourceMonitor : public TScreenSource {
 public:
  explicit TScreenSourceMonitor(Display* ADisplay);
  const char* ClassName() const override { return "TScreenSourceMonitor"; }

  int MonitorNo() const { return FMonitorNo; }
  // Takes the monitor's position and size; throws for a number outside 0 .. MonitorCount() - 1.
  void SetMonitorNo(int AMonitorNo);
  int MonitorCount() const;

 private:
  int FMonitorNo = 0;
};

class TScreenSourceWindow : public TScreenSource {
 public:
  using TScreenSource::TScreenSource;
  const char* ClassName() const override { return "TScreenSourceWindow"; }

  // Follows the window's rectangle; with no window, or one whose rectangle cannot be read, a capture
  // takes nothing and leaves the bitmap as it was.
  void Capture() override;
  TWindowHandle TargetHandle() const { return FTargetHandle; }
  void SetTargetHandle(TWindowHandle AWindow) { FTargetHandle = AWindow; }

 private:
  TWindowHandle FTargetHandle = 0;
};

struct TMonitorRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  bool Primary = false;
};
// The display's monitors in XRandR's order; the whole screen as one primary monitor without XRandR.
std::vector<TMonitorRect> Monitors(Display* ADisplay);
// The primary monitor, else the first one.
TMonitorRect PrimaryMonitor(Display* ADisplay);

}  // namespace velotap
