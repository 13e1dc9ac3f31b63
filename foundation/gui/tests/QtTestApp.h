#pragma once

// The one QApplication of a Qt test program, created on first use on the offscreen platform
// (unless the environment names another), with the main dispatcher driven by its event loop.

class QApplication;

namespace foundation {

QApplication& QtTestApp();

// A base to list before a fixture's widgets, so that the application exists when they are built.
struct TQtApplicationFirst {
  TQtApplicationFirst() { QtTestApp(); }
};

}  // namespace foundation
