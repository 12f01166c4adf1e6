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

#include "text/token_tree.h"

namespace velmora::text {

enum class PrintStyle : uint8_t {
  // One line.
  Compact,
  // Readable output for whole expansions: a new, indented line inside every
  // non-empty brace group, after each `;` and `,` directly in one (but not
  // a `,` between generic arguments, as far as `<` and `>` tell), and
  // before a statement that follows a block.
  Lines,
};

std::string print(const TokenStream& stream, PrintStyle style = PrintStyle::Compact);

}  // namespace velmora::text
