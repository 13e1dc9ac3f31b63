#pragma once

// What the small frames of the help call share (connecting, uploading, waiting, e-mail): a
// 320 x 240 skinned panel with a title and a close button, shown over the main window's chat
// frame. Dragging the panel moves the window the frame is shown on.
// Threading: the user-interface thread only.

#include <QLabel>
#include <QWidget>
#include <functional>

#include <foundation/BusObserver.h>
#include <foundation/gui/BitmapButton.h>
#include <foundation/gui/BitmapWindow.h>

namespace velotap {

class TfrStepFrame : public QWidget, public foundation::TBusObserver {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

  TfrStepFrame(const QString& ATitle, QWidget* AParent = nullptr);
  ~TfrStepFrame() override;

  // Sizes AParent to the frame, covers it (and so the chat frame) and moves it by the skin.
  void ShowOn(QWidget* AParent);

  static const foundation::THandlerTable& HandlerTable();
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }

  QLabel* lbTitle;
  foundation::TBitmapButton* btClose;
  // The close button (and a frame's other ending buttons) call this.
  std::function<void()> OnCloseClick;

 protected:
  // The area under the title bar where a frame puts its own controls.
  QWidget* Body() const { return FBody; }
  // A line of friendly text in the body.
  QLabel* AddText(const QString& AText, int APixelSize, bool ABold = false);

 private:
  foundation::TBitmapWindow* FPanel;
  QWidget* FBody;
};

// The single instance of a frame class: Obj creates it on first use, Release frees it.
template <typename T>
class TSingleFrame {
 public:
  static T& Obj() {
    if (!FInstance) FInstance = new T();
    return *FInstance;
  }
  static bool Exists() { return FInstance != nullptr; }
  static void Release() {
    delete FInstance;
    FInstance = nullptr;
  }

 private:
  static inline T* FInstance = nullptr;
};

}  // namespace velotap
