// Token streams as a reviewer reads them: one line per token, with its kind,
// text, spacing and where its span points. `velmora-expand --tokens` prints
// this listing, and the expansion goldens (tests/golden) keep it.
#pragma once

#include <functional>
#include <string>

#include "text/token_tree.h"

namespace velmora::text {

// Where a span points, as the user reads it: "call site" or "LINE:COLUMN".
using Locator = std::function<std::string(Span)>;

// One line per token, indented by group depth: kind, text, spacing (for
// punctuation), where the span points (`open`/`close` after it for a
// group's delimiter) and `input` for a tree of the macro's input handed
// back as it came, or `placed` for a token the macro wrote at a user's
// token with the call site's resolution, e.g.
//   Punct   :  joint  call site
//   Ident   fut  3:14  input
//   Group   ( … )  3:20 close
std::string token_listing(const TokenStream& stream, const Locator& where);

}  // namespace velmora::text
