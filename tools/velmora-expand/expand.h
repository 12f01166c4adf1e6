// The six macros by name, run on token streams, and the errors that an
// expansion made only of `compile_error!` invocations carries.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "token/token.h"

namespace velmora::tool {

enum class MacroKind { Join, TryJoin, Select, SelectBiased, StreamSelect, Test };

// `join`, `try_join`, `select`, `select_biased`, `stream_select`, `test`,
// or the entry point's name (`join_internal`, …, `test_internal`).
std::optional<MacroKind> macro_named(std::string_view name);

// The expansion of one invocation; `arguments` is used by `test` only.
TokenStream expand_macro(MacroKind kind, const TokenStream& arguments, const TokenStream& input);

struct ExpansionError {
  std::string message;
  Span span;
};

// The messages of an output made only of compile errors, in either form the
// expanders write (`::core::compile_error!{"…"}` for a rejected input,
// `compile_error!("…")` for a stream select of fewer than two operands);
// nothing for any other output.
std::optional<std::vector<ExpansionError>> compile_errors(const TokenStream& output);

}  // namespace velmora::tool
