// The compiler's side of the C ABI, emulated on text-side token trees, so
// that the velmora-expand tool, the C++ tests and the fuzz targets drive the
// core exactly as the Rust shim does. `input_buffer` writes streams in the
// buffer format of abi/codec.h (records in pre-order, group closes, one text
// arena; a raw identifier without its `r#`); input trees are numbered in
// pre-order over all the buffer's streams, from 1. `read_output` reads an
// output buffer back as the compiler would see the expansion: an input-tree
// record k is the caller's own tree k, handed back as it came (its spans,
// its origin and, for a group, its contents), and a span reference to tree
// k is that tree's span: its opening or closing delimiter when the tree is a
// group (the whole tree otherwise), and with the call site's resolution
// located at it. `expand_through_abi` does the whole call. Nothing here
// needs gtest, so the tool and the fuzz targets link it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "abi/velmora_core.h"
#include "text/token_tree.h"

namespace velmora::text {

// The first two words of every buffer, either way: "VMTB", and the format's
// version.
inline constexpr uint32_t kBufferMagic = VELMORA_BUFFER_MAGIC;
inline constexpr uint32_t kBufferVersion = VELMORA_BUFFER_VERSION;

// The macros by the names `velmora-expand` and the golden folders use.
struct MacroName {
  const char* name;
  VelmoraMacro id;
};
inline constexpr MacroName kMacroNames[] = {
    {"join", VELMORA_JOIN},
    {"try_join", VELMORA_TRY_JOIN},
    {"select", VELMORA_SELECT},
    {"select_biased", VELMORA_SELECT_BIASED},
    {"stream_select", VELMORA_STREAM_SELECT},
    {"test", VELMORA_TEST},
};

// One buffer holding `streams` in order: one for the function-like macros,
// the arguments and then the item for the attribute. The spans and origins
// of the given trees are not written (the core numbers every tree afresh).
// The walk is iterative: any depth is written.
std::vector<uint8_t> input_buffer(const std::vector<TokenStream>& streams);

// Every tree of `streams`, at any depth, in pre-order (a group before its
// contents): element k - 1 is input tree k of their buffer. The pointers
// point into `streams`, which must outlive them (not a temporary list).
std::vector<const TokenTree*> preorder(const std::vector<TokenStream>& streams);
// The same for one stream.
std::vector<const TokenTree*> preorder(const TokenStream& stream);

// `streams` with every tree's span and origin set to its input index (span
// {k}, origin k), as the core numbers a decoded buffer: read back against
// these, each tree of the input shows where in the input it stood.
std::vector<TokenStream> numbered(const std::vector<TokenStream>& streams);

// `stream` with every tree's span (when not the call site) and origin (when
// not 0) moved on by `offset`: the item of an attribute, lexed on its own,
// numbered after the `offset` trees of the arguments.
TokenStream renumbered(const TokenStream& stream, uint32_t offset);

// An expansion read back, or why there is none (`failure` non-empty: the
// core reports a fault, with its message, or the output buffer is
// malformed).
struct HostOutput {
  TokenStream tokens;
  std::string failure;
};

// The output buffer `data`, `size` bytes, of a call whose input trees are
// `trees` (element k - 1 is tree k, as `preorder` gives them).
HostOutput read_output(const uint8_t* data, size_t size,
                       const std::vector<const TokenTree*>& trees);

// One call of `velmora_expand` (`macro_id` a VelmoraMacro) on the buffer of
// `streams`, and its output read back against `streams`' own trees.
HostOutput expand_through_abi(uint32_t macro_id, const std::vector<TokenStream>& streams);

// One invocation from Rust text, as the expansion goldens and
// `velmora-expand MACRO` make it: `input` (and, for VELMORA_TEST only,
// `arguments`) lexed in input mode, the arguments' trees numbered 1..n and
// the item's after them, expanded through the C entry point.
struct AbiExpansion {
  // Why there is no expansion (the input does not lex, the core reports a
  // fault, the output buffer is malformed); empty when there is one.
  std::string failure;
  // The expansion as Rust text, one statement or item per line.
  std::string text;
  // One line per token, as `velmora-expand --tokens` lists them
  // (text/listing.h), input places as "line:column".
  std::string tokens;
};
AbiExpansion expand_through_abi(uint32_t macro_id, std::string_view arguments,
                                std::string_view input);

}  // namespace velmora::text
