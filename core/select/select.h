// The select family: `select!` and `select_biased!`.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "host/token.h"
#include "syntax/syntax.h"

namespace velmora {

// The parsed cases. Entry i of `future_exprs` and of `future_handlers` belong to the same case,
// since `parse_select` pushes to both together; an empty optional means that case was not written.
struct Select {
  std::optional<Expression> complete_handler;
  std::optional<Expression> default_handler;
  std::vector<Expression> future_exprs;
  std::vector<std::pair<Pattern, Expression>> future_handlers;
};

Result<Select> parse_select(ParseInput& in);

TokenStream select(const TokenStream& input);
TokenStream select_biased(const TokenStream& input);
TokenStream select_inner(const TokenStream& input, bool shuffle_pollers);

}  // namespace velmora
