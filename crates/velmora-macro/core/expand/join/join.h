// The join family: `join!` and `try_join!`.
#pragma once

#include <vector>

#include "syntax/syntax.h"
#include "token/token.h"

namespace velmora {

// The parsed input of `join!` and `try_join!`: the operand expressions.
struct Join {
  std::vector<Expression> operands;
};

Result<Join> parse_join(ParseInput& in);

// Every piece of the expansion about one operand is placed at it (see
// `place_at`), so that rustc reports a type error about the operand there.
struct FutureBindings {
  std::vector<TokenStream> statements;  // the two `let` statements of each operand
  std::vector<Ident> idents;            // `_fut0`, `_fut1`, …
  std::vector<Span> locations;          // each operand's place in the input
};

FutureBindings bind_futures(std::vector<Expression> operands, Span span);

TokenStream join(const TokenStream& input);
TokenStream try_join(const TokenStream& input);

}  // namespace velmora
