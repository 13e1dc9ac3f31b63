#pragma once

// What the message bus needs of an object that listens to it: a table from handler name to method,
// built once per class and chained to the base class's table, and the class name for trace lines.
//
//   class TfrTerminal : public QFrame, public foundation::TBusObserver {
//    public:
//     void rp_Run(foundation::TJsonData& AMessage);
//     static const foundation::THandlerTable& HandlerTable();
//     const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }
//   };
//   const THandlerTable& TfrTerminal::HandlerTable() {
//     static const auto table = THandlerTable::Of<TfrTerminal>(nullptr, {{"rp_Run", &TfrTerminal::rp_Run}});
//     return table;
//   }
//
// Threading: a table is immutable once built; building happens on first use (a function-local
// static, so it is thread-safe).

#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>

#include "JsonData.h"

namespace foundation {

class TBusObserver;

class THandlerTable {
 public:
  using THandler = std::function<void(TBusObserver&, TJsonData&)>;

  template <typename T>
  using TMethod = void (T::*)(TJsonData&);

  // A table of T's handlers; ABase is the table of T's base class (or null).
  template <typename T>
  static THandlerTable Of(const THandlerTable* ABase, std::initializer_list<std::pair<const char*, TMethod<T>>> AEntries) {
    THandlerTable table(ABase);
    for (const auto& entry : AEntries) {
      table.Add(entry.first, [method = entry.second](TBusObserver& AObserver, TJsonData& AMessage) {
        (static_cast<T&>(AObserver).*method)(AMessage);
      });
    }
    return table;
  }

  explicit THandlerTable(const THandlerTable* ABase = nullptr) : FBase(ABase) {}
  void Add(const std::string& AName, THandler AHandler);
  // Looks the name up here, then in the base tables, without regard to case; null when none has it.
  const THandler* Find(const std::string& AName) const;

 private:
  const THandlerTable* FBase;
  std::unordered_map<std::string, THandler> FHandlers;  // keys folded to lower case
};

class TBusObserver {
 public:
  virtual ~TBusObserver() = default;
  virtual const THandlerTable& Handlers() const = 0;
  // The class name used in trace lines; by default the dynamic type's name without namespaces.
  virtual std::string ClassName() const;
};

// Folds a name for lookups without regard to case (ASCII directly, other letters by the locale's
// case mapping where it keeps the byte length).
std::string FoldCase(const std::string& AText);

}  // namespace foundation
