#pragma once

// The block web editor window: the program folder's block editor page in the student's language,
// loaded one second after the window is made, and the save dialog for the workspace the page
// sends with "SaveOrvexBlock". There is at most one; it is made when asked for, shown modally, and
// destroyed when closed, so the next request opens a fresh page.
// Threading: the user-interface thread only.

#include <QTimer>

#include "FileDialogs.h"
#include "WebWindow.h"

namespace windows {

class TfmOrvexBlock : public TWebWindow {
 public:
  TfmOrvexBlock();
  ~TfmOrvexBlock() override;

  static constexpr const char* kFilter = "xml|*.xml|All|*.*";

  // The one window, or null.
  static TfmOrvexBlock* Instance();
  // Makes the window when there is none and shows it modally: returns once it is closed. A
  // request while it is already shown only brings it up.
  static void ShowSingle();
  // Called with every window ShowSingle makes, before it is shown (tests reach the window here).
  static inline std::function<void(TfmOrvexBlock&)> OnCreated;

  QTimer& StartTimer() { return FtmStart; }

  void rp_SaveOrvexBlock(foundation::TJsonData& AJsonData);
  void rp_Terminate(foundation::TJsonData& AJsonData);
  void tmStartTimer();
  static const foundation::THandlerTable& HandlerTable();
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }

  TFileDialog OnFileDialog = RunFileDialog;

 protected:
  void FormShow() override;

 private:
  QTimer FtmStart;
  bool FInModalLoop = false;
};

}  // namespace windows
