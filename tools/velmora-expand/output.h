// How velmora-expand shows a result: token listings and rustfmt.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "token/token.h"

namespace velmora::tool {

// Where a span points, as the user reads it: "call site" or "LINE:COLUMN".
using Locator = std::function<std::string(Span)>;

// One line per token, indented by group depth: kind, text, spacing (for
// punctuation), where the span points (`open`/`close` after it for a
// group's delimiter) and `input` for a tree of the macro's input handed
// back as it came, e.g.
//   Punct   :  joint  call site
//   Ident   fut  3:14  input
//   Group   ( … )  3:20 close
std::string token_listing(const TokenStream& stream, const Locator& where);

// `text` formatted by `rustfmt` (edition 2021) when it is on PATH and
// accepts it; nothing otherwise. With `as_expression`, `text` is an
// expression, formatted as the body of a function and returned without it.
std::optional<std::string> rustfmt(const std::string& text, bool as_expression);

}  // namespace velmora::tool
