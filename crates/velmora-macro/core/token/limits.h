// Bounds that keep every recursive walk of the core within a small, fixed
// amount of stack. The core runs on the compiler's own thread, so a deep
// input must end in a clean compile error, never in a stack overflow.
#pragma once

#include <cstddef>

namespace velmora {

// Deepest nesting of delimited groups that the core accepts. rustc's own
// parser gives up well before this, so no real input reaches it.
inline constexpr size_t kMaxGroupDepth = 2048;

// Deepest recursion of the syntax parser (expressions, types, patterns),
// counted per grammar rule entered that may recurse.
inline constexpr size_t kMaxParseDepth = 2048;

}  // namespace velmora
