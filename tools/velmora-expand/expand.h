// The six macros by name, run on token streams through the core's C entry
// point (as the compiler runs them: text/host.h), and the errors that an
// expansion made only of `compile_error!` invocations carries.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "abi/velmora_core.h"
#include "text/host.h"
#include "text/token_tree.h"

namespace velmora::tool {

using text::TokenStream;

// The C header's id of `join`, `try_join`, `select`, `select_biased`,
// `stream_select`, `test`, or of the entry point's name (`join_internal`,
// …, `test_internal`).
std::optional<VelmoraMacro> macro_named(std::string_view name);

// The expansion of one invocation; `arguments` is used by `test` only. The
// output's input trees are the given trees, with their spans and origins;
// `failure` says why there is none (a fault of the core).
text::HostOutput expand_macro(VelmoraMacro id, const TokenStream& arguments,
                              const TokenStream& input);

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
