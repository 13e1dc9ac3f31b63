/*
 * Holds the case-blind handler lookup, which walks from a class's table up through its base
 * tables, and the default trace name taken from the dynamic type.
 */
#include "BusObserver.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "TextUtils.h"

namespace foundation {

std::string FoldCase(const std::string& AText) { return LowerCase(AText); }

void THandlerTable::Add(const std::string& AName, THandler AHandler) {
  // insert_or_assign lets a second Add of the same name, in any case, replace the first.
  FHandlers.insert_or_assign(FoldCase(AName), std::move(AHandler));
}

const THandlerTable::THandler* THandlerTable::Find(const std::string& AName) const {
  const std::string key = FoldCase(AName);
  // The derived class's table is searched first, so its entry hides a base entry of the same
  // folded name.
  for (const THandlerTable* table = this; table; table = table->FBase) {
    auto found = table->FHandlers.find(key);
    if (found != table->FHandlers.end()) return &found->second;
  }
  return nullptr;
}

std::string TBusObserver::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  // Keeps only what follows the last "::", so "foundation::TBusObserver" gives "TBusObserver".
  const auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace foundation
