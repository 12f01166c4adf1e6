// The token model shared by every part of the core: the same four kinds of
// token tree the compiler hands to a procedural macro (identifier,
// punctuation, literal, delimited group), as plain values.
//
// A token that came from the macro's input remembers where it came from
// (`origin`, its pre-order index in the input, counting from 1). When it
// reaches the output unchanged, the boundary hands the compiler's own tree
// back instead of rebuilding it, so input tokens keep their spans exactly.
// A token built by the core has origin 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora {

// Which part of an input tree a span denotes. Only groups have distinct
// parts: the opening and the closing delimiter.
enum class SpanPart : uint8_t { Whole = 0, Open = 1, Close = 2 };

// A span is a reference to an input tree (pre-order index from 1), or the
// call site (tree 0). The compiler's real spans stay on the Rust side.
struct Span {
  uint32_t tree = 0;
  SpanPart part = SpanPart::Whole;

  static constexpr Span call_site() { return {}; }
  constexpr bool is_call_site() const { return tree == 0; }
  friend constexpr bool operator==(Span, Span) = default;
};

enum class Spacing : uint8_t { Alone = 0, Joint = 1 };
enum class Delimiter : uint8_t { Parenthesis = 0, Brace = 1, Bracket = 2, None = 3 };

struct TokenTree;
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

// The inner stream is shared and immutable, so copying a group (which the
// expanders do for every re-emitted operand) costs one reference count.
struct Group {
  Delimiter delimiter = Delimiter::Parenthesis;
  std::shared_ptr<const TokenStream> stream;
  Span span;
  uint32_t origin = 0;

  Group() = default;
  Group(Delimiter d, TokenStream inner, Span s = Span::call_site());

  const TokenStream& tokens() const;
  // The spans of the delimiters: for a group from the input, its open and
  // close parts; for a built group, its own span.
  Span span_open() const;
  Span span_close() const;
  friend bool operator==(const Group& a, const Group& b);
};

enum class TokenKind : uint8_t { Ident = 0, Punct = 1, Literal = 2, Group = 3 };

struct TokenTree {
  std::variant<Ident, Punct, Literal, Group> value;

  TokenTree(Ident v) : value(std::move(v)) {}
  TokenTree(Punct v) : value(std::move(v)) {}
  TokenTree(Literal v) : value(std::move(v)) {}
  TokenTree(Group v) : value(std::move(v)) {}

  TokenKind kind() const { return static_cast<TokenKind>(value.index()); }
  const Ident* ident() const { return std::get_if<Ident>(&value); }
  const Punct* punct() const { return std::get_if<Punct>(&value); }
  const Literal* literal() const { return std::get_if<Literal>(&value); }
  const Group* group() const { return std::get_if<Group>(&value); }

  Span span() const;
  uint32_t origin() const;
  // Sets the span and forgets the origin: the tree now counts as built.
  void set_span(Span s);

  bool is_ident(std::string_view text) const;
  bool is_punct(char c) const;
  friend bool operator==(const TokenTree&, const TokenTree&) = default;
};

// Builders for template and test code. Every token they make is at the call
// site unless a span is given.
Ident make_ident(std::string_view text, Span span = Span::call_site());
Punct make_punct(char ch, Spacing spacing = Spacing::Alone, Span span = Span::call_site());
Literal make_literal(std::string_view text, Span span = Span::call_site());

// Appends `tail` flat (no wrapping group).
void append(TokenStream& out, const TokenStream& tail);
void append(TokenStream& out, TokenStream&& tail);

}  // namespace velmora
