/*
 * Recognises the identifier `complete` and keeps its span; a failed parse consumes nothing.
 */
#include "expand/select/keyword.h"

namespace velmora::kw {

bool complete::peek(const ParseInput& in) { return in.peek_ident("complete"); }

Result<complete> complete::parse(ParseInput& in) {
  if (!peek(in)) return in.error("expected `complete`");
  return complete{in.advance().span()};
}

}  // namespace velmora::kw
