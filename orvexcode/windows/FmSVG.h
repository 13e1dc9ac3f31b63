#pragma once

// The vector image editor window: the program folder's image editor page, whose drawing lives in
// the shared slot "svg.text", and the save dialog the page asks for. Created once at start-up,
// shown by "ShowImageEditor" and hidden by closing, which first has the page store its drawing.
// Threading: the user-interface thread only.

#include "FileDialogs.h"
#include "WebWindow.h"

namespace windows {

class TfmSVG : public TWebWindow {
 public:
  TfmSVG();
  ~TfmSVG() override;

  static constexpr const char* kFilter = "SVG|*.svg|All|*.*";

  void rp_ViewIsReady(foundation::TJsonData& AJsonData);
  void rp_ShowImageEditor(foundation::TJsonData& AJsonData);
  void rp_SaveFile(foundation::TJsonData& AJsonData);
  void rp_Finalize(foundation::TJsonData& AJsonData);
  static const foundation::THandlerTable& HandlerTable();
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }

  TFileDialog OnFileDialog = RunFileDialog;

 protected:
  void FormClose() override;
};

}  // namespace windows
