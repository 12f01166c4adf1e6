// Source text of literals that the core writes itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// A Rust string literal, quotes included, whose value is `value`.
std::string string_literal(std::string_view value);

// An unsuffixed integer literal: `n` in decimal.
std::string integer_literal(uint64_t n);

}  // namespace velmora
