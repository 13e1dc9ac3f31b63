/*
 * Loads a built-in picture, falling back to the shared skin's image.
 */
#include "Pictures.h"

#include <foundation/gui/Skins.h>

namespace velotap {

QImage Picture(const QString& AName) {
  QImage own(":/velotap/" + AName + ".png");
  return own.isNull() ? foundation::SkinImage(AName) : own;
}

}  // namespace velotap
