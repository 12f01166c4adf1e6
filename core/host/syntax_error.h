// Parse failures as values. A `SyntaxError` holds one or more messages, each
// with a start and an end span; rendered, each becomes one
// `::core::compile_error!{"…"}` invocation, which the compiler reports at
// those spans.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "host/token.h"

namespace velmora {

struct ErrorMessage {
  std::string text;
  Span start;
  Span end;
  friend bool operator==(const ErrorMessage&, const ErrorMessage&) = default;
};

struct SyntaxError {
  std::vector<ErrorMessage> messages;

  SyntaxError(std::string text, Span at) : messages{{std::move(text), at, at}} {}
  SyntaxError(std::string text, Span start, Span end) : messages{{std::move(text), start, end}} {}

  const std::string& message() const { return messages.front().text; }
  friend bool operator==(const SyntaxError&, const SyntaxError&) = default;
};

// `::core::compile_error!{"message"}` for each message, in order.
TokenStream render(const SyntaxError& error);

// A value or the first error met while producing it.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(SyntaxError error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const SyntaxError& error() const& { return std::get<1>(state_); }
  SyntaxError&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, SyntaxError> state_;
};

// Success without a value.
struct Unit {};
using Status = Result<Unit>;
inline Status success() { return Unit{}; }

}  // namespace velmora

// Propagates the error of a `Result` expression; otherwise binds its value.
#define VM_TRY_CAT_(a, b) a##b
#define VM_TRY_CAT(a, b) VM_TRY_CAT_(a, b)
#define VM_TRY(decl, expr)                                   \
  auto VM_TRY_CAT(vm_try_, __LINE__) = (expr);               \
  if (!VM_TRY_CAT(vm_try_, __LINE__).ok())                   \
    return std::move(VM_TRY_CAT(vm_try_, __LINE__)).error(); \
  decl = std::move(VM_TRY_CAT(vm_try_, __LINE__)).value()
// Propagates the error of a `Status` (or any `Result` whose value is unused).
#define VM_CHECK(expr)                                        \
  do {                                                        \
    auto vm_check_ = (expr);                                  \
    if (!vm_check_.ok()) return std::move(vm_check_).error(); \
  } while (0)
