// What every fuzz target checks beyond "no crash": the output invariants of
// an expansion, the well-formedness of the C ABI's output buffer, and that
// one input always gives one output. The core is driven through its C entry
// point only, as the compiler's Rust shim drives it, and its output is read
// back on the text side (text/host.h).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "text/token_tree.h"

namespace velmora::fuzz {

using text::TokenStream;
using text::TokenTree;

// The input trees of one call: element k - 1 is tree k, numbered (span {k},
// origin k) as the buffer numbers it; `text::preorder(text::numbered(…))`.
using InputTrees = std::vector<const TokenTree*>;

// Prints `what` and traps, so libFuzzer keeps the input as a crash.
[[noreturn]] void fail(std::string_view what);
inline void require(bool ok, std::string_view what) {
  if (!ok) fail(what);
}

// Streams the macro takes: 2 for the test attribute, else 1.
size_t stream_count(uint32_t macro_id);

// The output of `macro_id`, read back, is either its success shape or
// exactly a rendered compile error, and prints.
void check_expansion(uint32_t macro_id, const TokenStream& output);

// The output buffer of a successful `velmora_expand` is well formed: header,
// sizes, record kinds and flags, balanced groups, text references inside
// the arena; an input-tree record names one of `input` and carries no span
// of its own (an input tree keeps the span it has); a span names one of
// `input`, a delimiter part only of a group, the call site's resolution
// only at a tree.
void check_output_buffer(std::span<const uint8_t> buffer, const InputTrees& input);

// The whole check of one input buffer for `macro_id` whose trees are `input`
// (a buffer that the core must expand: well formed, with the macro's number
// of streams): the C entry point succeeds, its output buffer is well formed,
// reads back against `input` and passes check_expansion, and a second call
// gives the same bytes.
void run_and_check(uint32_t macro_id, std::span<const uint8_t> buffer, const InputTrees& input);

}  // namespace velmora::fuzz
