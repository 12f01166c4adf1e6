/*
 * Matches operators against runs of single-character punctuation and builds the errors that parse
 * rules return. The peek functions leave the cursor in place, and the eat functions move it only
 * after a full match, so a caller can try alternatives in turn.
 */
#include "syntax/parse_input.h"

#include <new>

namespace velmora {

bool ParseInput::peek_punct_rest(Text op, size_t n) const {
  const TokenTree* t = peek(n);
  for (uint32_t i = 1; i < op.size; ++i) {
    // `t` is not null: `peek_punct` matched `op[0]` at `n`, and the loop checks each later tree.
    if (!t->is_joint()) return false;
    t = peek(n + i);
    if (!t || !t->is_punct(op[i])) return false;
  }
  return true;
}

bool ParseInput::peek_punct_exact(Text op, size_t n) const {
  if (!peek_punct(op, n)) return false;
  const TokenTree* last = peek(n + op.size - 1);
  if (!last->is_joint()) return true;
  const TokenTree* next = peek(n + op.size);
  if (!next || !next->is_punct()) return true;
  // Does `op` followed by `next` start a longer Rust operator (or one of
  // two more runs that rustc's parser takes as one)?
  static constexpr Text kLonger[] = {
#define VM_OPERATOR(text) text,
#include "token/operators.def"
#undef VM_OPERATOR
      "<-", "##"};
  for (Text candidate : kLonger) {
    // One character past `op` decides: for `=` joint to `>`, the candidate `=>` has `>` at index
    // 1, so the result is false.
    if (candidate.size > op.size && candidate.starts_with(op) && candidate[op.size] == next->ch) {
      return false;
    }
  }
  return true;
}

bool ParseInput::eat_punct(Text op) {
  if (!peek_punct(op)) return false;
  // One tree per character, so the operator's size is the number of trees to pass.
  skip(op.size);
  return true;
}

bool ParseInput::eat_ident(Text text) {
  if (!peek_ident(text)) return false;
  pos_ = pos_->next();
  return true;
}

Status ParseInput::expect_punct(Text op) {
  if (eat_punct(op)) return success();
  // Reached only on a mismatch, so a match puts no text in the arena.
  return error(arena_->concat("expected `", op, "`"));
}

const SyntaxError& ParseInput::error(Text message) const {
  if (is_empty()) {
    return error_at(arena_->concat("unexpected end of input, ", message), end_span_, end_span_);
  }
  return error_at(message, span(), span());
}

const SyntaxError& ParseInput::error_at(Text message, Span start, Span end) const {
  return *new (arena_->allocate(sizeof(SyntaxError))) SyntaxError(message, start, end);
}

}  // namespace velmora
