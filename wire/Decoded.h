#pragma once

// What a decoder gives: the decoded value, or the reason the input could not be decoded.
// Threading: none; a value.

#include <string>
#include <utility>
#include <variant>

namespace wire {

template <typename T>
class TDecoded {
 public:
  TDecoded(T AValue) : FResult(std::move(AValue)) {}
  static TDecoded Failure(std::string AError) { return TDecoded(TError{std::move(AError)}); }

  explicit operator bool() const { return std::holds_alternative<T>(FResult); }
  const T& Value() const& { return std::get<T>(FResult); }
  T&& Value() && { return std::get<T>(std::move(FResult)); }
  // Empty when decoding succeeded.
  std::string Error() const { return *this ? std::string() : std::get<TError>(FResult).Text; }

 private:
  struct TError {
    std::string Text;
  };
  explicit TDecoded(TError AError) : FResult(std::move(AError)) {}
  std::variant<T, TError> FResult;
};

}  // namespace wire
