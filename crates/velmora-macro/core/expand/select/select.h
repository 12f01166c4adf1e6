// The select family: `select!` and `select_biased!`.
//
// Both wait for the first of several futures to finish and run the handler
// of its case; `select!` polls in a fresh random order on every pass,
// `select_biased!` always in case order.
#pragma once

#include "quote/stream_builder.h"
#include "syntax/syntax.h"
#include "token/token.h"

namespace velmora {

struct FutureHandler {
  Pattern pattern;
  Expression handler;
};

// The parsed cases of one select. Element i of `future_exprs` and of
// `future_handlers` belong to the i-th future case in source order; where
// the `complete` and `default` cases stood is not kept.
struct Select {
  bool has_complete = false;
  Expression complete_handler;
  bool has_default = false;
  Expression default_handler;
  List<Expression> future_exprs;
  List<FutureHandler> future_handlers;
};

// Cases up to the end of `in`: `pattern = future => handler`,
// `complete => handler`, `default => handler`, each but a block handler or
// the last followed by `,`. A second `complete` or `default` case is an
// error at its keyword.
Result<Select> parse_select(ParseInput& in);

// The expansion, or the rendered parse error as the whole output.
void select(TokenStream input, StreamBuilder& out);
void select_biased(TokenStream input, StreamBuilder& out);
void select_inner(TokenStream input, bool shuffle_pollers, StreamBuilder& out);

}  // namespace velmora
