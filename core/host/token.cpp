/*
 * Builds token trees, reads and changes their spans, and joins streams. A group's contents sit
 * behind a shared pointer to const, so copies of a group share one stream. Span and origin are
 * reached by visiting whichever kind the tree holds, and replacing a span also clears the origin.
 */
#include "host/token.h"

namespace velmora {

namespace {
const TokenStream kEmptyStream;
}

Group::Group(Delimiter d, TokenStream inner, Span s)
    : delimiter(d), stream(std::make_shared<const TokenStream>(std::move(inner))), span(s) {}

const TokenStream& Group::tokens() const { return stream ? *stream : kEmptyStream; }

// A call-site span, or one already narrowed to a delimiter, is returned as is; `{5, Whole}`
// becomes `{5, Open}`.
Span Group::span_open() const {
  return span.is_call_site() || span.part != SpanPart::Whole ? span
                                                             : Span{span.tree, SpanPart::Open};
}

Span Group::span_close() const {
  return span.is_call_site() || span.part != SpanPart::Whole ? span
                                                             : Span{span.tree, SpanPart::Close};
}

// Compares contents through `tokens()`, so a null stream equals an allocated empty one.
bool operator==(const Group& a, const Group& b) {
  return a.delimiter == b.delimiter && a.span == b.span && a.origin == b.origin &&
         a.tokens() == b.tokens();
}

Span TokenTree::span() const {
  return std::visit([](const auto& t) { return t.span; }, value);
}

uint32_t TokenTree::origin() const {
  return std::visit([](const auto& t) { return t.origin; }, value);
}

void TokenTree::set_span(Span s) {
  std::visit(
      [s](auto& t) {
        t.span = s;
        // With its origin kept, the boundary would hand back the compiler's own tree and lose the
        // new span.
        t.origin = 0;
      },
      value);
}

bool TokenTree::is_ident(std::string_view text) const {
  const Ident* i = ident();
  return i && i->text == text;
}

bool TokenTree::is_punct(char c) const {
  const Punct* p = punct();
  return p && p->ch == c;
}

Ident make_ident(std::string_view text, Span span) { return Ident{std::string(text), span, 0}; }

Punct make_punct(char ch, Spacing spacing, Span span) { return Punct{ch, spacing, span, 0}; }

Literal make_literal(std::string_view text, Span span) {
  return Literal{std::string(text), span, 0};
}

void append(TokenStream& out, const TokenStream& tail) {
  out.insert(out.end(), tail.begin(), tail.end());
}

void append(TokenStream& out, TokenStream&& tail) {
  // Taking over the whole buffer avoids moving tokens one by one.
  if (out.empty()) {
    out = std::move(tail);
    return;
  }
  out.insert(out.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
}

}  // namespace velmora
