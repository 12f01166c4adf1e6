// The join family: `join!` and `try_join!`.
#pragma once

#include "quote/stream_builder.h"
#include "syntax/syntax.h"
#include "token/token.h"

namespace velmora {

// The parsed input of `join!` and `try_join!`: the operand expressions.
struct Join {
  List<Expression> operands;
};

Result<Join> parse_join(ParseInput& in);

// Every piece of the expansion about one operand is placed at it (see
// `StreamBuilder::place_at`), so that rustc reports a type error about the
// operand there.
struct FutureBindings {
  List<Piece> statements;  // the two `let` statements of each operand
  List<Ident> idents;      // `_fut0`, `_fut1`, …
  List<Span> locations;    // each operand's place in the input
};

FutureBindings bind_futures(Arena& arena, const List<Expression>& operands, Span span);

// The expansion, or the rendered parse error as the whole output.
void join(TokenStream input, StreamBuilder& out);
void try_join(TokenStream input, StreamBuilder& out);

}  // namespace velmora
