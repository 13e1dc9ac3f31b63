#pragma once

// OrvexCode's facade over the message bus: one sender per message kind. Every sender but
// sp_Finalize posts, so handlers run on the main thread whoever sends.
// Threading: any thread may send; Add/Remove as the bus allows.

#include <cstdint>
#include <string>

#include "foundation/Dispatcher.h"
#include "foundation/ObserverList.h"

namespace core {

class TView {
 public:
  // Posted messages run on the main thread's dispatcher, whichever thread creates the core.
  TView() : FObserverList(foundation::TDispatcher::Main()) {}

  void Add(foundation::TBusObserver* AObserver) { FObserverList.Add(AObserver); }
  void Remove(foundation::TBusObserver* AObserver) { FObserverList.Remove(AObserver); }
  void AsyncBroadcast(const std::string& AText) { FObserverList.AsyncBroadcast(AText); }
  bool Active() const { return FObserverList.Active(); }
  void SetActive(bool AValue) { FObserverList.SetActive(AValue); }
  foundation::TObserverList& ObserverList() { return FObserverList; }

  void sp_Initialize();
  void sp_Finalize();
  void sp_ViewIsReady();
  void sp_Refresh();
  void sp_SystemMessage(const std::string& AMsg, int32_t AColor);
  void sp_Terminate(const std::string& AMsg);
  void sp_PortOpened();
  void sp_PortClosed();
  void sp_OrvexBoardStarted();
  void sp_ShowWeb(const std::string& ATitle, const std::string& AURL);
  void sp_ShowEditor();
  void sp_LoadURL(const std::string& AURL);
  void sp_TerminalCelar();
  void sp_TerminalInput(const std::string& AText);
  void sp_SystemRunJS(const std::string& AValue);

 private:
  void Post(const foundation::TJsonData& AMessage) { FObserverList.AsyncBroadcast(AMessage); }
  foundation::TObserverList FObserverList;
};

}  // namespace core
