// Parse failures as values. A `SyntaxError` holds one or more messages, each
// with a start and an end span; rendered, each becomes one
// `::core::compile_error!{"…"}` invocation, which the compiler reports at
// those spans.
#pragma once

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "token/token.h"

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

// A fault in the core itself, never a user error: it throws (a
// `std::logic_error`), and the C entry point reports it as a fault.
[[noreturn]] void internal_fault(const std::string& what);
// The fault of reading a `Result` as what it does not hold. It takes no
// argument, so that the checks inlined into every parse rule add nothing to
// their stack frames.
[[noreturn, gnu::cold]] void result_misread();

// A value or the first error met while producing it: a tagged union, as a
// `std::variant` would be, without that header's cost to every unit.
template <class T>
class Result {
 public:
  Result(T value) : ok_(true) { new (&value_) T(std::move(value)); }
  Result(SyntaxError error) : ok_(false) { new (&error_) SyntaxError(std::move(error)); }
  Result(const Result& other) : ok_(other.ok_) {
    if (ok_) {
      new (&value_) T(other.value_);
    } else {
      new (&error_) SyntaxError(other.error_);
    }
  }
  Result(Result&& other) noexcept : ok_(other.ok_) {
    if (ok_) {
      new (&value_) T(std::move(other.value_));
    } else {
      new (&error_) SyntaxError(std::move(other.error_));
    }
  }
  Result& operator=(Result other) noexcept {
    destroy();
    new (this) Result(std::move(other));
    return *this;
  }
  ~Result() { destroy(); }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok(); }

  T& value() & { return checked_value(); }
  const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
  T&& value() && { return std::move(checked_value()); }
  T& operator*() & { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const SyntaxError& error() const& { return const_cast<Result*>(this)->checked_error(); }
  SyntaxError&& error() && { return std::move(checked_error()); }

 private:
  T& checked_value() {
    if (!ok_) result_misread();
    return value_;
  }
  SyntaxError& checked_error() {
    if (ok_) result_misread();
    return error_;
  }
  void destroy() noexcept {
    if (ok_) {
      value_.~T();
    } else {
      error_.~SyntaxError();
    }
  }

  bool ok_;
  union {
    T value_;
    SyntaxError error_;
  };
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
