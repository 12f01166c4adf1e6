// Spans and the small enumerations that every token carries.
//
// A span is a reference to an input tree (its pre-order index in the
// macro's input, from 1) or the call site (tree 0). The compiler's real
// spans stay on the Rust side of the C ABI, which resolves these references.
#pragma once

#include <cstdint>

#include "token/inline.h"

namespace velmora {

// Which part of an input tree a span denotes. Only groups have distinct
// parts: the opening and the closing delimiter.
enum class SpanPart : uint8_t { Whole = 0, Open = 1, Close = 2 };

// How a span at an input tree resolves names: as that tree does, or as the
// call site does. The second is a template token placed at a user's token:
// it means what the template means, and rustc reports errors about it at
// the user's token.
enum class SpanResolution : uint8_t { Tree = 0, CallSite = 1 };

struct Span {
  uint32_t tree = 0;
  SpanPart part = SpanPart::Whole;
  SpanResolution resolution = SpanResolution::Tree;

  VM_INLINE static constexpr Span call_site() { return {}; }
  // The call site's name resolution at the location of `at` (the call site
  // itself when `at` is).
  VM_INLINE static constexpr Span located_at(Span at) {
    return at.is_call_site() ? call_site() : Span{at.tree, at.part, SpanResolution::CallSite};
  }
  VM_INLINE constexpr bool is_call_site() const { return tree == 0; }
  VM_INLINE constexpr bool is_located() const { return resolution == SpanResolution::CallSite; }
  friend constexpr bool operator==(Span, Span) = default;
};

enum class Spacing : uint8_t { Alone = 0, Joint = 1 };
enum class Delimiter : uint8_t { Parenthesis = 0, Brace = 1, Bracket = 2, None = 3 };

}  // namespace velmora
