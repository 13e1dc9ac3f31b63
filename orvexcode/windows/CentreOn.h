#pragma once

// Places a window, frame included, at the centre of another window (the main window for the
// simulation and the notice); nothing when there is no other window.
// Threading: the user-interface thread only.

class QWidget;

namespace windows {

void CentreOn(QWidget* AWindow, const QWidget* AOther);

}  // namespace windows
