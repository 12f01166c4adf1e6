// The buffer format in which token streams cross the C ABI, both ways.
//
// All integers are little-endian. A buffer is a header, a record array and a
// text arena:
//
//   u32 magic         0x42544d56 ("VMTB")
//   u32 version       1
//   u32 stream_count  number of top-level streams (1, or 2 for an attribute:
//                     its arguments, then the item)
//   u32 record_count  total records of all streams
//   u32 text_len      bytes in the text arena
//   u32 stream_records[stream_count]  records of each stream, in order
//   record[record_count], 16 bytes each:
//     u8  kind        0 ident, 1 punct, 2 literal, 3 group open, 4 group close,
//                     5 input tree (output only)
//     u8  flag        ident: 1 raw (text without `r#`); punct: 1 joint;
//                     group open: delimiter 0 ( ) 1 { } 2 [ ] 3 none
//     u8  span_part   output only: 0 whole, 1 open delimiter, 2 close delimiter
//     u8  resolution  output only, with span_tree k: how the span resolves
//                     names (VelmoraSpanResolution of velmora_core.h): 0 as
//                     tree k, 1 as the call site, located at tree k
//     u32 span_tree   output only: 0 call site, k: the span of input tree k
//     u32 a           ident/literal: text offset; punct: the character (ASCII);
//                     input tree: its index k
//     u32 b           ident/literal: text length
//   u8 text[text_len] UTF-8
//
// Input trees are numbered in pre-order over the whole buffer, from 1: every
// record but a group close is one tree. The Rust side keeps the compiler's
// tree for every index, so an output record of kind 5 hands the original
// tree back (with its spans, and for a group its whole contents), and a span
// reference resolves to that tree's span (or, with resolution 1, to the call
// site's span located at it).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "error/syntax_error.h"
#include "token/token.h"

namespace velmora {

// A buffer that cannot have come from the Rust side: an internal fault.
struct CodecFault {
  std::string message;
};

// The streams of an input buffer. Every decoded token has `origin` and span
// tree equal to its index (a group's span is its whole span). Nesting deeper
// than kMaxGroupDepth gives a SyntaxError at the group where the bound was
// hit, never a deep tree.
using Decoded = std::variant<std::vector<TokenStream>, SyntaxError, CodecFault>;
Decoded decode(std::span<const uint8_t> buffer);

// One stream as an output buffer. A token with a non-zero origin becomes an
// input-tree record; any other token is written out with its span.
std::vector<uint8_t> encode(const TokenStream& stream);

}  // namespace velmora
