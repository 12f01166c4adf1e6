// Token streams from fuzzer bytes: a small op language that reaches every
// token kind, both spacings, every delimiter and any nesting, and that a
// seed writer can produce from real macro inputs.
//
// Each op is one byte `b`, its kind in the low three bits:
//   0  identifier from the dictionary, index: the next byte
//   1  identifier spelled from the next 1..8 bytes (length: next byte % 8 + 1)
//   2  punctuation alone, character: the next byte indexes kPunctChars
//   3  punctuation joint, the same
//   4  literal from the dictionary, index: the next byte
//   5  open a group, delimiter (b >> 3) % 4: ( { [ none
//   6  close the innermost open group (nothing at top level)
//   7  start the next stream, if the macro takes another one
// Groups still open at the end are closed. A missing operand byte counts 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "text/token_tree.h"

namespace velmora::fuzz {

using text::TokenStream;

inline constexpr std::string_view kPunctChars = "=<>!~+-*/%^&|@.,;:#$?'";

std::span<const std::string_view> ident_dictionary();
std::span<const std::string_view> literal_dictionary();

// Deepest nesting the builder makes: past the core's bound, so the bound's
// error paths run, but shallow enough that destroying the tree (which
// recurses once per level) stays far from the stack's end.
inline constexpr size_t kBuilderMaxDepth = 4096;

std::vector<TokenStream> build_streams(std::span<const uint8_t> bytes, size_t stream_count);

// The op bytes that rebuild `streams` (for seeds): exact for dictionary
// words, punctuation and groups; other identifiers are spelled, other
// literals replaced by a dictionary literal of the same kind.
std::vector<uint8_t> ops_for(const std::vector<TokenStream>& streams);

}  // namespace velmora::fuzz
