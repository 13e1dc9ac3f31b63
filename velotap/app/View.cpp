/*
 * Turns each sp_ call into a JSON message whose Code names the event, with any arguments as extra
 * members, and hands it to the observer list bound to the main dispatcher. Post and the senders
 * with arguments queue the message asynchronously, while sp_Finalize broadcasts it directly.
 */
#include "View.h"

using foundation::TJsonData;

namespace velotap {

namespace {

// Every message starts from this one with only Code set, so the kinds without arguments differ by
// Code alone.
TJsonData Message(const char* ACode) {
  TJsonData message;
  message.SetValues("Code", ACode);
  return message;
}

TJsonData Visible(const char* ACode, bool AVisible) {
  TJsonData message = Message(ACode);
  // The flag travels as integer 1 or 0, not as a boolean member.
  message.SetIntegers("visible", AVisible ? 1 : 0);
  return message;
}

}  // namespace

void TView::Post(const char* ACode) { FObserverList.AsyncBroadcast(Message(ACode)); }

void TView::sp_Initialize() { Post("Initialize"); }
// Uses the direct BroadCast rather than AsyncBroadcast, so delivery does not wait for the main
// dispatcher to run its queue.
void TView::sp_Finalize() { FObserverList.BroadCast(Message("Finalize")); }
void TView::sp_ViewIsReady() { Post("ViewIsReady"); }
void TView::sp_MainFormIsReady() { Post("MainFormIsReady"); }
void TView::sp_MainFormIsActive() { Post("MainFormIsActive"); }

void TView::sp_SystemMessage(const std::string& AMsg, int32_t AColor) {
  TJsonData message = Message("SystemMessage");
  message.SetValues("msg", AMsg);
  // The colour is passed through as the raw 32-bit value the caller gave.
  message.SetIntegers("color", AColor);
  FObserverList.AsyncBroadcast(message);
}

void TView::sp_Terminate(const std::string& AMsg) {
  TJsonData message = Message("Terminate");
  message.SetValues("msg", AMsg);
  FObserverList.AsyncBroadcast(message);
}

void TView::sp_UpdateChecked() { Post("UpdateChecked"); }
void TView::sp_Disconnect() { Post("Disconnect"); }
void TView::sp_SocketIsNotConnected() { Post("SocketIsNotConnected"); }
void TView::sp_SocketConnected() { Post("SocketConnected"); }
void TView::sp_SocketDisconnected() { Post("SocketDisconnected"); }
void TView::sp_MinimizeApplication() { Post("MinimizeApplication"); }
void TView::sp_OptionChanged() { Post("OptionChanged"); }
void TView::sp_DeskScreenIsReady() { Post("DeskScreenIsReady"); }
void TView::sp_CamScreenIsReady() { Post("CamScreenIsReady"); }
void TView::sp_CamPreviewIsStarted() { Post("CamPreviewIsStarted"); }
void TView::sp_CamPreviewIsStopped() { Post("CamPreviewIsStopped"); }
void TView::sp_CamPreviewIsReady() { Post("CamPreviewIsReady"); }
void TView::sp_ShowChatView() { Post("ShowChatView"); }

void TView::sp_SetApplicationShareVisible(bool AVisible) {
  FObserverList.AsyncBroadcast(Visible("SetApplicationShareVisible", AVisible));
}

void TView::sp_SetWhiteboardVisible(bool AVisible) {
  FObserverList.AsyncBroadcast(Visible("SetWhiteboardVisible", AVisible));
}

}  // namespace velotap
