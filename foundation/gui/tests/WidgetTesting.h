#pragma once

// What the window tests share: running Qt's loop until a condition holds, finding a named child,
// and saving pictures of windows for a person to look at.
// Threading: the test's (main) thread.

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace foundation {

// Runs Qt's loop until APredicate holds; false when ATimeout passes first.
template <typename T>
bool WaitUntil(T APredicate, std::chrono::milliseconds ATimeout = std::chrono::seconds(15)) {
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  while (!APredicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The child of that object name; throws when there is none, which fails the test.
template <typename T>
T& Child(QWidget& AWindow, const char* AName) {
  T* child = AWindow.findChild<T*>(AName);
  if (!child) throw std::runtime_error(std::string("no child ") + AName);
  return *child;
}

// Saves the picture as <ORVEX_SHOTS>/<AName>.png when ORVEX_SHOTS names a folder.
inline void Shot(const QImage& APicture, const std::string& AName) {
  const char* folder = std::getenv("ORVEX_SHOTS");
  if (!folder) return;
  std::filesystem::create_directories(folder);
  APicture.save(QString::fromStdString(std::string(folder) + "/" + AName + ".png"));
}

inline void Shot(QWidget& AWindow, const std::string& AName) { Shot(AWindow.grab().toImage(), AName); }

}  // namespace foundation
