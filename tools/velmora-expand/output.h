// How velmora-expand shows a result as text: through rustfmt. (Its token
// listing, which the expansion goldens keep too, is text/listing.h.)
#pragma once

#include <optional>
#include <string>

namespace velmora::tool {

// `text` formatted by `rustfmt` (edition 2021) when it is on PATH and
// accepts it; nothing otherwise. With `as_expression`, `text` is an
// expression, formatted as the body of a function and returned without it.
std::optional<std::string> rustfmt(const std::string& text, bool as_expression);

}  // namespace velmora::tool
