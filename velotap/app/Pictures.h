#pragma once

// The pictures built into velotap (made by artwork/make_artwork.py): "pin" and "lock" (switch strips
// of six 24 x 24 frames), "connecting" and "waiting" (picture buttons of four frames), "wheel" (the
// colour picker's wheel with its alpha channel), and the shared window skin and title buttons.
// Threading: the user-interface thread only.

#include <QImage>
#include <QString>

namespace velotap {

QImage Picture(const QString& AName);

}  // namespace velotap
