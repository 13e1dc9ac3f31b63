/*
 * Hosts the code editor page and does for it what the page cannot do itself. Each page request
 * arrives through the view's bus, and the handler table routes it to an rp_ method. The program
 * text is handed over in the shared "editor." slots, not in the messages. Opening a file fills
 * those slots and then calls the page's handler script, while saving and uploading read
 * "editor.text" as the page last stored it. Closing the window first runs save_text() in the page,
 * so the slots hold its latest text.
 */
#include "FmEditor.h"

#include <QEvent>
#include <QMessageBox>
#include <QStringDecoder>
#include <filesystem>

#include "BoardFileName.h"
#include "PageCall.h"
#include "foundation/LanguageStrings.h"
#include "foundation/NamedShareMemory.h"
#include "foundation/TextFiles.h"
#include "foundation/TextUtils.h"
#include "foundation/Trace.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/core/Loader.h"
#include "orvexcode/web/frWeb.h"

namespace windows {

using foundation::TJsonData;
using foundation::TNamedShareMemory;
using foundation::Trace;

namespace {

// The one tag these handlers answer to, and the prefix of the shared slots; "editor.text" and
// "editor.filename" below are spelled out in full with the same prefix.
constexpr const char* kEditorTag = "editor";

// Decodes the whole buffer once and reports whether any sequence was invalid; an empty buffer
// counts as valid.
bool IsValidUTF8(const std::string& ABytes) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  // The decoder works when its result is taken as a text.
  const QString text = decoder.decode(QByteArrayView(ABytes.data(), static_cast<qsizetype>(ABytes.size())));
  return !decoder.hasError();
}

}  // namespace

// Registering with the view is what lets the bus deliver the page's requests to this window;
// Remove in the destructor undoes it.
TfmEditor::TfmEditor() : TWebWindow("fmEditor", "Editor", 800, 600) {
  frWeb().SetHideScrollBar(true);
  OnInform = [this](const QString& AText) { QMessageBox::warning(this, windowTitle(), AText, QMessageBox::Ok); };
  core::TCore::Obj().View().Add(this);
}

TfmEditor::~TfmEditor() { core::TCore::Obj().View().Remove(this); }

// The base form's table is passed as the parent, so language messages not listed here still reach
// TMultiLanguageForm.
const foundation::THandlerTable& TfmEditor::HandlerTable() {
  using T = TfmEditor;
  static const auto table = foundation::THandlerTable::Of<T>(&TMultiLanguageForm::HandlerTable(),
                                                             {{"rp_ViewIsReady", &T::rp_ViewIsReady},
                                                              {"rp_ShowEditor", &T::rp_ShowEditor},
                                                              {"rp_OpenFile", &T::rp_OpenFile},
                                                              {"rp_SaveFile", &T::rp_SaveFile},
                                                              {"rp_UploadEditor", &T::rp_UploadEditor},
                                                              {"rp_Finalize", &T::rp_Finalize}});
  return table;
}

void TfmEditor::rp_ViewIsReady(TJsonData& AJsonData) {
  // The base runs first, and only then is the web frame prepared.
  TMultiLanguageForm::rp_ViewIsReady(AJsonData);
  frWeb().Prepare();
}

void TfmEditor::rp_ShowEditor(TJsonData&) {
  // The page reads the program from the slots when it starts, and shows its words in the
  // program's language, as the block web editor does.
  frWeb().Load(core::CommonRoot() + "edit.html?language=" + core::Language());
  RestoreAndShow();
}

// Another window's request, with a different tag, is ignored without touching the slots.
void TfmEditor::rp_OpenFile(TJsonData& AJsonData) {
  const std::string tag = AJsonData.GetValues("Tag");
  if (tag != kEditorTag) return;
  const std::string handler = AJsonData.GetValues("Handler");
  // The slots are emptied before the dialog, so a cancelled dialog or a refused file leaves the
  // names empty rather than those of the previous file.
  for (const char* slot : {".fullname", ".filename", ".text"}) TNamedShareMemory::Write(tag + slot, "");

  const auto path = OnFileDialog(this, {TFileDialogRequest::TKind::Open, kFilter, ""});
  if (!path) return;

  std::string bytes;
  // The check only writes a trace; an unreadable or invalid file still goes on to LoadTextUTF8
  // below.
  if (foundation::ReadFileBytes(*path, bytes) && !IsValidUTF8(bytes)) {
    Trace("TfmEditor.rp_OpenFile - " + *path + " is not UTF-8 text: its invalid bytes are shown as U+FFFD");
  }
  const std::string text = core::LoadTextUTF8(*path);
  // A program that does not fit the slot is refused whole: the page is not called, so it keeps
  // what it shows, and the student is told why nothing opened.
  if (!TNamedShareMemory::Write(tag + ".text", text)) {
    Trace("TfmEditor.rp_OpenFile - " + *path + " does not fit the editor's slot");
    OnInform(QString::fromStdString(
        foundation::LangText("FileTooLong", "파일이 너무 커서 편집기에서 열 수 없습니다.") + "\n" + *path));
    return;
  }
  // The names are written only once the text has fitted; for "C:/work/blink.py" the filename slot
  // gets "blink.py", which the upload later offers as the board name.
  TNamedShareMemory::Write(tag + ".fullname", *path);
  TNamedShareMemory::Write(tag + ".filename", std::filesystem::path(*path).filename().string());

  // For the handler "onOpen" and the tag "editor" the script is onOpen("editor").
  const auto call = HandlerCall(handler, tag);
  if (!call) {
    Trace("TfmEditor.rp_OpenFile - the handler \"" + handler + "\" is no plain script name: no page is called");
    return;
  }
  core::TCore::Obj().View().sp_SystemRunJS(*call);
}

// Writes whatever "editor.text" holds when the dialog returns, with no default extension.
void TfmEditor::rp_SaveFile(TJsonData& AJsonData) {
  if (AJsonData.GetValues("Tag") != kEditorTag) return;
  const auto path = OnFileDialog(this, {TFileDialogRequest::TKind::Save, kFilter, ""});
  if (!path) return;
  foundation::SaveTextToUTF8(*path, TNamedShareMemory::Read("editor.text"));
}

void TfmEditor::rp_UploadEditor(TJsonData&) {
  // The board is checked before asking for a name, so the student is not asked for one that cannot
  // be used.
  if (!Board.Connected()) {
    OnInform(QString::fromStdString(foundation::LangText(
        "NoBoardConnected", "연결된 보드가 없어요: 보드를 꽂고 \"보드 연결하기\"를 누르세요")));
    return;
  }
  // The name the program has in the editor, else the one the board runs at its start.
  std::string offered = TNamedShareMemory::Read("editor.filename");
  // An empty or all-blank name, as after a cancelled open, falls back to "main.py".
  if (foundation::Trim(offered).empty()) offered = "main.py";
  const auto entered =
      OnTextInput(this, QString::fromStdString(foundation::LangText("SendToBoardTitle", "보드로 보내기")),
                  QString::fromStdString(foundation::LangText("EnterFilename", "보드에 저장할 프로그램 이름 (예: main.py):")),
                  QString::fromStdString(offered));
  if (!entered) return;
  const std::string name = BoardFileName(*entered);
  // An empty result from BoardFileName ends the upload without a notice.
  if (name.empty()) return;
  Board.SaveToFile(name, TNamedShareMemory::Read("editor.text"));
  // The "%s" in the localized text becomes the name, for example "blink.py".
  OnInform(QString::fromStdString(
      foundation::ReplaceAll(foundation::LangText("SentToBoard", "프로그램 \"%s\"을(를) 보드로 보냈어요."), "%s", name)));
}

void TfmEditor::rp_Finalize(TJsonData&) { close(); }

void TfmEditor::changeEvent(QEvent* AEvent) {
  // Activated, the window leaves the top-most band, so that other windows may cover it again.
  if (AEvent->type() == QEvent::ActivationChange && isActiveWindow()) SetTopMost(false);
  TWebWindow::changeEvent(AEvent);
}

// Has the page store its text in the slots before the window hides, so a later save or upload sees
// it.
void TfmEditor::FormClose() { RunPageScript("save_text()"); }

}  // namespace windows
