#pragma once

// The message bus. A message is a TJsonData whose "Code" (or "code" when "Code" is empty) names the
// handler: delivering calls rp_<Code> on every registered observer whose class has it, the
// last-registered observer first. Posted messages run on the thread that created the bus,
// or on the thread of the dispatcher it was given.
//
// Threading: any thread may call any operation. FCS is re-entrant and is held for a whole delivery,
// so handlers may broadcast, add or remove observers on their own thread; a thread that adds or
// removes an observer waits while another thread delivers. LastCommand has its own lock.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "BusObserver.h"
#include "HandleComponent.h"
#include "JsonData.h"
#include "SyncValue.h"

namespace foundation {

class TObserverList : public THandleComponent {
 public:
  TObserverList() = default;
  explicit TObserverList(std::shared_ptr<TDispatcher> ADispatcher) : THandleComponent(std::move(ADispatcher)) {}

  void Add(TBusObserver* AObserver);
  void Remove(TBusObserver* AObserver);
  void Clear();
  int Count();

  void BroadCast(const TJsonData& APacket);
  void BroadCast(const std::string& AText);
  void BroadCastToOther(TBusObserver* ASender, TJsonData& APacket);
  void BroadCastToOther(TBusObserver* ASender, const std::string& AText);
  void AsyncBroadcast(const TJsonData& APacket);
  void AsyncBroadcast(const std::string& AText);
  void Notify(TBusObserver* AObserver, TJsonData& APacket);
  void Notify(TBusObserver* AObserver, const std::string& AText);

  bool Active() const { return FActive.load(); }
  void SetActive(bool AValue) { FActive.store(AValue); }
  std::string LastCommand() { return FLastCommand.GetValue(); }

  // The code of a message: "Code", or "code" when "Code" is missing or empty.
  static std::string CodeOf(const TJsonData& APacket);

 private:
  void DeliverTo(TBusObserver* AObserver, const std::string& AHandlerName, TJsonData& APacket);
  void Deliver(TJsonData& APacket, TBusObserver* ASkip);

  std::vector<TBusObserver*> FList;  // not owned; guarded by FCS
  std::vector<int*> FWalks;          // positions of the deliveries in progress; guarded by FCS
  std::recursive_mutex FCS;
  TSyncString FLastCommand;
  std::atomic<bool> FActive{true};
};

}  // namespace foundation
