/*
 * Loads named PNG skins from Qt resources; an unknown name gives a null image.
 */
#include "Skins.h"

namespace foundation {

QImage SkinImage(const QString& AName) { return QImage(":/skins/" + AName + ".png"); }

}  // namespace foundation
