/*
 * Records, in order, the bus messages a test checks. The constructor adds the recorder to the
 * core's view so it receives them, and the destructor removes it. Each of the seven handlers
 * copies its message into Messages. Drain runs what was posted to the main thread, so pending
 * messages are delivered before the test reads them. Codes and Count read each message's Code
 * value.
 */
#pragma once

// Listens on OrvexCode's bus for the messages the board link sends and keeps them in arrival order.
// Threading: main thread; the bus delivers there when the test drains the dispatcher.

#include <string>
#include <vector>

#include "foundation/BusObserver.h"
#include "foundation/Dispatcher.h"
#include "orvexcode/core/Core.h"

namespace board::testing {

class TBusRecorder : public foundation::TBusObserver {
 public:
  TBusRecorder() { core::TCore::Obj().View().Add(this); }
  ~TBusRecorder() override { core::TCore::Obj().View().Remove(this); }

  void rp_PortOpened(foundation::TJsonData& AMessage) { Keep(AMessage); }
  void rp_PortClosed(foundation::TJsonData& AMessage) { Keep(AMessage); }
  void rp_OrvexBoardStarted(foundation::TJsonData& AMessage) { Keep(AMessage); }
  void rp_Refresh(foundation::TJsonData& AMessage) { Keep(AMessage); }
  void rp_ShowEditor(foundation::TJsonData& AMessage) { Keep(AMessage); }
  void rp_SystemTemp(foundation::TJsonData& AMessage) { Keep(AMessage); }
  void rp_SystemLight(foundation::TJsonData& AMessage) { Keep(AMessage); }

  // Built once, on the first call; only the seven names listed here reach Keep.
  static const foundation::THandlerTable& HandlerTable() {
    static const auto table = foundation::THandlerTable::Of<TBusRecorder>(
        nullptr, {{"rp_PortOpened", &TBusRecorder::rp_PortOpened},
                  {"rp_PortClosed", &TBusRecorder::rp_PortClosed},
                  {"rp_OrvexBoardStarted", &TBusRecorder::rp_OrvexBoardStarted},
                  {"rp_Refresh", &TBusRecorder::rp_Refresh},
                  {"rp_ShowEditor", &TBusRecorder::rp_ShowEditor},
                  {"rp_SystemTemp", &TBusRecorder::rp_SystemTemp},
                  {"rp_SystemLight", &TBusRecorder::rp_SystemLight}});
    return table;
  }
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }

  // Runs what was posted to the main thread so far.
  static void Drain() { foundation::TDispatcher::Current()->ProcessPending(); }

  std::vector<std::string> Codes() const {
    std::vector<std::string> codes;
    for (const auto& message : Messages) codes.push_back(message.GetValues("Code"));
    return codes;
  }
  int Count(const std::string& ACode) const {
    int count = 0;
    // Each match adds 1.
    for (const auto& message : Messages) count += message.GetValues("Code") == ACode;
    return count;
  }

  std::vector<foundation::TJsonData> Messages;

 private:
  // A copy is kept, since the handler is given only a reference.
  void Keep(foundation::TJsonData& AMessage) { Messages.push_back(AMessage); }
};

}  // namespace board::testing
