/*
 * Moves a window so that its frame's centre matches another window's frame centre.
 */
#include "CentreOn.h"

#include <QWidget>

namespace windows {

void CentreOn(QWidget* AWindow, const QWidget* AOther) {
  if (AOther == nullptr) return;
  QRect frame = AWindow->frameGeometry();
  frame.moveCenter(AOther->frameGeometry().center());
  AWindow->move(frame.topLeft());
}

}  // namespace windows
