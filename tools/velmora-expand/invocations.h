// Whole-file mode: every invocation of the six macros in a token stream,
// replaced by its expansion.
//
// Recognised, at any depth:
//  - a function-like invocation whose path ends in a macro name:
//    `join!(…)`, `velmora::select! { … }`, `::velmora::try_join![…]`,
//    `velmora::__private::stream_select_internal!(…)`;
//  - the attribute `#[velmora_test::test]` or `#[test_internal]` (also with
//    a path, and with arguments), together with the item after it: up to the
//    body of the `fn`, or for another item up to its first `;` or brace
//    group.
// A function-like invocation's expansion is placed in a block that binds
// `__velmora_crate` to `::velmora::__private`, as the `velmora` wrappers do,
// so that the printed file compiles against the `velmora` crate as it
// stands; the attribute's expansion names `::velmora_test` itself.
// Each invocation is expanded through the core's C entry point, its input
// trees handed back with the file's spans. Invocations inside an
// invocation's input are expanded first. The bodies
// of `macro_rules!` definitions are copied unchanged, since their `$`
// fragments are no macro input yet.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "expand.h"
#include "text/token_tree.h"

namespace velmora::tool {

struct FileExpansion {
  TokenStream tokens;
  // Invocations expanded, the rejected ones included.
  size_t invocations = 0;
  // The errors of the rejected invocations, whose compile errors stand in
  // `tokens` in their place.
  std::vector<ExpansionError> errors;
  // A fault of the core in one of the invocations: the expansion stops
  // there, and `tokens` is not the file's.
  std::string fault;
};

FileExpansion expand_invocations(const TokenStream& file);

}  // namespace velmora::tool
