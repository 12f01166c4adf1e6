// The select family: `select!` and `select_biased!`.
//
// Both wait for the first of several futures to finish and run the handler
// of its case; `select!` polls in a fresh random order on every pass,
// `select_biased!` always in case order.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "syntax/syntax.h"
#include "token/token.h"

namespace velmora {

// The parsed cases of one select. Element i of `future_exprs` and of
// `future_handlers` belong to the i-th future case in source order; where
// the `complete` and `default` cases stood is not kept.
struct Select {
  std::optional<Expression> complete_handler;
  std::optional<Expression> default_handler;
  std::vector<Expression> future_exprs;
  std::vector<std::pair<Pattern, Expression>> future_handlers;
};

// Cases up to the end of `in`: `pattern = future => handler`,
// `complete => handler`, `default => handler`, each but a block handler or
// the last followed by `,`. A second `complete` or `default` case is an
// error at its keyword.
Result<Select> parse_select(ParseInput& in);

// The expansion, or the rendered parse error as the whole output.
TokenStream select(const TokenStream& input);
TokenStream select_biased(const TokenStream& input);
TokenStream select_inner(const TokenStream& input, bool shuffle_pollers);

}  // namespace velmora
