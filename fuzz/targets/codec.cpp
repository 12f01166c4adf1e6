// Arbitrary bytes at the boundary: the first byte picks the macro id (any
// value, unknown ids included), the rest is the input buffer. Every buffer
// must be rejected cleanly or decoded to trees numbered in pre-order, with
// the records' own texts, punctuation and delimiters; the C entry point
// expands exactly the buffers that decode (or nest past the bound) with the
// macro's number of streams, and each of those gets the whole expansion
// check.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "abi/codec.h"
#include "abi/velmora_core.h"
#include "support/check.h"
#include "text/token_tree.h"
#include "token/arena.h"

namespace {

using namespace velmora;

uint32_t u32_at(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

// The buffer's trees as the compiler would hold them, read straight from
// its records, up to the first record that cannot be read: tree k (span
// {k}, origin k) at index k - 1. A group is kept without its contents,
// which are trees of their own here: the expansion check needs each tree's
// kind, text and span, not its nesting, and a buffer may nest far deeper
// than any tree should.
std::vector<text::TokenTree> record_trees(std::span<const uint8_t> b) {
  std::vector<text::TokenTree> trees;
  if (b.size() < 20) return trees;
  const uint64_t streams = u32_at(b, 8), records = u32_at(b, 12), text_len = u32_at(b, 16);
  const uint64_t first = 20 + 4 * streams;
  const uint64_t arena = first + 16 * records;
  if (arena > b.size() || text_len > b.size() - arena) return trees;
  const auto text = [&](uint32_t a, uint32_t n, std::string& out) {
    if (uint64_t{a} + n > text_len) return false;
    out.assign(reinterpret_cast<const char*>(b.data() + arena + a), n);
    return true;
  };
  for (uint64_t r = 0; r < records; ++r) {
    const size_t at = static_cast<size_t>(first + 16 * r);
    const uint8_t kind = b[at], flag = b[at + 1];
    const uint32_t a = u32_at(b, at + 8), n = u32_at(b, at + 12);
    const uint32_t k = static_cast<uint32_t>(trees.size() + 1);
    std::string s;
    switch (kind) {
      case 0:
        if (!text(a, n, s)) return trees;
        trees.push_back(text::Ident{(flag == 1 ? "r#" : "") + s, Span{k}, k});
        break;
      case 1:
        trees.push_back(text::Punct{static_cast<char>(a),
                                    flag == 1 ? Spacing::Joint : Spacing::Alone, Span{k}, k});
        break;
      case 2:
        if (!text(a, n, s)) return trees;
        trees.push_back(text::Literal{s, Span{k}, k});
        break;
      case 3: {
        text::Group g(static_cast<Delimiter>(flag & 3), {}, Span{k});
        g.origin = k;
        trees.push_back(g);
        break;
      }
      case 4: break;
      default: return trees;
    }
  }
  return trees;
}

// How many trees the records of the first `streams` streams of a buffer
// that decoded hold: its records but the group closes.
uint32_t trees_in_first_streams(std::span<const uint8_t> b, uint32_t streams) {
  uint64_t records = 0;
  for (uint32_t s = 0; s < streams; ++s) records += u32_at(b, 20 + 4 * s);
  const size_t first = 20 + 4 * size_t{u32_at(b, 8)};
  uint32_t trees = 0;
  for (uint64_t r = 0; r < records; ++r) trees += b[first + 16 * r] != 4;
  return trees;
}

// The decoded streams number their trees 1, 2, … in pre-order over all
// streams, a group's close carrying its group's number and a group's size
// reaching its close; each tree is the record's own (the same text, raw
// flag, character, spacing and delimiter as `records` read them). Only the
// first two streams are kept (a buffer of more is the entry point's
// fault), so those are the trees checked.
void check_decoded(const DecodedInput& input, std::span<const uint8_t> buffer,
                   const std::vector<text::TokenTree>& records) {
  const uint32_t kept = input.stream_count < 2 ? input.stream_count : 2;
  uint32_t k = 0;
  for (uint32_t s = 0; s < kept; ++s) {
    const TokenStream stream = input.streams[s];
    for (const TokenTree* t = stream.begin; t != stream.end; ++t) {
      if (t->kind == TokenKind::Close) continue;
      ++k;
      fuzz::require(t->tree == k, "decoded trees are not numbered in pre-order");
      fuzz::require(k <= records.size(), "the decoder made more trees than the buffer has");
      const text::TokenTree& want = records[k - 1];
      switch (t->kind) {
        case TokenKind::Ident: {
          const std::string name =
              (t->is_raw() ? "r#" : "") + std::string(t->text.data, t->text.size);
          fuzz::require(want.ident() && want.ident()->text == name, "a decoded identifier differs");
          fuzz::require(t->size == 1, "a decoded token spans more than its record");
          break;
        }
        case TokenKind::Punct:
          fuzz::require(
              want.punct() && want.punct()->ch == t->ch && want.punct()->spacing == t->spacing(),
              "a decoded punctuation differs");
          fuzz::require(t->size == 1, "a decoded token spans more than its record");
          break;
        case TokenKind::Literal:
          fuzz::require(
              want.literal() && want.literal()->text == std::string(t->text.data, t->text.size),
              "a decoded literal differs");
          fuzz::require(t->size == 1, "a decoded token spans more than its record");
          break;
        case TokenKind::Open: {
          fuzz::require(want.group() && want.group()->delimiter == t->delimiter(),
                        "a decoded group differs");
          fuzz::require(t->size >= 2 && t->size <= static_cast<size_t>(stream.end - t),
                        "a decoded group reaches past its stream");
          const TokenTree& close = t[t->size - 1];
          fuzz::require(close.kind == TokenKind::Close && close.tree == t->tree,
                        "a decoded group does not end at its own close");
          break;
        }
        case TokenKind::Close: break;
      }
    }
  }
  fuzz::require(k == trees_in_first_streams(buffer, kept),
                "the decoder made fewer trees than the buffer has");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint32_t macro_id = data[0] % 8;  // 6 and 7 are no macro
  const std::span<const uint8_t> buffer(data + 1, size - 1);

  VelmoraBuffer out{nullptr, 0};
  const int32_t status = velmora_expand(macro_id, buffer.data(), buffer.size(), &out);
  fuzz::require(status == VELMORA_OK || status == VELMORA_FAULT, "unknown status");
  fuzz::require(out.data != nullptr, "no output buffer");
  if (status == VELMORA_FAULT) fuzz::require(out.len > 0, "a fault without a message");
  velmora_buffer_free(out);

  Arena arena;
  const Decoded decoded = decode(buffer.data(), buffer.size(), arena);
  const std::vector<text::TokenTree> records = record_trees(buffer);
  if (!decoded.fault && !decoded.nested_too_deeply) check_decoded(decoded.input, buffer, records);
  if (macro_id > VELMORA_STREAM_SELECT) {
    fuzz::require(status == VELMORA_FAULT, "an unknown macro id was expanded");
    return 0;
  }
  // A buffer nested too deeply becomes a compile error whatever it holds
  // after the group at the bound.
  const bool expandable =
      !decoded.fault &&
      (decoded.nested_too_deeply || decoded.input.stream_count == fuzz::stream_count(macro_id));
  fuzz::require((status == VELMORA_OK) == expandable, status == VELMORA_OK
                                                          ? "a malformed buffer was expanded"
                                                          : "a fault on a well-formed buffer");
  if (!expandable) return 0;
  fuzz::InputTrees input;
  input.reserve(records.size());
  for (const text::TokenTree& t : records) input.push_back(&t);
  fuzz::run_and_check(macro_id, buffer, input);
  return 0;
}
