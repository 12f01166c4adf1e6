// Parse failures as values. A `SyntaxError` is one message with a start and
// an end span; rendered (quote/stream_builder.h), it becomes one
// `::core::compile_error!{"…"}` invocation, which the compiler reports at
// those spans. Its text is a literal or lives in the call's arena.
#pragma once

#include "token/inline.h"
#include "token/span.h"
#include "token/text.h"

namespace velmora {

struct SyntaxError {
  Text text;
  Span start;
  Span end;

  SyntaxError() = default;
  VM_INLINE SyntaxError(Text message, Span at) : text(message), start(at), end(at) {}
  VM_INLINE SyntaxError(Text message, Span first, Span last)
      : text(message), start(first), end(last) {}
  VM_INLINE Text message() const { return text; }
};

// A fault in the core itself, never a user error: it throws an
// `InternalFault`, and the C entry point reports it as a fault.
struct InternalFault {
  const char* what;
};
[[noreturn, gnu::cold]] void internal_fault(const char* what);

// A value or the first error met while producing it. The error lives in
// the call's arena and the result refers to it, so a result is the value
// and one pointer: a status fits a register, and the parse rules on the
// path of every nesting keep small frames. A result takes an error by
// reference only (`in.error(…)`, or another result's `error()`), never a
// temporary, which would not outlive the return.
template <class T>
struct Result {
  VM_INLINE Result(T v) : value_(v) {}
  VM_INLINE Result(const SyntaxError& e) : error_(&e) {}
  Result(const SyntaxError&&) = delete;

  VM_INLINE bool ok() const { return error_ == nullptr; }
  VM_INLINE explicit operator bool() const { return ok(); }
  VM_INLINE T& value() {
    if (error_) internal_fault("a failed result was read as a value");
    return value_;
  }
  VM_INLINE const T& value() const {
    if (error_) internal_fault("a failed result was read as a value");
    return value_;
  }
  VM_INLINE T& operator*() { return value(); }
  VM_INLINE const T& operator*() const { return value(); }
  VM_INLINE T* operator->() { return &value(); }
  VM_INLINE const T* operator->() const { return &value(); }
  VM_INLINE const SyntaxError& error() const {
    if (!error_) internal_fault("a successful result was read as an error");
    return *error_;
  }

 private:
  const SyntaxError* error_ = nullptr;
  [[no_unique_address]] T value_{};
};

// Success without a value.
struct Unit {};
using Status = Result<Unit>;
inline Status success() { return Unit{}; }

}  // namespace velmora

// Propagates the error of a `Result` expression; otherwise binds its value.
#define VM_TRY_CAT_(a, b) a##b
#define VM_TRY_CAT(a, b) VM_TRY_CAT_(a, b)
#define VM_TRY(decl, expr)                                                               \
  auto VM_TRY_CAT(vm_try_, __LINE__) = (expr);                                           \
  if (!VM_TRY_CAT(vm_try_, __LINE__).ok()) return VM_TRY_CAT(vm_try_, __LINE__).error(); \
  decl = VM_TRY_CAT(vm_try_, __LINE__).value()
// Propagates the error of a `Status` (or any `Result` whose value is unused).
#define VM_CHECK(expr)                             \
  do {                                             \
    auto vm_check_ = (expr);                       \
    if (!vm_check_.ok()) return vm_check_.error(); \
  } while (0)
