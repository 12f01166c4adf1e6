// The output side of the token model: the expansion is built as a flat run
// of output tokens, each one record of the output buffer (abi/codec.h).
//
// A token the core spells is written out whole (text, punctuation, span); a
// tree of the user's is one record that names it by its pre-order index, and
// the Rust side hands the compiler's own tree back, with its spans and, for
// a group, its whole contents. So re-emitting a handler body costs one
// record whatever its size.
//
// Pieces are built on their own and spliced into a larger template: a
// `Piece` is a finished, read-only run of output tokens.
#pragma once

#include <cstdint>

#include "token/arena.h"
#include "token/inline.h"
#include "token/span.h"
#include "token/text.h"
#include "token/token.h"

namespace velmora {

enum class OutKind : uint8_t { Ident = 0, Punct = 1, Literal = 2, Open = 3, Close = 4, Input = 5 };

struct OutToken {
  OutKind kind = OutKind::Ident;
  // Ident: 1 raw. Punct: its Spacing. Open: the Delimiter.
  uint8_t flag = 0;
  char ch = 0;        // Punct
  uint32_t tree = 0;  // Input: the input tree handed back
  Span span;          // of a built token
  Text text;          // Ident (without `r#`), Literal
};

// An identifier that the core makes: a template's name, `_fut3`, `__PrivResult`.
struct Ident {
  Text text;
  Span span;
};

struct Piece {
  const OutToken* data = nullptr;
  uint32_t size = 0;
};

class StreamBuilder {
 public:
  explicit StreamBuilder(Arena& arena) : arena_(&arena) {}
  StreamBuilder(const StreamBuilder&) = delete;
  StreamBuilder& operator=(const StreamBuilder&) = delete;

  VM_INLINE Arena& arena() const { return *arena_; }
  VM_INLINE uint32_t size() const { return tokens_.size; }
  VM_INLINE bool empty() const { return tokens_.size == 0; }
  VM_INLINE const OutToken* data() const { return tokens_.data; }
  VM_INLINE const OutToken& operator[](uint32_t i) const { return tokens_.data[i]; }
  // The tokens so far. Building on afterwards leaves the piece as it was
  // only if nothing is written in place (`place_at`) over its range.
  VM_INLINE Piece piece() const { return {tokens_.data, tokens_.size}; }

  void ident(Text text, Span span = Span::call_site());
  VM_INLINE void ident(const Ident& id) { ident(id.text, id.span); }
  void punct(char ch, Spacing spacing = Spacing::Alone, Span span = Span::call_site());
  // A multi-character operator as the rule for generated code spells it:
  // joint punctuation, the last alone (`::`, `=>`).
  void op(Text chars, Span span = Span::call_site());
  void literal(Text text, Span span = Span::call_site());
  void open(Delimiter d, Span span = Span::call_site());
  void close();
  // A tree of the input, handed back whole.
  void tree(const TokenTree& t);
  // Every tree of an input stream, handed back.
  void stream(TokenStream s);
  void append(Piece p);
  VM_INLINE void append(OutToken t) { tokens_.push(*arena_, t); }

  // Places the tokens from index `from` on at `at`, the location of a
  // user's node: every built token at the call site keeps the call site's
  // name resolution and takes that location, so that rustc reports an
  // error about the piece there, in the user's file. Input trees keep their
  // spans. Nothing changes when `at` is the call site.
  void place_at(Span at, uint32_t from = 0);

 private:
  Arena* arena_;
  List<OutToken> tokens_;
};

// One piece per operand or case, rendered one after another into one
// builder and cut out of it once it no longer grows (its records may move
// while it does): `begin(i)` before rendering element i into `built` (it
// gives where that piece starts), `finish()` after the last.
class PieceList {
 public:
  PieceList(Arena& arena, uint32_t count);

  uint32_t begin(uint32_t i) { return starts_[i] = built.size(); }
  List<Piece> finish();

  StreamBuilder built;

 private:
  uint32_t* starts_;
  uint32_t count_;
};

// An identifier formed from a fixed text and an index: `_fut3`, `__10`.
Ident numbered_ident(Arena& arena, Text prefix, size_t index, Span span = Span::call_site());

// A Rust string literal, quotes included, whose value is `value`.
Text string_literal(Arena& arena, Text value);

}  // namespace velmora
