#pragma once

// The teacher's keys as the student's system names them: Qt key codes to Windows virtual-key codes.
// Keys are named by their place on the keyboard, so a shifted sign ("!", ":") gives the code of the
// key that carries it and the student's own shift state does the rest.
// Threading: a pure function.

#include <cstdint>

#include <QtCore/qnamespace.h>

namespace teacher {

// 0 when the key has no virtual-key code of ours. AKeypad: the key came from the numeric keypad.
uint16_t VirtualKeyOf(int AQtKey, bool AKeypad);

}  // namespace teacher
