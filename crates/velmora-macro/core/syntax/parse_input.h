// The cursor that every parse operation consumes: a position in one token
// stream (the input, or the inside of a group). It is a small value, so a
// speculative parse is a copy and committing it is an assignment.
//
//     a + (b, c) , d
//         ^ cursor at the group; `enter_group` yields a cursor over `b, c`
//           whose end span is the group's closing delimiter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "error/syntax_error.h"
#include "token/limits.h"
#include "token/token.h"

namespace velmora {

class ParseInput {
 public:
  // `end_span` is where "unexpected end of input" errors point: the call
  // site at top level, the closing delimiter inside a group.
  explicit ParseInput(const TokenStream& stream, Span end_span = Span::call_site())
      : ParseInput(stream.data(), stream.data() + stream.size(), end_span) {}
  ParseInput(const TokenTree* begin, const TokenTree* end, Span end_span, size_t depth = 0)
      : pos_(begin), end_(end), end_span_(end_span), depth_(depth) {}

  bool is_empty() const { return pos_ == end_; }
  size_t remaining() const { return static_cast<size_t>(end_ - pos_); }

  // The tree `n` positions ahead, or nullptr past the end.
  const TokenTree* peek(size_t n = 0) const { return n < remaining() ? pos_ + n : nullptr; }
  const TokenTree& advance() { return *pos_++; }
  // Moves past the next `n` trees, or to the end.
  void skip(size_t n) { pos_ += n < remaining() ? n : remaining(); }

  // True when the next token is the identifier `text` exactly (a raw
  // identifier `r#text` does not match).
  bool peek_ident(std::string_view text, size_t n = 0) const;
  // True when the next tokens spell the operator `op` (`=`, `=>`, `::`,
  // `..=`): each punctuation but the last joint to the next.
  bool peek_punct(std::string_view op, size_t n = 0) const;
  // Like `peek_punct`, but false when the operator is only the start of a
  // longer one (`=` before `=>` or `==`, `<` of `<=`, `|` of `||`).
  bool peek_punct_exact(std::string_view op, size_t n = 0) const;
  bool peek_group(Delimiter d, size_t n = 0) const;

  // Consume the operator `op` if it is next.
  bool eat_punct(std::string_view op);
  bool eat_ident(std::string_view text);

  // Parse the operator `op`, or fail with "expected `op`".
  Status expect_punct(std::string_view op);

  // A cursor over the inside of the group at the front; nullptr-safe only
  // after `peek_group`. Does not advance this cursor.
  ParseInput enter_group() const;

  // The span of the next token (of a group: its opening delimiter), or the
  // end span at the end of the input.
  Span span() const;
  Span end_span() const { return end_span_; }

  const TokenTree* position() const { return pos_; }
  const TokenTree* end() const { return end_; }
  // Recursion depth of the parse so far: one unit per level of syntactic
  // nesting, counted by the guards of the rules that parse a nested
  // construct. A cursor over a group starts at its parent's depth; the rule
  // that parses the group's contents counts the level.
  size_t depth() const { return depth_; }
  // Enters one level of recursion for the lifetime of the guard; the guard
  // is false, and nothing changes, beyond kMaxParseDepth. Every grammar rule
  // that may recurse takes one:
  //     DepthGuard guard(in);
  //     if (!guard) return in.error("expression is nested too deeply");
  friend class DepthGuard;

  // The trees consumed since `mark`, copied.
  TokenStream since(const TokenTree* mark) const { return TokenStream(mark, pos_); }

  // An error at the next token; at the end of the input, at the end span,
  // with the message prefixed by "unexpected end of input, ".
  SyntaxError error(std::string_view message) const;

 private:
  const TokenTree* pos_;
  const TokenTree* end_;
  Span end_span_;
  size_t depth_ = 0;
};

class DepthGuard {
 public:
  explicit DepthGuard(ParseInput& in) : in_(in), entered_(in.depth_ < kMaxParseDepth) {
    if (entered_) ++in_.depth_;
  }
  ~DepthGuard() {
    if (entered_) --in_.depth_;
  }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  explicit operator bool() const { return entered_; }

 private:
  ParseInput& in_;
  bool entered_;
};

}  // namespace velmora
