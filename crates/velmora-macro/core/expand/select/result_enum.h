// The private enum through which a select reports which future case
// finished, with that future's output:
//
//     enum __PrivResult<_0, _1,> { _0(_0), _1(_1), Complete }
//
// One generic parameter and one tuple variant per future case, sharing one
// identifier, and the unit variant `Complete` when the select has a
// `complete` case.
#pragma once

#include <cstddef>

#include "quote/stream_builder.h"

namespace velmora {

// An enum item, as its tokens.
struct EnumItem {
  Piece tokens;
};

struct ResultEnum {
  List<Ident> variants;  // `_0` … `_{n-1}`, in case order
  EnumItem declaration;
};

// The variant identifiers carry `variant_span`; every other token of the
// declaration is at the call site. Total: it cannot fail on any input.
ResultEnum declare_result_enum(Arena& arena, const Ident& name, size_t variant_count, bool complete,
                               Span variant_span);

}  // namespace velmora
