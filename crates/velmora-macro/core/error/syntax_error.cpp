#include "error/syntax_error.h"

#include <stdexcept>

#include "token/literal_text.h"

namespace velmora {

void internal_fault(const std::string& what) { throw std::logic_error(what); }

void result_misread() { internal_fault("a result was read as what it does not hold"); }

TokenStream render(const SyntaxError& error) {
  TokenStream out;
  out.reserve(8 * error.messages.size());
  for (const ErrorMessage& m : error.messages) {
    // Placed at the error, but resolved at the call site: with the user's
    // own span, `::core` would resolve from the crate root in edition 2015.
    const Span start = Span::located_at(m.start);
    const Span end = Span::located_at(m.end);
    out.push_back(make_punct(':', Spacing::Joint, start));
    out.push_back(make_punct(':', Spacing::Alone, start));
    out.push_back(make_ident("core", start));
    out.push_back(make_punct(':', Spacing::Joint, start));
    out.push_back(make_punct(':', Spacing::Alone, start));
    out.push_back(make_ident("compile_error", start));
    out.push_back(make_punct('!', Spacing::Alone, start));
    TokenStream inner;
    inner.push_back(make_literal(string_literal(m.text), end));
    out.push_back(Group(Delimiter::Brace, std::move(inner), end));
  }
  return out;
}

}  // namespace velmora
