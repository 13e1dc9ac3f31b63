#pragma once

// The code editor window: the common editor page, whose program lives in the shared slots
// "editor.filename" and "editor.text". The window gives the page what a page cannot do itself:
// the open and save dialogs and the upload of the program to the board. Created once at start-up,
// shown by "ShowEditor" and hidden by closing, which first has the page store its text.
// Threading: the user-interface thread only.

#include <QString>
#include <functional>

#include "FileDialogs.h"
#include "WebWindow.h"

namespace windows {

// What the editor asks of the board link: whether a board is there, and saving a program on it.
// The program's wiring points these at the serial link; unset, no board is connected.
struct TEditorBoard {
  std::function<bool()> Connected = [] { return false; };
  std::function<void(const std::string& AName, const std::string& AText)> SaveToFile = [](const std::string&, const std::string&) {};
};

class TfmEditor : public TWebWindow {
 public:
  TfmEditor();
  ~TfmEditor() override;

  static constexpr const char* kFilter = "Python|*.py|Text|*.txt|All|*.*";

  void rp_ViewIsReady(foundation::TJsonData& AJsonData);
  void rp_ShowEditor(foundation::TJsonData& AJsonData);
  void rp_OpenFile(foundation::TJsonData& AJsonData);
  void rp_SaveFile(foundation::TJsonData& AJsonData);
  void rp_UploadEditor(foundation::TJsonData& AJsonData);
  void rp_Finalize(foundation::TJsonData& AJsonData);
  static const foundation::THandlerTable& HandlerTable();
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }

  // The dialogs; Qt's unless replaced.
  TFileDialog OnFileDialog = RunFileDialog;
  TTextInput OnTextInput = RunTextInput;
  // A notice to the student; a message box unless replaced.
  std::function<void(const QString& AText)> OnInform;
  TEditorBoard Board;

 protected:
  void changeEvent(QEvent* AEvent) override;
  void FormClose() override;
};

}  // namespace windows
