#pragma once

// The shape shared by the editor, image editor, web and block web editor windows: a borderless
// window drawn by the skin (moved by dragging, resized at its edges) with a white title, the close,
// full-screen and minimise buttons, and a web view with browsing switched off filling the client
// panel. The window is top-level with its own task bar entry, so it is never kept above the main
// window. Its placement is restored on every showing (at least the default size) and saved on
// closing when it is at least that size.
// Threading: the user-interface thread only.

#include <QLabel>
#include <string>

#include "foundation/gui/BitmapButton.h"
#include "foundation/gui/BitmapWindow.h"
#include "foundation/gui/SkinnedCaption.h"
#include "foundation/gui/MultiLanguage.h"

namespace web {
class TfrWeb;
}

namespace windows {

class TWebWindow : public foundation::TMultiLanguageForm {
 public:
  TWebWindow(const char* AObjectName, const QString& ATitle, int ADefaultWidth, int ADefaultHeight);
  ~TWebWindow() override;

  web::TfrWeb& frWeb() { return *FfrWeb; }
  QLabel& TitleLabel() { return *FCaption.Title; }
  int DefaultWidth() const { return FDefaultWidth; }
  int DefaultHeight() const { return FDefaultHeight; }

  // Runs the text as script in the page.
  void RunPageScript(const std::string& AScript);
  // Shows the window at normal size (out of the minimised or maximised state) and brings it up.
  void RestoreAndShow();
  // The top-most band: the block web editor stays above everything while its dialog is open.
  void SetTopMost(bool AValue);

  void btCloseClick() { close(); }
  void btFullScreenClick();
  void btMinimizeClick() { showMinimized(); }

 protected:
  void showEvent(QShowEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  // After the placement is saved; the window hides (or is destroyed) afterwards.
  virtual void FormClose() {}
  virtual void FormShow() {}

 private:
  const int FDefaultWidth;
  const int FDefaultHeight;
  bool FWasShown = false;
  foundation::TSkinnedCaption FCaption;
  web::TfrWeb* FfrWeb;
};

}  // namespace windows
