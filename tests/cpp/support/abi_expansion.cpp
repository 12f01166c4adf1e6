/*
 * Runs one macro call through the C entry point and turns the returned bytes into Rust text and a
 * token listing. The lexed streams are written to one input buffer, which is also decoded here,
 * because output records and spans name input trees by their number in that buffer. The output is
 * checked against its header, rebuilt record by record with those trees, and released whether or
 * not it could be read. A step that fails ends the call with only `failure` set.
 */
#include "support/abi_expansion.h"

#include <utility>
#include <variant>
#include <vector>

#include "abi/codec.h"
#include "abi/velmora_core.h"
#include "support/golden.h"
#include "support/input_buffer.h"
#include "text/lexer.h"
#include "text/printer.h"
#include "velmora-expand/output.h"

namespace velmora {

namespace {

// Little-endian on any host and at any alignment: the highest byte is taken first and shifted up,
// so 01 02 00 00 reads as 513. Four bytes must be readable at `p`.
uint32_t u32_at(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// An empty `failure` is the only sign of success, so each error path has to give a message.
struct Read {
  TokenStream tokens;
  std::string failure;
};

// The output buffer (see abi/codec.h) as the compiler's stream: an
// input-tree record is that tree as it came, and a span part of a tree
// that is no group is the whole tree's span, as on the Rust side.
Read read_output(const uint8_t* data, size_t len, const std::vector<const TokenTree*>& trees) {
  constexpr size_t kHeader = 24;
  constexpr size_t kRecord = 16;
  // The length is tested first, which keeps the header reads after it in bounds.
  if (len < kHeader || u32_at(data) != kBufferMagic || u32_at(data + 4) != 1 ||
      u32_at(data + 8) != 1)
    return {{}, "the output buffer has a bad header"};
  const size_t count = u32_at(data + 12);
  const size_t text_len = u32_at(data + 16);
  // The length must match exactly: two records and 5 bytes of text make 24 + 32 + 5 = 61. This is
  // what keeps every record pointer below inside the buffer.
  if (u32_at(data + 20) != count || len != kHeader + kRecord * count + text_len)
    return {{}, "the output buffer does not match its header"};
  const char* text = reinterpret_cast<const char*>(data + kHeader + kRecord * count);

  // Trees are numbered from 1, so 0 and numbers past the end give null, and callers test for it.
  const auto tree = [&](uint32_t k) -> const TokenTree* {
    return k >= 1 && k <= trees.size() ? trees[k - 1] : nullptr;
  };
  struct Open {
    TokenStream tokens;
    Delimiter delimiter;
    Span span;
  };
  // The bottom entry collects the top-level stream and is never popped, so a size of 1 means that
  // no group is open.
  std::vector<Open> open{{{}, Delimiter::None, {}}};
  for (size_t r = 0; r < count; ++r) {
    const uint8_t* p = data + kHeader + kRecord * r;
    const uint8_t kind = p[0], flag = p[1];
    const uint32_t a = u32_at(p + 8), b = u32_at(p + 12);
    // A span field this reader does not know (a new kind of span) fails
    // the case rather than being listed as something it is not.
    if (p[2] > 2 || p[3] > VELMORA_SPAN_CALL_SITE_AT)
      return {{}, "an unknown span form: record " + std::to_string(r)};
    Span span{u32_at(p + 4), static_cast<SpanPart>(p[2]),
              p[3] == VELMORA_SPAN_CALL_SITE_AT ? SpanResolution::CallSite : SpanResolution::Tree};
    if (!span.is_call_site()) {
      const TokenTree* at = tree(span.tree);
      if (!at) return {{}, "a span names no input tree: record " + std::to_string(r)};
      if (!at->group()) span.part = SpanPart::Whole;
    }
    // The sum is made in size_t, so with 64 bits two large 32-bit fields cannot wrap round to a
    // small offset.
    if ((kind == 0 || kind == 2) && size_t{a} + b > text_len)
      return {{}, "text out of bounds: record " + std::to_string(r)};
    // Taken anew for each record, since opening or closing a group changes which level is on top
    // and may move the levels.
    TokenStream& out = open.back().tokens;
    switch (kind) {
      // The record's text leaves out the raw prefix: `type` with the flag set becomes `r#type`.
      case 0: out.push_back(Ident{(flag ? "r#" : "") + std::string(text + a, b), span, 0}); break;
      case 1:
        out.push_back(Punct{static_cast<char>(a), flag ? Spacing::Joint : Spacing::Alone, span, 0});
        break;
      case 2: out.push_back(Literal{std::string(text + a, b), span, 0}); break;
      case 3: open.push_back({{}, static_cast<Delimiter>(flag & 3), span}); break;
      case 4: {
        if (open.size() == 1) return {{}, "a group closes that never opened"};
        // The finished level is moved out before the pop, so that its group can be added to the
        // level that encloses it.
        Open done = std::move(open.back());
        open.pop_back();
        open.back().tokens.push_back(Group(done.delimiter, std::move(done.tokens), done.span));
        break;
      }
      case 5:
        if (!tree(a)) return {{}, "an input-tree record names no tree: " + std::to_string(a)};
        out.push_back(*tree(a));
        break;
      default: return {{}, "unknown record kind " + std::to_string(kind)};
    }
  }
  if (open.size() != 1) return {{}, "a group is never closed"};
  return {std::move(open.front().tokens), {}};
}

std::string at(SourceLocation where) {
  return std::to_string(where.line) + ":" + std::to_string(where.column);
}

}  // namespace

AbiExpansion expand_through_abi(uint32_t macro_id, std::string_view arguments,
                                std::string_view input) {
  const bool attribute = macro_id == VELMORA_TEST;
  // For other macros the arguments are lexed as empty text, so that no tree of the item is taken
  // for an argument's in the locator below.
  Result<LexedSource> args = lex(attribute ? arguments : std::string_view());
  Result<LexedSource> item = lex(input);
  if (!args) return {"the arguments do not lex: " + args.error().message(), {}, {}};
  if (!item) return {"the input does not lex: " + item.error().message(), {}, {}};

  std::vector<TokenStream> streams;
  if (attribute) streams.push_back(args->tokens);
  streams.push_back(item->tokens);
  const std::vector<uint8_t> buffer = input_buffer(streams);
  const Decoded decoded = decode(buffer);
  const auto* numbered = std::get_if<std::vector<TokenStream>>(&decoded);
  if (!numbered) return {"the input buffer does not decode", {}, {}};

  VelmoraBuffer out{nullptr, 0};
  const int32_t status = velmora_expand(macro_id, buffer.data(), buffer.size(), &out);
  Read read;
  if (status == VELMORA_OK) {
    // Tree k of the buffer is at index k - 1: the streams' trees in order.
    std::vector<const TokenTree*> trees;
    // These pointers lead into `decoded`, which has to stay alive until the output has been read.
    for (const TokenStream& s : *numbered) {
      const std::vector<const TokenTree*> in_stream = preorder(s);
      trees.insert(trees.end(), in_stream.begin(), in_stream.end());
    }
    read = read_output(out.data, out.len, trees);
  } else {
    read.failure = "the core reports a fault: ";
    // After a fault the buffer holds the message, if there is one, as plain bytes rather than
    // records.
    if (out.data) read.failure.append(reinterpret_cast<const char*>(out.data), out.len);
  }
  velmora_buffer_free(out);
  if (!read.failure.empty()) return {std::move(read.failure), {}, {}};

  // The arguments are trees 1..n and the item's follow, as in the tool.
  const size_t n = args->locations.size();
  // With 3 argument trees, tree 5 of the buffer is tree 2 of the item, which was lexed on its own
  // and numbers its trees from 1.
  const tool::Locator where = [&](Span span) {
    if (span.is_call_site()) return std::string("call site");
    if (span.tree <= n) return at(args->locate(span)) + " (in --args)";
    return at(item->locate(Span{static_cast<uint32_t>(span.tree - n), span.part}));
  };
  return {{}, print(read.tokens, PrintStyle::Lines), tool::token_listing(read.tokens, where)};
}

}  // namespace velmora
