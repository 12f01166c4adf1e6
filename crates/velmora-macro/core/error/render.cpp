#include "error/render.h"

namespace velmora {

void render(const SyntaxError& error, StreamBuilder& out) {
  // Placed at the error, but resolved at the call site: with the user's
  // own span, `::core` would resolve from the crate root in edition 2015.
  const Span start = Span::located_at(error.start);
  const Span end = Span::located_at(error.end);
  out.op("::", start);
  out.ident("core", start);
  out.op("::", start);
  out.ident("compile_error", start);
  out.punct('!', Spacing::Alone, start);
  out.open(Delimiter::Brace, end);
  out.literal(string_literal(out.arena(), error.text), end);
  out.close();
}

}  // namespace velmora
