#pragma once

// The scripted 1920x1080 screen sequence the screen-stream benchmarks share, so that every stream
// they compare sees the same screen changes: a desktop (gradient wallpaper and task bar), then three
// parts of AUpdates steps each: typing in an editor window (one character per step), scrolling a page
// (16 pixels per step) and moving a window (12 pixels per step). Every drawing is flushed with XSync
// before a hook runs, so the X server holds the new picture when the hook looks at it.
// Threading: the caller's thread, which owns the display connection.

#include <X11/Xlib.h>

#include <functional>

inline constexpr int kScriptWidth = 1920;
inline constexpr int kScriptHeight = 1080;

struct TScriptHooks {
  // The screen was prepared for a part (not a step of it); the change should be sent before it starts.
  std::function<void()> Settle;
  std::function<void(const char* APart)> BeginPart;
  // One step of the current part is on the screen; AVisible is false when it changed no pixel (a
  // space typed), so a stream has nothing to send for it.
  std::function<void(bool AVisible)> Step;
  std::function<void(const char* APart)> EndPart;
};

// Paints the desktop over the whole root window.
void PaintDesktop(Display* ADisplay);
// Runs the three parts on a display that shows the desktop.
void RunScreenScript(Display* ADisplay, int AUpdates, const TScriptHooks& AHooks);
