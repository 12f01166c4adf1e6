// The keyword `complete` of select input. Rust has no such keyword; inside a
// select the identifier `complete` heads the case that runs once every
// future has terminated. Only the plain identifier counts: `r#complete` and
// `Complete` are ordinary identifiers.
#pragma once

#include "error/syntax_error.h"
#include "syntax/parse_input.h"
#include "token/token.h"

namespace velmora::kw {

struct complete {
  Span span;

  // True when the next token is the identifier `complete`; consumes nothing.
  static bool peek(const ParseInput& in);
  // Consumes the keyword, or fails with "expected `complete`" at the
  // current token.
  static Result<complete> parse(ParseInput& in);
};

}  // namespace velmora::kw
