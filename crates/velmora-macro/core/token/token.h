// The macro's input as the core reads it: one flat array of token trees in
// pre-order, decoded once from the input buffer (abi/codec.h).
//
// A group is its opening record, then its contents, then a closing record;
// the opening record knows how many records the whole group spans, so
// stepping over a tree is one addition and a cursor is a pointer:
//
//     a ( b , c ) d         a  (  b  ,  c  )  d
//                           1  4  1  1  1  .  1     <- size of each tree
//
// A `TokenStream` is a run of sibling trees, `[begin, end)`: the input, the
// inside of a group, or the trees a syntax node was parsed from. Input trees
// are never copied: the output names them by their pre-order index, and the
// Rust side hands the compiler's own trees back (quote/stream_builder.h).
#pragma once

#include <cstdint>

#include "token/span.h"
#include "token/text.h"

namespace velmora {

enum class TokenKind : uint8_t { Ident = 0, Punct = 1, Literal = 2, Open = 3, Close = 4 };

// The characters the compiler accepts in a `Punct`, by ASCII code.
struct PunctChars {
  bool is[128] = {};
  constexpr PunctChars() {
    for (char c : Text("=<>!~+-*/%^&|@.,;:#$?'")) is[static_cast<unsigned char>(c)] = true;
  }
};
inline constexpr PunctChars kPunctChars;
VM_INLINE bool is_punct_char(uint32_t c) { return c < 128 && kPunctChars.is[c]; }

struct TokenTree {
  TokenKind kind = TokenKind::Ident;
  // Ident: 1 for a raw identifier. Punct: its Spacing. Open and Close: the
  // group's Delimiter.
  uint8_t flag = 0;
  char ch = 0;  // Punct: the character
  // The pre-order index of this tree in the macro's input, from 1 (a Close
  // carries its group's). Every span of the input is one of these.
  uint32_t tree = 0;
  // The records this tree spans: 1, or for an Open the whole group with its
  // contents and its Close.
  uint32_t size = 1;
  // Ident: the name without `r#`. Literal: its source text, suffix included.
  Text text;

  VM_INLINE bool is_ident() const { return kind == TokenKind::Ident; }
  // The identifier `name` exactly: a raw `r#name` does not match.
  VM_INLINE bool is_ident(Text name) const {
    return kind == TokenKind::Ident && flag == 0 && text == name;
  }
  VM_INLINE bool is_raw() const { return kind == TokenKind::Ident && flag == 1; }
  VM_INLINE bool is_punct() const { return kind == TokenKind::Punct; }
  VM_INLINE bool is_punct(char c) const { return kind == TokenKind::Punct && ch == c; }
  VM_INLINE bool is_joint() const { return kind == TokenKind::Punct && flag == 1; }
  VM_INLINE bool is_literal() const { return kind == TokenKind::Literal; }
  VM_INLINE bool is_group() const { return kind == TokenKind::Open; }
  VM_INLINE bool is_group(Delimiter d) const { return kind == TokenKind::Open && delimiter() == d; }
  VM_INLINE Delimiter delimiter() const { return static_cast<Delimiter>(flag); }
  VM_INLINE Spacing spacing() const { return static_cast<Spacing>(flag); }

  // The whole tree's span; of a group's delimiters.
  VM_INLINE Span span() const { return Span{tree}; }
  VM_INLINE Span span_open() const { return Span{tree, SpanPart::Open}; }
  VM_INLINE Span span_close() const { return Span{tree, SpanPart::Close}; }

  // The tree after this one, at the same level.
  VM_INLINE const TokenTree* next() const { return this + size; }
};

// A run of sibling trees.
struct TokenStream {
  const TokenTree* begin = nullptr;
  const TokenTree* end = nullptr;

  VM_INLINE bool empty() const { return begin == end; }
  // The first tree's span, or the call site for an empty stream: where a
  // user's node is.
  VM_INLINE Span location() const { return empty() ? Span::call_site() : begin->span(); }
  // The number of trees (not records).
  uint32_t count() const {
    uint32_t n = 0;
    for (const TokenTree* t = begin; t != end; t = t->next()) ++n;
    return n;
  }
};

// The contents of the group `g`.
VM_INLINE TokenStream inside(const TokenTree& g) { return {&g + 1, &g + g.size - 1}; }

}  // namespace velmora
