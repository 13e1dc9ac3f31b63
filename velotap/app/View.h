#pragma once

// velotap's facade over the message bus: one sender per message kind, members in lower case
// ("msg", "color", "visible"). Every sender but sp_Finalize posts, so handlers run on the main
// thread whoever sends; sp_Finalize delivers at once.
// Threading: any thread may send; Add/Remove as the bus allows; build it on the main thread after
// the main dispatcher runs on Qt's loop.

#include <cstdint>
#include <string>

#include <foundation/Dispatcher.h>
#include <foundation/ObserverList.h>

namespace velotap {

class TView {
 public:
  TView() : FObserverList(foundation::TDispatcher::Main()) {}

  void Add(foundation::TBusObserver* AObserver) { FObserverList.Add(AObserver); }
  void Remove(foundation::TBusObserver* AObserver) { FObserverList.Remove(AObserver); }
  void AsyncBroadcast(const std::string& AText) { FObserverList.AsyncBroadcast(AText); }
  void AsyncBroadcast(const foundation::TJsonData& AMessage) { FObserverList.AsyncBroadcast(AMessage); }
  bool Active() const { return FObserverList.Active(); }
  void SetActive(bool AValue) { FObserverList.SetActive(AValue); }

  void sp_Initialize();
  void sp_Finalize();
  void sp_ViewIsReady();
  void sp_MainFormIsReady();
  void sp_MainFormIsActive();
  void sp_SystemMessage(const std::string& AMsg, int32_t AColor);
  void sp_Terminate(const std::string& AMsg);
  void sp_UpdateChecked();
  void sp_Disconnect();
  void sp_SocketIsNotConnected();
  void sp_SocketConnected();
  void sp_SocketDisconnected();
  void sp_MinimizeApplication();
  void sp_OptionChanged();
  void sp_DeskScreenIsReady();
  void sp_CamScreenIsReady();
  void sp_CamPreviewIsStarted();
  void sp_CamPreviewIsStopped();
  void sp_CamPreviewIsReady();
  void sp_ShowChatView();
  void sp_SetApplicationShareVisible(bool AVisible);
  void sp_SetWhiteboardVisible(bool AVisible);

 private:
  void Post(const char* ACode);
  foundation::TObserverList FObserverList;
};

}  // namespace velotap
