/*
 * Draws the scripted screen changes directly on the root window with Xlib, so every stream reading
 * that screen sees the same pixels. PaintDesktop fills the whole screen once. RunScreenScript then
 * prepares and plays the typing, scrolling and window-moving parts in that order, and each part
 * reuses what the previous one left on screen. Around each part it calls the hooks in the order
 * Settle, BeginPart, one Step per update, EndPart, and every call comes after an XSync. One GC
 * serves all three parts and is freed at the end.
 */
#include "ScreenScript.h"

#include <string>
#include <vector>

#include <X11/Xutil.h>

namespace {

const char* kText =
    "The quick brown fox jumps over the lazy dog; for (int i = 0; i < count; ++i) total += values[i]; ";

}  // namespace

void PaintDesktop(Display* ADisplay) {
  const int screen = DefaultScreen(ADisplay);
  std::vector<unsigned int> pixels(size_t(kScriptWidth) * kScriptHeight);
  for (int y = 0; y < kScriptHeight; ++y) {
    for (int x = 0; x < kScriptWidth; ++x) {
      // The bottom 40 rows are the task bar colour; above them red grows with x, green grows with
      // y and blue stays at 0x80. For example, x=960, y=540 gives 960*255/1920=127 and
      // 540*255/1080=127, which is 0x7F7F80.
      pixels[size_t(y) * kScriptWidth + x] = y >= kScriptHeight - 40 ? 0x303840u
                                                                      : unsigned(x * 255 / kScriptWidth) << 16 |
                                                                            unsigned(y * 255 / kScriptHeight) << 8 |
                                                                            0x80u;
    }
  }
  // Wraps the vector's memory without copying it: depth 24 at 32 bits per pixel, and
  // bytes_per_line 0 lets Xlib compute the row length.
  XImage* image = XCreateImage(ADisplay, DefaultVisual(ADisplay, screen), 24, ZPixmap, 0,
                               reinterpret_cast<char*>(pixels.data()), kScriptWidth, kScriptHeight, 32, 0);
  XPutImage(ADisplay, DefaultRootWindow(ADisplay), DefaultGC(ADisplay, screen), image, 0, 0, 0, 0, kScriptWidth,
            kScriptHeight);
  // XDestroyImage frees the data pointer it holds, so detaching it first leaves the vector to
  // release its own buffer.
  image->data = nullptr;
  XDestroyImage(image);
  XSync(ADisplay, False);
}

void RunScreenScript(Display* ADisplay, int AUpdates, const TScriptHooks& AHooks) {
  const int screen = DefaultScreen(ADisplay);
  const Window root = DefaultRootWindow(ADisplay);
  GC gc = XCreateGC(ADisplay, root, 0, nullptr);
  const int pageLeft = 300, pageTop = 150, pageWidth = 1100, pageHeight = 700;
  const int textLength = int(std::string(kText).size());

  // Typing: one character per step into a white page.
  XSetForeground(ADisplay, gc, WhitePixel(ADisplay, screen));
  XFillRectangle(ADisplay, root, gc, pageLeft, pageTop, pageWidth, pageHeight);
  XSync(ADisplay, False);
  AHooks.Settle();
  XSetForeground(ADisplay, gc, BlackPixel(ADisplay, screen));
  AHooks.BeginPart("typing");
  // At 6 pixels per character, (1100-20)/6 gives 180 characters on a row.
  const int perLine = (pageWidth - 20) / 6;
  for (int i = 0; i < AUpdates; ++i) {
    const char c = kText[i % textLength];
    // The row offset is taken modulo 670 as a whole, so rows wrap back to the top after 42 rows.
    // For example, i=200 is column 20, row 1, drawn at x=430, y=186.
    XDrawString(ADisplay, root, gc, pageLeft + 10 + (i % perLine) * 6,
                pageTop + 20 + (i / perLine) * 16 % (pageHeight - 30), &c, 1);
    XSync(ADisplay, False);
    AHooks.Step(c != ' ');
  }
  AHooks.EndPart("typing");

  // Scrolling: the page moves up a line and a new line appears at the bottom.
  for (int line = 0; line < pageHeight / 16; ++line) {
    const std::string text = std::to_string(line) + " " + kText;
    XDrawString(ADisplay, root, gc, pageLeft + 10, pageTop + 16 + line * 16, text.c_str(), int(text.size()));
  }
  XSync(ADisplay, False);
  AHooks.Settle();
  AHooks.BeginPart("scrolling");
  for (int i = 0; i < AUpdates; ++i) {
    // Copies the page onto itself 16 pixels higher, then blanks the freed bottom strip and writes
    // a new numbered line with its baseline 4 pixels above the page bottom.
    XCopyArea(ADisplay, root, root, gc, pageLeft, pageTop + 16, pageWidth, pageHeight - 16, pageLeft, pageTop);
    XSetForeground(ADisplay, gc, WhitePixel(ADisplay, screen));
    XFillRectangle(ADisplay, root, gc, pageLeft, pageTop + pageHeight - 16, pageWidth, 16);
    XSetForeground(ADisplay, gc, BlackPixel(ADisplay, screen));
    const std::string text = std::to_string(i) + " " + kText;
    XDrawString(ADisplay, root, gc, pageLeft + 10, pageTop + pageHeight - 4, text.c_str(), int(text.size()));
    XSync(ADisplay, False);
    AHooks.Step(true);
  }
  AHooks.EndPart("scrolling");

  // Moving a window: a 500x350 window with a picture of its own drifts across the screen.
  Pixmap picture = XCreatePixmap(ADisplay, root, 500, 350, unsigned(DefaultDepth(ADisplay, screen)));
  XCopyArea(ADisplay, root, picture, gc, pageLeft, pageTop, 500, 350, 0, 0);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixmap = picture;
  const Window window = XCreateWindow(ADisplay, root, 50, 100, 500, 350, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect | CWBackPixmap, &attributes);
  XMapWindow(ADisplay, window);
  XSync(ADisplay, False);
  AHooks.Settle();
  AHooks.BeginPart("moving window");
  int windowLeft = 50, windowTop = 100;
  for (int i = 0; i < AUpdates; ++i) {
    // Moves 12 pixels right and 5 down per step, wrapping at 1320 and 580. Step 0 lands on 50,100,
    // the window's starting place, so it reports no visible change.
    const int left = 50 + (i * 12) % (kScriptWidth - 600), top = 100 + (i * 5) % (kScriptHeight - 500);
    XMoveWindow(ADisplay, window, left, top);
    XSync(ADisplay, False);
    AHooks.Step(left != windowLeft || top != windowTop);
    windowLeft = left;
    windowTop = top;
  }
  AHooks.EndPart("moving window");

  XDestroyWindow(ADisplay, window);
  XFreePixmap(ADisplay, picture);
  XFreeGC(ADisplay, gc);
  XSync(ADisplay, False);
}
