// Token streams back to Rust text.
//
// The text lexes (in input mode) to the same trees with the same spacing:
// a joint punctuation character is written right before the next one, and
// a space goes wherever two tokens would otherwise fuse (`a b`, `1 .0`,
// `+ =`). Printing, lexing and printing again gives the same text. Groups
// without delimiters are written as their contents, so they do not come
// back. The walk is iterative: any depth prints.
#pragma once

#include <cstdint>
#include <string>

#include "host/token.h"

namespace velmora {

enum class PrintStyle : uint8_t {
  // One line.
  Compact,
  // A new, indented line inside every non-empty brace group and after each
  // `;` and `,` directly in one: readable output for whole expansions.
  Lines,
};

std::string print(const TokenStream& stream, PrintStyle style = PrintStyle::Compact);

}  // namespace velmora
