#pragma once

// Window placement kept in an ini file per program (the section is the window's object name, keys
// "Maximized", "Left", "Top", "Width", "Height"), and small helpers for windows.
// Threading: the user-interface thread only.

#include <QWidget>
#include <string>

namespace foundation {

// AFolder + the program file's name with the extension "ini" (the program folder when AFolder is
// empty).
std::string FormPositionFile(const std::string& AFolder);
// Creates the folder when missing; a maximized window stores only "Maximized"=1.
void SaveFormPosition(const std::string& AFolder, QWidget* AWindow);
// Restores the placement; a position on no monitor falls back to (0, 0) and the default size.
void LoadFormPosition(const std::string& AFolder, QWidget* AWindow, int ADefaultWidth, int ADefaultHeight);
// True when the point lies on a monitor (right and bottom edges excluded).
bool PointOnScreen(int AX, int AY);
// Makes the widget and its children paint their own background instead of their parent's, except
// labels and widgets whose "tag" property is 99999 (the marker by which a form excludes one).
void ReduceFlicker(QWidget* AControl);

}  // namespace foundation
