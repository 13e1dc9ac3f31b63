/*
 * Opens the default X display and reads a rectangle of its root window into 0x00RRGGBB pixel
 * vectors. SetSize always drops any shared-memory image, clamps the size to the screen, and then
 * tries AttachShm for a new image of exactly that size. Capture fills that image with XShmGetImage
 * when one exists, and falls back to a one-off XGetImage otherwise. CopyImage converts either kind
 * of image. GShmFailed is a file-wide flag that a temporary error handler sets while XShmAttach is
 * checked.
 */
#include "DeskCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>

namespace tessel {

struct TDeskCapture::TShmSegment {
  XShmSegmentInfo Info{};
};

namespace {

// Shared by every instance and only meaningful between the reset and the second XSync in
// AttachShm.
bool GShmFailed = false;
int NoteShmFailure(Display*, XErrorEvent*) {
  GShmFailed = true;
  return 0;
}

// Scales one masked channel to 0..255 by dividing by the mask's own maximum. For example, a 5-bit
// red mask 0xF800 gives shift 11 and top 31, so a pixel with all those bits set yields 31*255/31 =
// 255.
uint32_t Channel(unsigned long APixel, unsigned long AMask) {
  if (!AMask) return 0;
  int shift = 0;
  while (!((AMask >> shift) & 1)) ++shift;
  const unsigned long top = AMask >> shift;
  return static_cast<uint32_t>(((APixel & AMask) >> shift) * 255 / top);
}

// 32-bit true colour with the usual masks is the common case and goes row by row; anything else
// goes pixel by pixel.
void CopyImage(XImage* AImage, std::vector<uint32_t>& APixels) {
  // Only an exact LSBFirst 32-bit 0xFF0000/0xFF00/0xFF layout may be read as words; every other
  // format pays for an XGetPixel per pixel.
  const bool direct = AImage->bits_per_pixel == 32 && AImage->red_mask == 0xFF0000 && AImage->green_mask == 0xFF00 &&
                      AImage->blue_mask == 0xFF && AImage->byte_order == LSBFirst;
  const int width = AImage->width;
  for (int y = 0; y < AImage->height; ++y) {
    uint32_t* row = APixels.data() + static_cast<size_t>(y) * width;
    if (direct) {
      // Rows are stepped by bytes_per_line, since the server may pad rows beyond width*4.
      const auto* source = reinterpret_cast<const uint32_t*>(AImage->data + static_cast<size_t>(y) * AImage->bytes_per_line);
      // The mask clears the unused top byte, which the server may fill.
      for (int x = 0; x < width; ++x) row[x] = source[x] & 0xFFFFFF;
      continue;
    }
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(AImage, x, y);
      row[x] = Channel(pixel, AImage->red_mask) << 16 | Channel(pixel, AImage->green_mask) << 8 |
               Channel(pixel, AImage->blue_mask);
    }
  }
}

}  // namespace

TDeskCapture::TDeskCapture() : FDisplay(XOpenDisplay(nullptr)) {}

TDeskCapture::~TDeskCapture() {
  ReleaseShm();
  if (FDisplay) XCloseDisplay(FDisplay);
}

int TDeskCapture::ScreenWidth() const { return FDisplay ? DisplayWidth(FDisplay, DefaultScreen(FDisplay)) : 0; }
int TDeskCapture::ScreenHeight() const { return FDisplay ? DisplayHeight(FDisplay, DefaultScreen(FDisplay)) : 0; }

void TDeskCapture::SetSize(int AWidth, int AHeight) {
  ReleaseShm();
  // With no display, ScreenWidth() is 0, so both sizes clamp to 0 and no segment is attached.
  FWidth = std::clamp(AWidth, 0, ScreenWidth());
  FHeight = std::clamp(AHeight, 0, ScreenHeight());
  if (FWidth > 0 && FHeight > 0) AttachShm();
}

void TDeskCapture::AttachShm() {
  if (!FDisplay || !XShmQueryExtension(FDisplay)) return;
  const int screen = DefaultScreen(FDisplay);
  auto segment = std::make_unique<TShmSegment>();
  XImage* image = XShmCreateImage(FDisplay, DefaultVisual(FDisplay, screen), DefaultDepth(FDisplay, screen), ZPixmap,
                                  nullptr, &segment->Info, FWidth, FHeight);
  if (!image) return;
  segment->Info.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
  if (segment->Info.shmid < 0) {
    XDestroyImage(image);
    return;
  }
  // The chained assignment points both the segment record and the image at the same mapped memory.
  segment->Info.shmaddr = image->data = static_cast<char*>(shmat(segment->Info.shmid, nullptr, 0));
  segment->Info.readOnly = False;
  // shmat reports failure as (void*)-1, not null.
  bool ok = segment->Info.shmaddr != reinterpret_cast<char*>(-1);
  if (ok) {
    // Flushes earlier requests so that their errors reach the previous handler, not
    // NoteShmFailure.
    XSync(FDisplay, False);
    GShmFailed = false;
    auto* previous = XSetErrorHandler(&NoteShmFailure);
    ok = XShmAttach(FDisplay, &segment->Info);
    // Errors from XShmAttach arrive asynchronously; this round trip makes any of them reach the
    // handler before the flag is read.
    XSync(FDisplay, False);
    ok = ok && !GShmFailed;
    XSetErrorHandler(previous);
  }
  // Marked for removal at once: the segment goes when both sides have let go of it, even if this
  // process dies.
  shmctl(segment->Info.shmid, IPC_RMID, nullptr);
  if (!ok) {
    if (segment->Info.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment->Info.shmaddr);
    // XDestroyImage frees data; nulling it keeps the function off the shared segment, which shmdt
    // releases instead.
    image->data = nullptr;
    XDestroyImage(image);
    return;
  }
  FShmImage = image;
  FSegment = std::move(segment);
}

void TDeskCapture::ReleaseShm() {
  if (!FShmImage) return;
  auto* image = static_cast<XImage*>(FShmImage);
  // The server is told to detach and synced before shmdt, so it is no longer using the memory when
  // this side unmaps it.
  XShmDetach(FDisplay, &FSegment->Info);
  XSync(FDisplay, False);
  shmdt(FSegment->Info.shmaddr);
  image->data = nullptr;
  XDestroyImage(image);
  FShmImage = nullptr;
  FSegment.reset();
}

bool TDeskCapture::Capture(int ALeft, int ATop, std::vector<uint32_t>& APixels) {
  if (!FDisplay || FWidth <= 0 || FHeight <= 0) return false;
  // Moves the rectangle inside instead of clipping it. For example, with screen width 1920, FWidth
  // 640 and ALeft 1500, left becomes 1280.
  const int left = std::clamp(ALeft, 0, ScreenWidth() - FWidth);
  const int top = std::clamp(ATop, 0, ScreenHeight() - FHeight);
  APixels.resize(static_cast<size_t>(FWidth) * FHeight);
  const Window root = DefaultRootWindow(FDisplay);
  if (FShmImage) {
    auto* image = static_cast<XImage*>(FShmImage);
    // If this fails, the code falls through to the XGetImage path below.
    if (XShmGetImage(FDisplay, root, image, left, top, AllPlanes)) {
      CopyImage(image, APixels);
      return true;
    }
  }
  XImage* image = XGetImage(FDisplay, root, left, top, static_cast<unsigned>(FWidth), static_cast<unsigned>(FHeight),
                            AllPlanes, ZPixmap);
  if (!image) return false;
  CopyImage(image, APixels);
  XDestroyImage(image);
  return true;
}

}  // namespace tessel
