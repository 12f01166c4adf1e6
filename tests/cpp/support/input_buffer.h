// Token streams written as the Rust side writes them for the core: the input
// buffer format of host/codec.h (records in pre-order, group closes, one
// text arena), so tests and fuzz targets can drive `velmora_expand` exactly
// as the compiler does. Builds nothing with gtest, so fuzz targets link it.
#pragma once

#include <cstdint>
#include <vector>

#include "token/token.h"

namespace velmora {

// The first word of every buffer, either way ("VMTB").
inline constexpr uint32_t kBufferMagic = 0x42544d56;

// One buffer holding `streams` in order (one for the function-like macros,
// the arguments and then the item for the attribute). An identifier written
// `r#name` is recorded raw, without its prefix, as the Rust side does.
// Spans and origins of the given tokens are ignored: decoding numbers every
// tree afresh. The walk is iterative.
std::vector<uint8_t> input_buffer(const std::vector<TokenStream>& streams);

}  // namespace velmora
