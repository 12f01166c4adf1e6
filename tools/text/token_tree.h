// The text side's token model: the same four kinds of token tree the
// compiler hands to a procedural macro (identifier, punctuation, literal,
// delimited group), as owning values. The velmora-expand tool, the C++ tests
// and the fuzz targets lex Rust text into it, write it as the core's input
// buffer and read the core's output back into it (text/host.h); the core
// itself never sees it. Spans are the core's (token/span.h).
//
// A tree that stands for an input tree of a call remembers which one
// (`origin`, its pre-order index in the input, counting from 1): the lexer
// numbers the trees it makes so, and the host's reader hands such a tree
// back when the output names it. A token built anywhere else has origin 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "token/span.h"

namespace velmora::text {

class TokenTree;
using TokenStream = std::vector<TokenTree>;

// `text` is the identifier as written; a raw identifier keeps its `r#`.
struct Ident {
  std::string text;
  Span span;
  uint32_t origin = 0;

  bool is_raw() const { return text.size() > 2 && text[0] == 'r' && text[1] == '#'; }
  friend bool operator==(const Ident&, const Ident&) = default;
};

struct Punct {
  char ch = 0;
  Spacing spacing = Spacing::Alone;
  Span span;
  uint32_t origin = 0;
  friend bool operator==(const Punct&, const Punct&) = default;
};

// `text` is the literal's source text, suffix included (`1u8`, `"a\n"`, `'c'`).
struct Literal {
  std::string text;
  Span span;
  uint32_t origin = 0;
  friend bool operator==(const Literal&, const Literal&) = default;
};

// An immutable token stream shared by reference count: copying one (which
// reading an output back does for every input group handed back) costs one
// atomic increment. The count is atomic because one stream may be shared
// by several threads (the tool's static templates, the tests' threads).
// Written by hand rather than as a `std::shared_ptr`, whose header costs
// every translation unit more to compile than the token model itself.
class SharedStream {
 public:
  SharedStream() = default;
  explicit SharedStream(TokenStream tokens);
  SharedStream(const SharedStream& other) noexcept : node_(other.node_) { retain(); }
  SharedStream(SharedStream&& other) noexcept : node_(other.node_) { other.node_ = nullptr; }
  SharedStream& operator=(const SharedStream& other) noexcept;
  SharedStream& operator=(SharedStream&& other) noexcept;
  ~SharedStream() { release(); }

  // The stream; an empty one for a default-constructed handle.
  const TokenStream& operator*() const;
  const TokenStream* operator->() const { return &**this; }

 private:
  struct Node;
  void retain() const noexcept;
  void release() noexcept;

  Node* node_ = nullptr;
};

struct Group {
  Delimiter delimiter = Delimiter::Parenthesis;
  SharedStream stream;
  Span span;
  uint32_t origin = 0;

  Group() = default;
  Group(Delimiter d, TokenStream inner, Span s = Span::call_site());

  const TokenStream& tokens() const { return *stream; }
  // The spans of the delimiters: for a group from the input, its open and
  // close parts; for a built group, its own span.
  Span span_open() const;
  Span span_close() const;
  friend bool operator==(const Group& a, const Group& b);
};

enum class TokenKind : uint8_t { Ident = 0, Punct = 1, Literal = 2, Group = 3 };

// One of the four kinds, as a tagged union whose copying and destruction
// live in one translation unit instead of being instantiated in each.
class TokenTree {
 public:
  TokenTree(Ident v);
  TokenTree(Punct v);
  TokenTree(Literal v);
  TokenTree(Group v);
  TokenTree(const TokenTree& other);
  TokenTree(TokenTree&& other) noexcept;
  TokenTree& operator=(const TokenTree& other);
  TokenTree& operator=(TokenTree&& other) noexcept;
  ~TokenTree();

  TokenKind kind() const { return kind_; }
  const Ident* ident() const { return kind_ == TokenKind::Ident ? &ident_ : nullptr; }
  const Punct* punct() const { return kind_ == TokenKind::Punct ? &punct_ : nullptr; }
  const Literal* literal() const { return kind_ == TokenKind::Literal ? &literal_ : nullptr; }
  const Group* group() const { return kind_ == TokenKind::Group ? &group_ : nullptr; }
  Ident* ident() { return kind_ == TokenKind::Ident ? &ident_ : nullptr; }
  Punct* punct() { return kind_ == TokenKind::Punct ? &punct_ : nullptr; }
  Literal* literal() { return kind_ == TokenKind::Literal ? &literal_ : nullptr; }
  Group* group() { return kind_ == TokenKind::Group ? &group_ : nullptr; }

  Span span() const;
  uint32_t origin() const;
  // Sets the span and forgets the origin: the tree now counts as built.
  void set_span(Span s) { set_span(s, 0); }
  // Sets both: for a tool that renumbers the trees of several inputs.
  void set_span(Span s, uint32_t origin);

  bool is_ident(std::string_view text) const;
  bool is_punct(char c) const;
  friend bool operator==(const TokenTree& a, const TokenTree& b);

 private:
  void construct_from(const TokenTree& other);
  void construct_from(TokenTree&& other) noexcept;
  void destroy() noexcept;

  TokenKind kind_;
  union {
    Ident ident_;
    Punct punct_;
    Literal literal_;
    Group group_;
  };
};

// Builders for tools and test code. Every token they make is at the call
// site unless a span is given.
Ident make_ident(std::string_view text, Span span = Span::call_site());
Punct make_punct(char ch, Spacing spacing = Spacing::Alone, Span span = Span::call_site());
Literal make_literal(std::string_view text, Span span = Span::call_site());

// Appends `tail` flat (no wrapping group).
void append(TokenStream& out, const TokenStream& tail);
void append(TokenStream& out, TokenStream&& tail);

}  // namespace velmora::text
