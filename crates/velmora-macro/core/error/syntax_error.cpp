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
    out.push_back(make_punct(':', Spacing::Joint, m.start));
    out.push_back(make_punct(':', Spacing::Alone, m.start));
    out.push_back(make_ident("core", m.start));
    out.push_back(make_punct(':', Spacing::Joint, m.start));
    out.push_back(make_punct(':', Spacing::Alone, m.start));
    out.push_back(make_ident("compile_error", m.start));
    out.push_back(make_punct('!', Spacing::Alone, m.start));
    TokenStream inner;
    inner.push_back(make_literal(string_literal(m.text), m.end));
    out.push_back(Group(Delimiter::Brace, std::move(inner), m.end));
  }
  return out;
}

}  // namespace velmora
