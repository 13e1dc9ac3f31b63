#pragma once

// Lock-protected value holders. Value()/SetValue-free field access goes around the lock on
// purpose (as the callers that hold Lock() expect); GetValue/SetValue take it.
// Threading: any thread; share a holder through Lock/Unlock or GetValue/SetValue.

#include <cstdint>
#include <mutex>
#include <string>

namespace foundation {

class TSyncValue {
 public:
  virtual ~TSyncValue() = default;
  void Lock() { FCS.lock(); }
  void Unlock() { FCS.unlock(); }

  int32_t Tag = 0;
  void* TagPointer = nullptr;
  void* TagObject = nullptr;

 protected:
  std::recursive_mutex FCS;
};

class TSyncInteger : public TSyncValue {
 public:
  int32_t Value() const { return FValue; }
  void SetValue(int32_t AValue) {
    std::scoped_lock lock(FCS);
    FValue = AValue;
  }

 private:
  int32_t FValue = 0;
};

class TSyncString : public TSyncValue {
 public:
  std::string GetValue() {
    std::scoped_lock lock(FCS);
    return FValue;
  }
  void SetValue(const std::string& AValue) {
    std::scoped_lock lock(FCS);
    FValue = AValue;
  }

 private:
  std::string FValue;
};

}  // namespace foundation
