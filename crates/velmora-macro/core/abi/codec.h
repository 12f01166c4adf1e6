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
//                     5 input tree, 6 text group (both output only)
//     u8  flag        ident: 1 raw (text without `r#`); punct: 1 joint;
//                     group open: delimiter 0 ( ) 1 { } 2 [ ] 3 none
//     u8  span_part   output only: 0 whole, 1 open delimiter, 2 close delimiter
//     u8  resolution  output only, with span_tree k: how the span resolves
//                     names (VelmoraSpanResolution of velmora_core.h): 0 as
//                     tree k, 1 as the call site, located at tree k
//     u32 span_tree   output only: 0 call site, k: the span of input tree k
//     u32 a           ident/literal/text group: text offset; punct: the
//                     character (ASCII); input tree: its index k; group
//                     open: the number of trees directly inside (the output
//                     gives it, an input may leave it 0)
//     u32 b           ident/literal/text group: text length
//   u8 text[text_len] UTF-8; in the output each distinct identifier is
//                     written once, and every record of it points there
//
// Input trees are numbered in pre-order over the whole buffer, from 1: every
// record but a group close is one tree. The Rust side keeps the compiler's
// tree for every index, so an output record of kind 5 hands the original
// tree back (with its spans, and for a group its whole contents), and a span
// reference resolves to that tree's span (or, with resolution 1, to the call
// site's span located at it).
//
// A text group is one delimited group of the output, all of whose tokens
// the core built at the call site, given as Rust source text: lexed, the
// text is that group, each punctuation character joint exactly when its
// record would be. The core writes a large group so, since the compiler
// lexes a text in one call where it takes trees one by one.
//
// Decoding makes one array of token trees for the whole buffer (token/
// token.h), whose texts point into the buffer itself: nothing is copied.
#pragma once

#include <cstddef>
#include <cstdint>

#include "error/syntax_error.h"
#include "quote/stream_builder.h"
#include "token/arena.h"
#include "token/token.h"

namespace velmora {

// The streams of an input buffer: one, or the attribute's two. A buffer may
// hold more (a fault that the entry point reports); only two are kept.
struct DecodedInput {
  TokenStream streams[2];
  uint32_t stream_count = 0;
};

// A decoded buffer, or why it is not one. A buffer that cannot have come
// from the Rust side is a fault (`fault` non-null, a literal); nesting
// deeper than kMaxGroupDepth is a SyntaxError at the group where the bound
// was hit (`nested_too_deeply`), never a deep structure.
struct Decoded {
  DecodedInput input;
  const char* fault = nullptr;
  uint32_t fault_record = UINT32_MAX;  // the record at fault, when one is
  bool nested_too_deeply = false;
  SyntaxError error;
};

// `buffer` decoded; the trees live in `arena` and their texts in `buffer`,
// which must outlive them.
Decoded decode(const uint8_t* buffer, size_t size, Arena& arena);

// The output as a buffer allocated with malloc, which the caller owns (the
// C ABI's VelmoraBuffer); null when memory runs out.
uint8_t* encode(const StreamBuilder& out, size_t* size);

}  // namespace velmora
