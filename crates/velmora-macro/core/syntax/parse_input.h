// The cursor that every parse operation consumes: a position in one run of
// sibling trees (the input, or the inside of a group). It is a small value,
// so a speculative parse is a copy and committing it is an assignment.
//
//     a + (b, c) , d
//         ^ cursor at the group; `enter_group` yields a cursor over `b, c`
//           whose end span is the group's closing delimiter.
#pragma once

#include <cstddef>

#include "error/syntax_error.h"
#include "token/arena.h"
#include "token/inline.h"
#include "token/limits.h"
#include "token/token.h"

namespace velmora {

class ParseInput {
 public:
  // `end_span` is where "unexpected end of input" errors point: the call
  // site at top level, the closing delimiter inside a group. Lists and
  // error texts go to `arena`.
  VM_INLINE ParseInput(TokenStream stream, Arena& arena, Span end_span = Span::call_site(),
                       size_t depth = 0)
      : pos_(stream.begin), end_(stream.end), arena_(&arena), end_span_(end_span), depth_(depth) {}

  VM_INLINE bool is_empty() const { return pos_ == end_; }

  // The tree `n` positions ahead, or nullptr past the end.
  VM_INLINE const TokenTree* peek(size_t n = 0) const {
    const TokenTree* t = pos_;
    for (; n > 0 && t != end_; --n) t = t->next();
    return t == end_ ? nullptr : t;
  }
  VM_INLINE const TokenTree& advance() {
    const TokenTree& t = *pos_;
    pos_ = pos_->next();
    return t;
  }
  // Moves past the next `n` trees, or to the end.
  VM_INLINE void skip(size_t n) {
    for (; n > 0 && pos_ != end_; --n) pos_ = pos_->next();
  }

  // True when the next token is the identifier `text` exactly (a raw
  // identifier `r#text` does not match).
  VM_INLINE bool peek_ident(Text text, size_t n = 0) const {
    const TokenTree* t = peek(n);
    return t && t->is_ident(text);
  }
  // True when the next tokens spell the operator `op` (`=`, `=>`, `::`,
  // `..=`): each punctuation but the last joint to the next. The first
  // character is tested inline, since it turns most calls away.
  VM_INLINE bool peek_punct(Text op, size_t n = 0) const {
    const TokenTree* t = peek(n);
    return !op.empty() && t && t->is_punct(op[0]) && (op.size == 1 || peek_punct_rest(op, n));
  }
  // Like `peek_punct`, but false when the operator is only the start of a
  // longer one (`=` before `=>` or `==`, `<` of `<=`, `|` of `||`).
  bool peek_punct_exact(Text op, size_t n = 0) const;
  VM_INLINE bool peek_group(Delimiter d, size_t n = 0) const {
    const TokenTree* t = peek(n);
    return t && t->is_group(d);
  }

  // Consume the operator `op` if it is next.
  bool eat_punct(Text op);
  bool eat_ident(Text text);

  // Parse the operator `op`, or fail with "expected `op`".
  Status expect_punct(Text op);

  // A cursor over the inside of the group at the front (only after
  // `peek_group`). Does not advance this cursor.
  VM_INLINE ParseInput enter_group() const {
    return ParseInput(inside(*pos_), *arena_, pos_->span_close(), depth_);
  }

  // The span of the next token (of a group: its opening delimiter), or the
  // end span at the end of the input.
  VM_INLINE Span span() const {
    if (is_empty()) return end_span_;
    return pos_->is_group() ? pos_->span_open() : pos_->span();
  }
  VM_INLINE Span end_span() const { return end_span_; }

  VM_INLINE const TokenTree* position() const { return pos_; }
  VM_INLINE const TokenTree* end() const { return end_; }
  VM_INLINE Arena& arena() const { return *arena_; }
  // Recursion depth of the parse so far: one unit per level of syntactic
  // nesting, counted by the guards of the rules that parse a nested
  // construct. A cursor over a group starts at its parent's depth; the rule
  // that parses the group's contents counts the level.
  VM_INLINE size_t depth() const { return depth_; }
  // Enters one level of recursion for the lifetime of the guard; the guard
  // is false, and nothing changes, beyond kMaxParseDepth. Every grammar rule
  // that may recurse takes one:
  //     DepthGuard guard(in);
  //     if (!guard) return in.error("expression is nested too deeply");
  friend class DepthGuard;

  // The trees consumed since `mark`.
  VM_INLINE TokenStream since(const TokenTree* mark) const { return {mark, pos_}; }

  // An error at the next token; at the end of the input, at the end span,
  // with the message prefixed by "unexpected end of input, ". Errors live
  // in the arena, as results refer to them.
  [[gnu::noinline]] const SyntaxError& error(Text message) const;
  // An error with the spans given.
  [[gnu::noinline]] const SyntaxError& error_at(Text message, Span start, Span end) const;

 private:
  // `peek_punct` past its first character, which is at `n`.
  bool peek_punct_rest(Text op, size_t n) const;

  const TokenTree* pos_;
  const TokenTree* end_;
  Arena* arena_;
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

// The elements that `element` parses (a rule taking the cursor), separated
// by commas, with an optional trailing comma, to the end of `inside`: the
// contents of a group, or a macro's whole input. There may be none. It is
// inlined, so that a list adds no frame to the rules that nest through one.
//
//     f(a, b,)   fn(u8, u16)   use a::{b, c::*};
//       ^^^^^       ^^^^^^^            ^^^^^^^
template <class Element>
VM_INLINE Status parse_comma_separated(ParseInput& inside, Element element) {
  while (!inside.is_empty()) {
    VM_CHECK(element(inside));
    if (inside.is_empty()) break;
    VM_CHECK(inside.expect_punct(","));
  }
  return success();
}

}  // namespace velmora
