#pragma once

// The general web window: shows the page a lesson opens as a pop-up ("ShowWeb"), titled as the
// lesson asks and then after the page's own title. Created once at start-up; closing hides it and
// first has the page store its text.
// Threading: the user-interface thread only.

#include <string>

#include "WebWindow.h"

namespace windows {

class TfmWeb : public TWebWindow {
 public:
  TfmWeb();
  ~TfmWeb() override;

  // The address the last "ShowWeb" asked for.
  const std::string& HomeURL() const { return FHomeURL; }

  void rp_ViewIsReady(foundation::TJsonData& AJsonData);
  void rp_ShowWeb(foundation::TJsonData& AJsonData);
  void rp_Finalize(foundation::TJsonData& AJsonData);
  static const foundation::THandlerTable& HandlerTable();
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }

 protected:
  void FormClose() override;

 private:
  std::string FHomeURL;
};

}  // namespace windows
