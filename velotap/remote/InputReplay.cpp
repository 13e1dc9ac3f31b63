#include "InputReplay.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <foundation/Trace.h>

#include "VirtualKeys.h"

namespace velotap {

using foundation::Format;
using foundation::Trace;

TInputReplay::~TInputReplay() {
  if (FDisplay) XCloseDisplay(FDisplay);
}

bool TInputReplay::Open() {
  if (FDisplay) return true;
  if (FOpenFailed) {
    Trace("TInputReplay - no display; input ignored");
    return false;
  }
  FDisplay = XOpenDisplay(nullptr);
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  if (FDisplay && !XTestQueryExtension(FDisplay, &event, &error, &major, &minor)) {
    Trace("TInputReplay - the X server has no XTest extension; input ignored");
    XCloseDisplay(FDisplay);
    FDisplay = nullptr;
  } else if (!FDisplay) {
    Trace("TInputReplay - the X display cannot be opened; input ignored");
  }
  if (!FDisplay) {
    // Tried once per link: a display that is not there now will not appear for this viewer.
    FOpenFailed = true;
    return false;
  }
  const int screen = DefaultScreen(FDisplay);
  FWidth = DisplayWidth(FDisplay, screen);
  FHeight = DisplayHeight(FDisplay, screen);
  return true;
}

unsigned TInputReplay::KeyCodeOf(unsigned long AKeySym) {
  if (auto known = FKeyCodes.find(AKeySym); known != FKeyCodes.end()) return known->second;
  // Xlib prefers a key that gives the keysym without modifiers, which is what the viewer means: it
  // sends its modifiers as keys of their own.
  unsigned code = XKeysymToKeycode(FDisplay, AKeySym);
  if (!code) {
    // The keyboard map has no key for it (F24 on a PC map, say): take a keycode that has no keysym
    // at all and give it this one. Xlib's own copy of the map does not learn of the change, so the
    // keycode is remembered here.
    int minCode = 0;
    int maxCode = 0;
    XDisplayKeycodes(FDisplay, &minCode, &maxCode);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(FDisplay, KeyCode(minCode), maxCode - minCode + 1, &perCode);
    if (!map) return 0;
    for (int candidate = maxCode; candidate >= minCode && !code; --candidate) {
      bool empty = true;
      for (int i = 0; i < perCode; ++i) empty = empty && map[(candidate - minCode) * perCode + i] == NoSymbol;
      if (empty) code = unsigned(candidate);
    }
    XFree(map);
    if (!code) return 0;
    KeySym keysym = AKeySym;
    XChangeKeyboardMapping(FDisplay, int(code), 1, &keysym, 1);
    XSync(FDisplay, False);
  }
  FKeyCodes[AKeySym] = code;
  return code;
}

bool TInputReplay::Key(uint16_t AVirtualKey, bool ADown) {
  const unsigned long keysym = VirtualKeyToKeySym(AVirtualKey);
  if (!keysym) {
    Trace(Format("TInputReplay.Key - unknown key code 0x%04X; ignored", AVirtualKey));
    return false;
  }
  if (!Open()) return false;
  const unsigned code = KeyCodeOf(keysym);
  if (!code) {
    Trace(Format("TInputReplay.Key - no keycode free for key code 0x%04X; ignored", AVirtualKey));
    return false;
  }
  XTestFakeKeyEvent(FDisplay, code, ADown ? True : False, CurrentTime);
  XFlush(FDisplay);
  return true;
}

bool TInputReplay::ScreenPoint(int32_t AX, int32_t AY) const {
  return AX >= 0 && AY >= 0 && AX < FWidth && AY < FHeight;
}

void TInputReplay::Button(unsigned AButton, bool ADown) {
  XTestFakeButtonEvent(FDisplay, AButton, ADown ? True : False, CurrentTime);
}

bool TInputReplay::Mouse(uint16_t AFlags, int32_t AX, int32_t AY) {
  if (!Open()) return false;
  const bool move = AFlags & wire::mfMove;
  if (move && (AFlags & wire::mfAbsolute)) {
    if (AX < 0 || AY < 0 || AX > wire::kAbsoluteRange || AY > wire::kAbsoluteRange) {
      Trace(Format("TInputReplay.Mouse - absolute position (%d, %d) off the screen; ignored", AX, AY));
      return false;
    }
    const int x = int((int64_t(AX) * (FWidth - 1) + wire::kAbsoluteRange / 2) / wire::kAbsoluteRange);
    const int y = int((int64_t(AY) * (FHeight - 1) + wire::kAbsoluteRange / 2) / wire::kAbsoluteRange);
    XTestFakeMotionEvent(FDisplay, DefaultScreen(FDisplay), x, y, CurrentTime);
  } else if (move) {
    XTestFakeRelativeMotionEvent(FDisplay, AX, AY, CurrentTime);
  }
  // Buttons follow the move, in the order the flags are numbered.
  if (AFlags & wire::mfLeftDown) Button(Button1, true);
  if (AFlags & wire::mfLeftUp) Button(Button1, false);
  if (AFlags & wire::mfRightDown) Button(Button3, true);
  if (AFlags & wire::mfRightUp) Button(Button3, false);
  if (AFlags & wire::mfMiddleDown) Button(Button2, true);
  if (AFlags & wire::mfMiddleUp) Button(Button2, false);
  // The extra buttons are X's 8 (back) and 9 (forward).
  const unsigned extra = !move && AX == 2 ? 9 : 8;
  if (AFlags & wire::mfXDown) Button(extra, true);
  if (AFlags & wire::mfXUp) Button(extra, false);
  const int amount = move ? 0 : AX;
  // X scrolls by clicks of buttons 4/5 (vertical) and 6/7 (horizontal), one per notch; a movement
  // below a notch still scrolls once.
  const int notches = amount == 0 ? 0 : std::max(1, std::abs(amount) / wire::kWheelDelta);
  if (AFlags & wire::mfWheel) {
    for (int i = 0; i < notches; ++i) {
      Button(amount > 0 ? 4 : 5, true);
      Button(amount > 0 ? 4 : 5, false);
    }
  }
  if (AFlags & wire::mfHWheel) {
    for (int i = 0; i < notches; ++i) {
      Button(amount > 0 ? 7 : 6, true);
      Button(amount > 0 ? 7 : 6, false);
    }
  }
  XFlush(FDisplay);
  return true;
}

bool TInputReplay::CursorPos(int32_t AX, int32_t AY) {
  if (!Open()) return false;
  if (!ScreenPoint(AX, AY)) {
    Trace(Format("TInputReplay.CursorPos - position (%d, %d) off the screen; ignored", AX, AY));
    return false;
  }
  XTestFakeMotionEvent(FDisplay, DefaultScreen(FDisplay), AX, AY, CurrentTime);
  XFlush(FDisplay);
  return true;
}

}  // namespace velotap
