#pragma once

// Replays the viewer's keyboard and mouse input on the X display ($DISPLAY) through the XTest
// extension. Keys come as virtual-key codes and mouse actions as mouse-event flags (wire/RelayProtocol.h);
// each event is flushed to the server at once. Input that cannot be replayed (an unknown key, a
// position off the screen, no display) is ignored with a trace line.
// Threading: the thread that replays (the relay link's I/O thread); it owns the display connection,
// which is opened on the first event and closed with the object.

#include <cstdint>
#include <map>

#include <wire/RelayProtocol.h>

typedef struct _XDisplay Display;

namespace velotap {

class TInputReplay {
 public:
  TInputReplay() = default;
  ~TInputReplay();
  TInputReplay(const TInputReplay&) = delete;
  TInputReplay& operator=(const TInputReplay&) = delete;

  // Each returns false when the event was ignored.
  bool Key(uint16_t AVirtualKey, bool ADown);
  // X and Y move the pointer when the flags hold mfMove: by pixels, or with mfAbsolute to a point of
  // the screen scaled from 0 .. kAbsoluteRange. Without mfMove, X carries the wheel's amount (in
  // kWheelDelta units per notch, positive away from the user or to the right) for mfWheel and
  // mfHWheel, and the extra button (1 or 2) for mfXDown and mfXUp.
  bool Mouse(uint16_t AFlags, int32_t AX, int32_t AY);
  // Puts the pointer at (X, Y) in screen pixels.
  bool CursorPos(int32_t AX, int32_t AY);

 private:
  bool Open();
  // The keycode that types AKeySym; binds a spare keycode to it when the keyboard map has none.
  unsigned KeyCodeOf(unsigned long AKeySym);
  void Button(unsigned AButton, bool ADown);
  bool ScreenPoint(int32_t AX, int32_t AY) const;

  Display* FDisplay = nullptr;
  bool FOpenFailed = false;
  int FWidth = 0;
  int FHeight = 0;
  // The keycode found or bound for each keysym replayed so far.
  std::map<unsigned long, unsigned> FKeyCodes;
};

}  // namespace velotap
