#include "ObserverList.h"

#include <algorithm>

#include "Trace.h"

namespace foundation {

std::string TObserverList::CodeOf(const TJsonData& APacket) {
  std::string code = APacket.GetValues("Code");
  return code.empty() ? APacket.GetValues("code") : code;
}

void TObserverList::Add(TBusObserver* AObserver) {
  std::scoped_lock lock(FCS);
  FList.push_back(AObserver);
}

void TObserverList::Remove(TBusObserver* AObserver) {
  std::scoped_lock lock(FCS);
  auto found = std::find(FList.begin(), FList.end(), AObserver);
  if (found == FList.end()) return;
  const int removed = static_cast<int>(found - FList.begin());
  FList.erase(found);
  for (int* position : FWalks) {
    if (removed < *position) --*position;
  }
}

void TObserverList::Clear() {
  std::scoped_lock lock(FCS);
  FList.clear();
}

int TObserverList::Count() {
  std::scoped_lock lock(FCS);
  return static_cast<int>(FList.size());
}

void TObserverList::DeliverTo(TBusObserver* AObserver, const std::string& AHandlerName, TJsonData& APacket) {
  const THandlerTable::THandler* handler = AObserver->Handlers().Find(AHandlerName);
  if (!handler) return;
  try {
    (*handler)(*AObserver, APacket);
  } catch (const std::exception& error) {
    Trace(Format("TObserverList.do_Notify - %s\r\n    - %s, %s", error.what(), AObserver->ClassName().c_str(),
                 APacket.Text().c_str()));
  } catch (...) {
    Trace(Format("TObserverList.do_Notify - %s\r\n    - %s, %s", "unknown exception", AObserver->ClassName().c_str(),
                 APacket.Text().c_str()));
  }
}

// Walks the list by position from the last registered observer to the first. Observers added
// during the walk sit above its start and are not called. Remove shifts the position of every walk
// in progress when it takes out an entry below it, so that each remaining observer is called once
// whoever is removed. The handler name is taken from the delivered document for each observer, so a
// handler that rewrites the code sends the message on to a different handler of the observers after
// it.
void TObserverList::Deliver(TJsonData& APacket, TBusObserver* ASkip) {
  int position = static_cast<int>(FList.size()) - 1;
  FWalks.push_back(&position);
  try {
    for (; position >= 0; --position) {
      if (position >= static_cast<int>(FList.size())) continue;
      TBusObserver* observer = FList[static_cast<size_t>(position)];
      if (observer == ASkip) continue;
      const std::string code = CodeOf(APacket);
      if (!code.empty()) DeliverTo(observer, "rp_" + code, APacket);
    }
  } catch (...) {
    FWalks.pop_back();
    throw;
  }
  FWalks.pop_back();
}

void TObserverList::BroadCast(const TJsonData& APacket) {
  if (!Active()) return;
  FLastCommand.SetValue(CodeOf(APacket));
  std::scoped_lock lock(FCS);
  TJsonData copy(APacket.Text());
  Deliver(copy, nullptr);
}

void TObserverList::BroadCast(const std::string& AText) {
  if (!Active()) return;
  BroadCast(TJsonData(AText));
}

void TObserverList::BroadCastToOther(TBusObserver* ASender, TJsonData& APacket) {
  if (!Active()) return;
  FLastCommand.SetValue(CodeOf(APacket));
  std::scoped_lock lock(FCS);
  Deliver(APacket, ASender);
}

void TObserverList::BroadCastToOther(TBusObserver* ASender, const std::string& AText) {
  if (!Active()) return;
  TJsonData packet(AText);
  BroadCastToOther(ASender, packet);
}

void TObserverList::AsyncBroadcast(const TJsonData& APacket) { AsyncBroadcast(APacket.Text()); }

void TObserverList::AsyncBroadcast(const std::string& AText) {
  if (!Active()) return;
  auto copy = std::make_shared<TJsonData>(AText);
  PostTask([this, copy] { BroadCast(*copy); });
}

void TObserverList::Notify(TBusObserver* AObserver, TJsonData& APacket) {
  const std::string code = CodeOf(APacket);
  FLastCommand.SetValue(code);
  std::scoped_lock lock(FCS);
  if (!code.empty()) DeliverTo(AObserver, "rp_" + code, APacket);
}

void TObserverList::Notify(TBusObserver* AObserver, const std::string& AText) {
  TJsonData packet(AText);
  Notify(AObserver, packet);
}

}  // namespace foundation
