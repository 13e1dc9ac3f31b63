/*
 * Builds each bus message as a JSON object whose first member, "Code", names the kind, then adds
 * the sender's arguments in order. Every sender except sp_Finalize posts, so delivery waits until
 * the main dispatcher is drained. sp_Finalize broadcasts right away, so listeners receive it
 * during the call.
 */
#include "View.h"

using foundation::TJsonData;

namespace core {

namespace {

// Members keep the order they are set in, so "Code" always comes first when serialised, as in
// {"Code":"ShowWeb","Title":...}.
TJsonData Message(const char* ACode) {
  TJsonData message;
  message.SetValues("Code", ACode);
  return message;
}

}  // namespace

void TView::sp_Initialize() { Post(Message("Initialize")); }

// This broadcasts synchronously rather than posting, so listeners receive Finalize before the call
// returns.
void TView::sp_Finalize() { FObserverList.BroadCast(Message("Finalize")); }

void TView::sp_ViewIsReady() { Post(Message("ViewIsReady")); }

void TView::sp_Refresh() { Post(Message("Refresh")); }

void TView::sp_SystemMessage(const std::string& AMsg, int32_t AColor) {
  TJsonData message = Message("SystemMessage");
  message.SetValues("Msg", AMsg);
  // Color is stored as a JSON integer, so 255 serialises as "Color":255 and not as a string.
  message.SetIntegers("Color", AColor);
  Post(message);
}

void TView::sp_Terminate(const std::string& AMsg) {
  TJsonData message = Message("Terminate");
  message.SetValues("Msg", AMsg);
  Post(message);
}

void TView::sp_PortOpened() { Post(Message("PortOpened")); }

void TView::sp_PortClosed() { Post(Message("PortClosed")); }

void TView::sp_OrvexBoardStarted() { Post(Message("OrvexBoardStarted")); }

void TView::sp_ShowWeb(const std::string& ATitle, const std::string& AURL) {
  TJsonData message = Message("ShowWeb");
  message.SetValues("Title", ATitle);
  message.SetValues("URL", AURL);
  Post(message);
}

void TView::sp_ShowEditor() { Post(Message("ShowEditor")); }

void TView::sp_LoadURL(const std::string& AURL) {
  TJsonData message = Message("LoadURL");
  message.SetValues("URL", AURL);
  Post(message);
}

void TView::sp_TerminalCelar() { Post(Message("TerminalCelar")); }

void TView::sp_TerminalInput(const std::string& AText) {
  TJsonData message = Message("TerminalInput");
  message.SetValues("Text", AText);
  Post(message);
}

void TView::sp_SystemRunJS(const std::string& AValue) {
  TJsonData message = Message("SystemRunJS");
  message.SetValues("Value", AValue);
  Post(message);
}

}  // namespace core
