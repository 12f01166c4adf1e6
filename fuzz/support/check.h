// What every fuzz target checks beyond "no crash": the output invariants of
// an expansion, the well-formedness of the C ABI's output buffer, and that
// one input always gives one output.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "token/token.h"

namespace velmora::fuzz {

// Prints `what` and traps, so libFuzzer keeps the input as a crash.
[[noreturn]] void fail(std::string_view what);
inline void require(bool ok, std::string_view what) {
  if (!ok) fail(what);
}

// Streams the macro takes: 2 for the test attribute, else 1.
size_t stream_count(uint32_t macro_id);

// The expander of `macro_id` on decoded streams, as the C entry point runs it
// (a stream_select parse error rendered).
TokenStream expand(uint32_t macro_id, const std::vector<TokenStream>& streams);

// The trees of `streams` by input index (pre-order from 1): element k - 1
// is tree k.
std::vector<const TokenTree*> index_trees(const std::vector<TokenStream>& streams);

// The output of `macro_id` for `input` (indexed by index_trees) is either
// its success shape or exactly a rendered compile error; every token with an
// origin is input tree `origin` unchanged at its own span; every span names
// an input tree that exists, a delimiter part only of a group.
void check_expansion(uint32_t macro_id, std::span<const TokenTree* const> input,
                     const TokenStream& output);

// The output buffer of a successful `velmora_expand` is well formed: header,
// sizes, record kinds and flags, balanced groups, text references inside
// the arena, references to input trees 1..input_trees only.
void check_output_buffer(std::span<const uint8_t> buffer, size_t input_trees);

// The whole check of one input buffer for `macro_id`: decode, expand, check
// the expansion, then the C entry point twice, whose answers must both be
// the encoding of that expansion. `must_decode`: the buffer was written by
// our own writer, so a codec fault is itself a failure.
void run_and_check(uint32_t macro_id, std::span<const uint8_t> buffer, bool must_decode);

}  // namespace velmora::fuzz
