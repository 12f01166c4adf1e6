// Rust source text to token trees, by rustc's own lexical rules.
//
// Two modes:
//  - Input: tokens as the compiler hands a macro its input. Trees are
//    numbered in pre-order from 1, exactly as the core numbers a decoded
//    input buffer; each tree's span and origin are its number, and the
//    table of locations says where in the text each tree is. A punctuation character
//    is joint exactly when another punctuation character follows it
//    directly (`a+=b`: `+` joint; `a+ =b` and `a+/**/=b`: `+` alone).
//  - Template: the same lexing for code as a macro writes it (the tool's
//    own additions, the tests' expected expansions).
//    Every token is at the call site with origin 0, and punctuation spacing
//    follows the rule for generated code: an operator of several characters
//    written without spaces (`::`, `=>`, `>>=`, `..=`, …, longest first) is
//    a run of joint characters ending in an alone one, and any other
//    punctuation character is alone, whatever follows it (`>` in `<'_>|`).
//
// In both modes the apostrophe of a lifetime (`'a`, `'_`, `'r#a`) is a joint
// `'` followed by the identifier, doc comments become `#[doc = "…"]`
// (`#![doc = "…"]` for inner ones) as the compiler turns them into
// attributes, and groups are built with an explicit stack, never recursion.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/token_tree.h"

namespace velmora::text {

// Why a text does not lex. `text` ends with the place, "unterminated block
// comment @ 3:5"; `span` is the group concerned for an error at a group,
// else the call site.
struct LexError {
  std::string text;
  Span span;

  const std::string& message() const { return text; }
};

// A value, or the error met while producing it.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(LexError error) : error_(std::move(error)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Reading what a result does not hold is a fault of the caller, which the
  // standard library reports (`std::bad_optional_access`).
  T& value() & { return value_.value(); }
  const T& value() const& { return value_.value(); }
  T&& value() && { return std::move(value_.value()); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const LexError& error() const { return error_; }

 private:
  std::optional<T> value_;
  LexError error_;
};

// A place in the source: 1-based line and 1-based column counted in
// characters (code points), as rustc reports them. {0, 0} means no place
// (the call site).
struct SourceLocation {
  uint32_t line = 0;
  uint32_t column = 0;
  friend bool operator==(SourceLocation, SourceLocation) = default;
};

// Where one tree is. `end` is the place just after its last character. For
// a group, `start`..`open_end` is its opening delimiter and
// `close_start`..`end` its closing one; for any other tree `open_end` is
// `end` and `close_start` is `start`.
struct TreeLocation {
  SourceLocation start;
  SourceLocation end;
  SourceLocation open_end;
  SourceLocation close_start;
};

struct LexedSource {
  TokenStream tokens;
  // The location of tree k at index k - 1, for every tree in pre-order.
  std::vector<TreeLocation> locations;

  // Where a span starts: a group's opening or closing delimiter for the
  // parts Open and Close. The call site, or a tree not in this source,
  // gives {0, 0}.
  SourceLocation locate(Span span) const;
};

enum class LexMode : uint8_t { Input, Template };

// The tokens of `source`, or the first lexical error. The error's message
// ends with its place, "unterminated block comment @ 3:5", since it may
// come before any tree exists; an error at a group (a delimiter that does
// not match, or nesting deeper than kMaxGroupDepth) also carries that
// group's span.
Result<LexedSource> lex(std::string_view source, LexMode mode = LexMode::Input);

// The value of a string literal's text (`"a\n"`, `r#"a"#`), escapes
// resolved and suffix ignored; nothing for any other literal or for text
// that does not lex as one string literal.
std::optional<std::string> string_literal_value(std::string_view literal);

}  // namespace velmora::text
