/*
 * Appends output tokens to one growing list in the arena, either spelled out, named as input
 * trees, or copied from finished pieces. Spans can be moved afterwards with place_at, and
 * PieceList cuts a builder's tokens into pieces once all are rendered. Two helpers make numbered
 * identifiers and escaped string literals in the same kind of arena.
 */
#include "quote/stream_builder.h"

namespace velmora {

void StreamBuilder::ident(Text text, Span span) {
  OutToken t;
  t.kind = OutKind::Ident;
  t.span = span;
  // `r#type` is stored as `type` with flag 1, so the prefix never stays in the text.
  if (text.starts_with("r#")) {
    t.flag = 1;
    text = text.sub(2);
  }
  t.text = text;
  tokens_.push(*arena_, t);
}

void StreamBuilder::punct(char ch, Spacing spacing, Span span) {
  OutToken t;
  t.kind = OutKind::Punct;
  t.flag = static_cast<uint8_t>(spacing);
  t.ch = ch;
  t.span = span;
  tokens_.push(*arena_, t);
}

void StreamBuilder::op(Text chars, Span span) {
  for (uint32_t i = 0; i < chars.size; ++i) {
    punct(chars[i], i + 1 < chars.size ? Spacing::Joint : Spacing::Alone, span);
  }
}

void StreamBuilder::literal(Text text, Span span) {
  OutToken t;
  t.kind = OutKind::Literal;
  t.span = span;
  t.text = text;
  tokens_.push(*arena_, t);
}

void StreamBuilder::open(Delimiter d, Span span) {
  OutToken t;
  t.kind = OutKind::Open;
  t.flag = static_cast<uint8_t>(d);
  t.span = span;
  tokens_.push(*arena_, t);
}

void StreamBuilder::close() {
  OutToken t;
  t.kind = OutKind::Close;
  tokens_.push(*arena_, t);
}

void StreamBuilder::tree(const TokenTree& input) {
  OutToken t;
  t.kind = OutKind::Input;
  // Only the index is stored, so the contents of a group are not copied.
  t.tree = input.tree;
  tokens_.push(*arena_, t);
}

void StreamBuilder::stream(TokenStream s) {
  // next() steps over a group's contents, which gives one record per top-level tree.
  for (const TokenTree* t = s.begin; t != s.end; t = t->next()) tree(*t);
}

void StreamBuilder::append(Piece p) {
  tokens_.reserve(*arena_, tokens_.size + p.size);
  // An empty piece may have null data, which memcpy must not be given.
  if (p.size) __builtin_memcpy(tokens_.data + tokens_.size, p.data, sizeof(OutToken) * p.size);
  tokens_.size += p.size;
}

void StreamBuilder::place_at(Span at, uint32_t from) {
  if (at.is_call_site()) return;
  const Span located = Span::located_at(at);
  for (uint32_t i = from; i < tokens_.size; ++i) {
    OutToken& t = tokens_[i];
    // A token that already has a span of the user's keeps it. A Close is built without a span, and
    // an Input record stands for a tree that has its own.
    if (t.kind != OutKind::Input && t.kind != OutKind::Close && t.span.is_call_site()) {
      t.span = located;
    }
  }
}

PieceList::PieceList(Arena& arena, uint32_t count)
    : built(arena), starts_(arena.allocate_array<uint32_t>(count + 1)), count_(count) {}

List<Piece> PieceList::finish() {
  // The extra entry ends the last piece. With starts 0 and 4 and a size of 9, the pieces hold 4
  // and 5 tokens. begin() must have run for every index in ascending order, and `built` must not
  // grow afterwards, because the pieces point into it.
  starts_[count_] = built.size();
  List<Piece> pieces;
  pieces.reserve(built.arena(), count_);
  for (uint32_t i = 0; i < count_; ++i) {
    pieces.push(built.arena(), Piece{built.data() + starts_[i], starts_[i + 1] - starts_[i]});
  }
  return pieces;
}

Ident numbered_ident(Arena& arena, Text prefix, size_t index, Span span) {
  return {arena.numbered(prefix, index), span};
}

Text string_literal(Arena& arena, Text value) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Every byte takes at most four characters, and the quotes two.
  char* out = arena.allocate_array<char>(4 * size_t{value.size} + 2);
  uint32_t n = 0;
  out[n++] = '"';
  for (uint32_t i = 0; i < value.size; ++i) {
    // Unsigned, so that bytes from 0x80 up fail the `< 0x20` test and UTF-8 text passes through
    // unchanged.
    const auto c = static_cast<unsigned char>(value[i]);
    const char* escape = nullptr;
    switch (c) {
      case '"': escape = "\\\""; break;
      case '\\': escape = "\\\\"; break;
      case '\n': escape = "\\n"; break;
      case '\r': escape = "\\r"; break;
      case '\t': escape = "\\t"; break;
      case '\0': escape = "\\0"; break;
      default: break;
    }
    if (escape) {
      out[n++] = escape[0];
      out[n++] = escape[1];
    } else if (c < 0x20 || c == 0x7f) {
      // Byte 0x1b becomes `\x1b`: the high digit is 1 and the low one 11, which is `b`.
      out[n++] = '\\';
      out[n++] = 'x';
      out[n++] = kHex[c >> 4];
      out[n++] = kHex[c & 15];
    } else {
      out[n++] = static_cast<char>(c);
    }
  }
  out[n++] = '"';
  return {out, n};
}

}  // namespace velmora
