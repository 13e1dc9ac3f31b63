/*
 * Reads rectangles of the X root window into a TBitmap, trying the shared-memory path first and
 * falling back to XGetImage, and lists monitors through XRandR when built with it. do_Capture
 * clips the source's rectangle to the screen, blacks out the bitmap and copies the visible part at
 * the matching offset. The monitor source sets its rectangle from Monitors, and the window source
 * reads its window's root-relative rectangle before each capture. CopyImage turns any X pixel
 * layout into 0x00RRGGBB.
 */
#include "ScreenSource.h"

#include <X11/Xlib.h>

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <stdexcept>

#ifdef ORVEX_HAVE_XRANDR
#include <X11/extensions/Xrandr.h>
#endif

namespace velotap {

namespace {

// Copies one X image into the bitmap at (AX, AY). 24-bit true colour with the usual masks is the
// common case and goes row by row; anything else goes pixel by pixel.
void CopyImage(XImage* AImage, TBitmap& ABitmap, int AX, int AY) {
  // The fast path needs 32-bit little-endian pixels whose masks match 0x00RRGGBB; the top byte is
  // then masked off.
  const bool direct = AImage->bits_per_pixel == 32 && AImage->red_mask == 0xFF0000 && AImage->green_mask == 0xFF00 &&
                      AImage->blue_mask == 0xFF && AImage->byte_order == LSBFirst;
  for (int y = 0; y < AImage->height; ++y) {
    // The row pointer starts at column AX of bitmap row AY + y, so the caller must make the image
    // fit inside the bitmap at that offset.
    uint32_t* row = &ABitmap.At(AX, AY + y);
    if (direct) {
      const auto* source = reinterpret_cast<const uint32_t*>(AImage->data + static_cast<size_t>(y) * AImage->bytes_per_line);
      for (int x = 0; x < AImage->width; ++x) row[x] = source[x] & 0xFFFFFF;
      continue;
    }
    for (int x = 0; x < AImage->width; ++x) {
      const unsigned long pixel = XGetPixel(AImage, x, y);
      // Each channel is scaled to 0..255 by its mask's width: for the mask 0xF800 the shift is 11
      // and top is 31, so a value of 31 becomes 255 and 16 becomes 131.
      auto channel = [pixel](unsigned long AMask) -> uint32_t {
        if (!AMask) return 0;
        int shift = 0;
        while (!((AMask >> shift) & 1)) ++shift;
        const unsigned long top = AMask >> shift;
        return static_cast<uint32_t>(((pixel & AMask) >> shift) * 255 / top);
      };
      row[x] = channel(AImage->red_mask) << 16 | channel(AImage->green_mask) << 8 | channel(AImage->blue_mask);
    }
  }
}

// Set by NoteShmFailure when the server reports an error while that handler is installed; reset
// before each attach.
bool GShmFailed = false;
int NoteShmFailure(Display*, XErrorEvent*) {
  GShmFailed = true;
  return 0;
}

// The rectangle through the shared-memory extension, which spares the copy through the socket;
// false when the extension is missing or refuses (a display on another machine, say).
bool GetImageShm(Display* ADisplay, Window ARoot, int AX, int AY, int AWidth, int AHeight, TBitmap& ABitmap, int ADX,
                 int ADY) {
  if (!XShmQueryExtension(ADisplay)) return false;
  const int screen = DefaultScreen(ADisplay);
  XShmSegmentInfo segment{};
  XImage* image = XShmCreateImage(ADisplay, DefaultVisual(ADisplay, screen), DefaultDepth(ADisplay, screen), ZPixmap,
                                  nullptr, &segment, AWidth, AHeight);
  if (!image) return false;
  // The segment is sized from the image's own row stride, which can be more than the width times
  // four.
  segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
  if (segment.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  segment.readOnly = False;
  // shmat signals failure with (void*)-1, not with null.
  bool ok = segment.shmaddr != reinterpret_cast<char*>(-1);
  if (ok) {
    // Pending requests are flushed before the handler is swapped, so earlier errors are not taken
    // for the attach's; each XSync after a request makes its error arrive while NoteShmFailure is
    // installed.
    XSync(ADisplay, False);
    GShmFailed = false;
    auto* previous = XSetErrorHandler(&NoteShmFailure);
    ok = XShmAttach(ADisplay, &segment);
    XSync(ADisplay, False);
    ok = ok && !GShmFailed && XShmGetImage(ADisplay, ARoot, image, AX, AY, AllPlanes);
    XSync(ADisplay, False);
    ok = ok && !GShmFailed;
    // Detach is sent even after a failure, and the previous handler comes back only after the last
    // sync.
    XShmDetach(ADisplay, &segment);
    XSync(ADisplay, False);
    XSetErrorHandler(previous);
    if (ok) CopyImage(image, ABitmap, ADX, ADY);
    shmdt(segment.shmaddr);
  }
  // The segment goes once both sides have let go of it.
  shmctl(segment.shmid, IPC_RMID, nullptr);
  // data is cleared before XDestroyImage so that it does not try to free the shared memory, which
  // shmdt has already let go.
  image->data = nullptr;
  XDestroyImage(image);
  return ok;
}

}  // namespace

std::vector<TMonitorRect> Monitors(Display* ADisplay) {
  std::vector<TMonitorRect> monitors;
  if (!ADisplay) return monitors;
#ifdef ORVEX_HAVE_XRANDR
  int event = 0;
  int error = 0;
  // XRRGetMonitors is asked for active monitors only; a missing extension or an empty answer falls
  // back to the whole default screen as one primary monitor.
  if (XRRQueryExtension(ADisplay, &event, &error)) {
    int count = 0;
    if (XRRMonitorInfo* info = XRRGetMonitors(ADisplay, DefaultRootWindow(ADisplay), True, &count)) {
      for (int i = 0; i < count; ++i) {
        monitors.push_back({info[i].x, info[i].y, info[i].width, info[i].height, info[i].primary != 0});
      }
      XRRFreeMonitors(info);
    }
  }
#endif
  if (monitors.empty()) {
    const int screen = DefaultScreen(ADisplay);
    monitors.push_back({0, 0, DisplayWidth(ADisplay, screen), DisplayHeight(ADisplay, screen), true});
  }
  return monitors;
}

TMonitorRect PrimaryMonitor(Display* ADisplay) {
  const auto monitors = Monitors(ADisplay);
  // For a live display Monitors is never empty, so this case arises only for a null display and
  // gives an all-zero rectangle.
  if (monitors.empty()) return {};
  const auto primary = std::find_if(monitors.begin(), monitors.end(), [](const TMonitorRect& AMonitor) { return AMonitor.Primary; });
  return primary != monitors.end() ? *primary : monitors.front();
}

void TScreenSource::Capture() { do_Capture(); }

void TScreenSource::do_Capture() {
  if (!FDisplay) throw std::runtime_error("TScreenSource.do_Capture - DC = 0");
  // Clearing first keeps every part outside the screen black, and the whole bitmap when the
  // rectangle misses the screen.
  std::fill(FBitmap.Pixels.begin(), FBitmap.Pixels.end(), 0);
  const int screen = DefaultScreen(FDisplay);
  const Window root = RootWindow(FDisplay, screen);
  // Only the part of the rectangle that lies on the screen can be read; the rest stays black.
  const int left = std::max(FPosition.X, 0);
  const int top = std::max(FPosition.Y, 0);
  // For a 640x480 screen and a 40x200 region at (90, -50): left 90, top 0, right 130, bottom 150,
  // and the copy lands at dx = 0, dy = 50 in the bitmap.
  const int right = std::min(FPosition.X + FBitmap.Width, DisplayWidth(FDisplay, screen));
  const int bottom = std::min(FPosition.Y + FBitmap.Height, DisplayHeight(FDisplay, screen));
  if (right <= left || bottom <= top) return;
  const int dx = left - FPosition.X;
  const int dy = top - FPosition.Y;
  // XGetImage runs only when the shared-memory read returns false.
  if (GetImageShm(FDisplay, root, left, top, right - left, bottom - top, FBitmap, dx, dy)) return;
  XImage* image = XGetImage(FDisplay, root, left, top, static_cast<unsigned>(right - left),
                            static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
  if (!image) throw std::runtime_error("TScreenSource.do_Capture - the screen cannot be read");
  CopyImage(image, FBitmap, dx, dy);
  XDestroyImage(image);
}

TScreenSourceMonitor::TScreenSourceMonitor(Display* ADisplay) : TScreenSource(ADisplay) {
  // With a display, monitor 0's rectangle is taken at once so the source starts with a usable
  // size; without one the bitmap stays 0x0.
  if (FDisplay) SetMonitorNo(0);
}

int TScreenSourceMonitor::MonitorCount() const { return static_cast<int>(Monitors(FDisplay).size()); }

// The monitor list is read fresh on each call, so numbers follow the current layout; a bad number
// throws before any state changes.
void TScreenSourceMonitor::SetMonitorNo(int AMonitorNo) {
  const auto monitors = Monitors(FDisplay);
  if (AMonitorNo < 0 || AMonitorNo >= static_cast<int>(monitors.size())) {
    throw std::runtime_error(std::string(ClassName()) + ".SetMonitorNo: 없는 모니터 번호를 지정하였습니다.");
  }
  FMonitorNo = AMonitorNo;
  const TMonitorRect& monitor = monitors[static_cast<size_t>(AMonitorNo)];
  SetPosition({monitor.X, monitor.Y});
  SetSize({monitor.Width, monitor.Height});
}

void TScreenSourceWindow::Capture() {
  if (!FDisplay || !FTargetHandle) return;
  XWindowAttributes attributes{};
  // A window that is gone answers with an error; the capture then takes nothing.
  auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const Status read = XGetWindowAttributes(FDisplay, FTargetHandle, &attributes);
  Window child = 0;
  int x = 0;
  int y = 0;
  // The window's origin is translated to root coordinates, because the attributes' x and y are
  // relative to its parent.
  const bool placed = read && XTranslateCoordinates(FDisplay, FTargetHandle, attributes.root, 0, 0, &x, &y, &child);
  // The sync makes any error from these requests arrive before the previous handler is put back.
  XSync(FDisplay, False);
  XSetErrorHandler(previous);
  if (!placed) return;
  SetPosition({x, y});
  SetSize({attributes.width, attributes.height});
  do_Capture();
}

}  // namespace velotap
