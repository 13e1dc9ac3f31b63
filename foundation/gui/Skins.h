#pragma once

// The skin pictures built into the program: "window" (120 x 120, a 3 x 3 cell skin) and the
// title-bar button strips "close", "minimize", "maximize" (96 x 24, four frames).
// Threading: the user-interface thread only (QImage loading).

#include <QImage>
#include <QString>

namespace foundation {

QImage SkinImage(const QString& AName);

}  // namespace foundation
