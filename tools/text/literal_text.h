// Source text of the literals that the text side writes itself: the value
// of a doc comment, as the compiler hands it over in `#[doc = "…"]`.
#pragma once

#include <string>
#include <string_view>

namespace velmora::text {

// A Rust string literal, quotes included, whose value is `value`.
std::string string_literal(std::string_view value);

}  // namespace velmora::text
