#pragma once

// Window placement kept in an ini file per program (the section is the window's object name, keys
// "Maximized", "Left", "Top", "Width", "Height"), and small helpers for windows.
// Threading: the user-interface thread only.

#include <QRect>
#include <QWidget>
#include <functional>
#include <string>

namespace foundation {

// AFolder + the program file's name with the extension "ini" (the program folder when AFolder is
// empty).
std::string FormPositionFile(const std::string& AFolder);
// Creates the folder when missing; a maximized window stores only "Maximized"=1.
void SaveFormPosition(const std::string& AFolder, QWidget* AWindow);
// Restores the placement; a position on no monitor falls back to the default size at the top-left
// of the available area. A placement that does not fit the available area of its screen (saved on a
// larger screen, or before the scaling changed) is brought back inside it.
void LoadFormPosition(const std::string& AFolder, QWidget* AWindow, int ADefaultWidth, int ADefaultHeight);
// Sizes and moves AWindow into the available area of the screen it is on: at least AMinWidth x
// AMinHeight where the area is that large, never larger than the area. With AKeepBandClear the
// window stays above the uncovered band (below) when the room above it is large enough. A
// maximised window is left to the window system.
void FitOnScreen(QWidget* AWindow, int AMinWidth, int AMinHeight, bool AKeepBandClear = false);
// Whether AWindow is as large as FitOnScreen makes it at the least (its minimum, or the room there
// is): a placement worth saving.
bool LargeEnoughToKeep(const QWidget* AWindow, int AMinWidth, int AMinHeight, bool AKeepBandClear = false);
// The part of the screen, in global coordinates, that windows shown over the main window leave
// uncovered: its terminal, so that a program's output stays in sight. The program names it once;
// an empty rectangle means none.
void SetUncoveredBand(std::function<QRect()> ABand);
// The available area of the screen that holds APoint, else of AWindow's screen, else of the
// primary screen.
QRect AvailableArea(const QWidget* AWindow, const QPoint& APoint);
// True when the point lies on a monitor (right and bottom edges excluded).
bool PointOnScreen(int AX, int AY);
// Makes the widget and its children paint their own background instead of their parent's, except
// labels and widgets whose "tag" property is 99999 (the marker by which a form excludes one).
void ReduceFlicker(QWidget* AControl);

}  // namespace foundation
