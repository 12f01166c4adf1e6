// The host emulation of text/host.h, which every expansion test, the tool
// and the fuzz targets read the core's answers through: buffers written as
// the Rust side writes them, and outputs read back as the compiler sees
// them (input trees handed back, spans resolved to the input's own spans).
#include "text/host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "abi/codec.h"
#include "abi/velmora_core.h"
#include "quote/stream_builder.h"
#include "support/golden.h"
#include "token/arena.h"
#include "token/token.h"

namespace velmora {
namespace {

std::string str(Text text) { return std::string(text.data, text.size); }

// A builder's output as the core hands it over, in bytes.
std::vector<uint8_t> encoded(const StreamBuilder& out) {
  size_t size = 0;
  uint8_t* bytes = encode(out, &size);
  std::vector<uint8_t> copy(bytes, bytes + size);
  std::free(bytes);
  return copy;
}

TEST(HostInputBuffer, DecodesToTheWrittenTreesNumberedOverEveryStream) {
  const std::vector<text::TokenStream> streams = {lex_input("r#type (a 'b') +="),
                                                  lex_input("1u8 [x]")};
  const std::vector<uint8_t> buffer = text::input_buffer(streams);
  Arena arena;
  const Decoded decoded = decode(buffer.data(), buffer.size(), arena);
  ASSERT_EQ(decoded.fault, nullptr) << decoded.fault;
  ASSERT_FALSE(decoded.nested_too_deeply);
  ASSERT_EQ(decoded.input.stream_count, 2u);

  const std::vector<const text::TokenTree*> want = text::preorder(streams);
  ASSERT_EQ(want.size(), 9u);
  size_t k = 0;
  for (uint32_t s = 0; s < 2; ++s) {
    for (const TokenTree* t = decoded.input.streams[s].begin; t != decoded.input.streams[s].end;
         ++t) {
      if (t->kind == TokenKind::Close) continue;
      ASSERT_LT(k, want.size());
      const text::TokenTree& w = *want[k++];
      SCOPED_TRACE("tree " + std::to_string(k));
      EXPECT_EQ(t->tree, k);
      if (const text::Ident* id = w.ident()) {
        ASSERT_TRUE(t->is_ident());
        EXPECT_EQ((t->is_raw() ? "r#" : "") + str(t->text), id->text);
      } else if (const text::Punct* p = w.punct()) {
        ASSERT_TRUE(t->is_punct(p->ch));
        EXPECT_EQ(t->spacing(), p->spacing);
      } else if (const text::Literal* lit = w.literal()) {
        ASSERT_TRUE(t->is_literal());
        EXPECT_EQ(str(t->text), lit->text);
      } else {
        ASSERT_TRUE(t->is_group(w.group()->delimiter));
      }
    }
  }
  EXPECT_EQ(k, want.size());
}

TEST(HostNumbering, NumberedCountsOverEveryStreamAndRenumberedShiftsInputSpansOnly) {
  const std::vector<text::TokenStream> numbered =
      text::numbered({lex_template("a (b)"), lex_template("c")});
  const std::vector<const text::TokenTree*> trees = text::preorder(numbered);
  ASSERT_EQ(trees.size(), 4u);
  for (uint32_t k = 1; k <= 4; ++k) {
    EXPECT_EQ(trees[k - 1]->span(), (Span{k})) << k;
    EXPECT_EQ(trees[k - 1]->origin(), k) << k;
  }

  // An input tree moves on by the offset, its delimiter part and
  // resolution kept; a built one stays at the call site with origin 0.
  text::TokenStream mixed = lex_input("x (y)");
  mixed[1].set_span(Span{2, SpanPart::Open, SpanResolution::CallSite}, 2);
  mixed.push_back(text::make_ident("built"));
  const text::TokenStream moved = text::renumbered(mixed, 10);
  ASSERT_EQ(moved.size(), 3u);
  EXPECT_EQ(moved[0].span(), (Span{11}));
  EXPECT_EQ(moved[0].origin(), 11u);
  EXPECT_EQ(moved[1].span(), (Span{12, SpanPart::Open, SpanResolution::CallSite}));
  EXPECT_EQ(moved[1].group()->tokens()[0].span(), (Span{13}));
  EXPECT_EQ(moved[1].group()->tokens()[0].origin(), 13u);
  EXPECT_TRUE(moved[2].span().is_call_site());
  EXPECT_EQ(moved[2].origin(), 0u);
}

// The input of the read-back tests: trees whose spans are not their buffer
// numbers (as the compiler's spans are not), and one built tree at the call
// site.
//   1 `a`  2 `( b )`  3 `b`  4 `c`, at spans 11..14; 5 `built` at the call site
text::TokenStream spanned_input() {
  text::TokenStream input = text::renumbered(lex_input("a (b) c"), 10);
  input.push_back(text::make_ident("built"));
  return input;
}

TEST(HostReadOutput, SpansResolveToTheInputTreesOwnSpans) {
  const std::vector<text::TokenStream> streams = {spanned_input()};
  const text::TokenStream& input = streams[0];
  const std::vector<const text::TokenTree*> trees = text::preorder(streams);
  struct Case {
    Span written;
    Span read;
  };
  const Span kCallSite = Span::call_site();
  const Case kCases[] = {
      {kCallSite, kCallSite},
      {Span{1}, Span{11}},
      {Span{2}, Span{12}},
      {Span{2, SpanPart::Open}, Span{12, SpanPart::Open}},
      {Span{2, SpanPart::Close}, Span{12, SpanPart::Close}},
      // A part of a tree that is no group is the whole tree.
      {Span{3, SpanPart::Close}, Span{13}},
      // The call site's resolution, located at the tree.
      {Span{4, SpanPart::Whole, SpanResolution::CallSite},
       Span{14, SpanPart::Whole, SpanResolution::CallSite}},
      {Span{2, SpanPart::Close, SpanResolution::CallSite},
       Span{12, SpanPart::Close, SpanResolution::CallSite}},
      // Located at a tree that is at the call site: the call site.
      {Span{5, SpanPart::Whole, SpanResolution::CallSite}, kCallSite},
      {Span{5}, kCallSite},
  };
  Arena arena;
  StreamBuilder out(arena);
  for (const Case& c : kCases) out.ident("x", c.written);
  const std::vector<uint8_t> bytes = encoded(out);
  const text::HostOutput read = text::read_output(bytes.data(), bytes.size(), trees);
  ASSERT_EQ(read.failure, "");
  ASSERT_EQ(read.tokens.size(), std::size(kCases));
  for (size_t i = 0; i < std::size(kCases); ++i) {
    EXPECT_EQ(read.tokens[i].span(), kCases[i].read) << "case " << i;
    EXPECT_EQ(read.tokens[i].origin(), 0u) << "case " << i;
  }
}

TEST(HostReadOutput, InputTreeRecordsHandBackTheCallersTreesAndBuiltTokensAreWhole) {
  const std::vector<text::TokenStream> streams = {spanned_input()};
  const text::TokenStream& input = streams[0];
  const std::vector<const text::TokenTree*> trees = text::preorder(streams);
  Arena arena;
  StreamBuilder out(arena);
  TokenTree group;  // input tree 2, as the core holds it
  group.kind = TokenKind::Open;
  group.tree = 2;
  out.open(Delimiter::Brace);
  out.tree(group);
  out.punct(':', Spacing::Joint);
  out.literal("\"s\"", Span{4});
  out.ident("r", Span::call_site());
  out.close();
  const std::vector<uint8_t> bytes = encoded(out);
  const text::HostOutput read = text::read_output(bytes.data(), bytes.size(), trees);
  ASSERT_EQ(read.failure, "");
  ASSERT_EQ(read.tokens.size(), 1u);
  const text::Group* block = read.tokens[0].group();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->delimiter, Delimiter::Brace);
  EXPECT_TRUE(block->span.is_call_site());
  ASSERT_EQ(block->tokens().size(), 4u);
  // The caller's own group, contents, span and origin as they were.
  EXPECT_TRUE(block->tokens()[0] == input[1]);
  EXPECT_EQ(shape(block->tokens()), "(b) :~ \"s\" r");
  EXPECT_EQ(block->tokens()[2].span(), (Span{14}));
}

TEST(HostReadOutput, AMalformedOutputIsAFailureThatSaysWhy) {
  const std::vector<text::TokenStream> streams = {spanned_input()};
  const text::TokenStream& input = streams[0];
  const std::vector<const text::TokenTree*> trees = text::preorder(streams);
  Arena arena;
  StreamBuilder out(arena);
  out.ident("a");
  out.open(Delimiter::Parenthesis);
  out.close();
  const std::vector<uint8_t> good = encoded(out);
  ASSERT_EQ(text::read_output(good.data(), good.size(), trees).failure, "");

  // Record r starts at byte 24 + 16 r: kind, flag, span part, resolution,
  // span tree, a, b.
  struct Case {
    size_t byte;
    uint8_t value;
    const char* failure;
  };
  const Case kCases[] = {
      {0, 0x00, "the output buffer has a bad header"},
      {4, 2, "the output buffer has a bad header"},
      {20, 2, "the output buffer does not match its header"},
      {24 + 2, 3, "an unknown span form: record 0"},
      {24 + 3, 2, "an unknown span form: record 0"},
      {24 + 4, 6, "a span names no input tree: record 0"},
      {24 + 8, 200, "text out of bounds: record 0"},
      {24 + 16, 4, "a group closes that never opened"},
      {24 + 32, 3, "a group is never closed"},
      {24 + 32, 7, "unknown record kind 7"},
      {24 + 32, 5, "an input-tree record names no tree: 0"},
  };
  for (const Case& c : kCases) {
    std::vector<uint8_t> bad = good;
    bad[c.byte] = c.value;
    const text::HostOutput read = text::read_output(bad.data(), bad.size(), trees);
    EXPECT_EQ(read.failure, c.failure) << "byte " << c.byte << " = " << int{c.value};
    EXPECT_TRUE(read.tokens.empty());
  }
  EXPECT_EQ(text::read_output(good.data(), good.size() - 1, trees).failure,
            "the output buffer does not match its header");
}

TEST(HostExpandThroughAbi, AFaultOfTheCoreIsAFailureWithItsMessage) {
  const text::HostOutput unknown = text::expand_through_abi(99, {lex_input("a")});
  EXPECT_EQ(unknown.failure, "the core reports a fault: unknown macro id 99");
  EXPECT_TRUE(unknown.tokens.empty());
  const text::HostOutput two = text::expand_through_abi(VELMORA_JOIN, {lex_input("a"), {}});
  EXPECT_EQ(two.failure,
            "the core reports a fault: input buffer holds 2 stream(s) where the macro takes 1");
}

TEST(HostExpandThroughAbi, AnExpansionHandsBackTheCallersTreesWithTheirSpans) {
  // `join!` emits each operand once: the trees given, as given.
  const text::TokenStream input = text::renumbered(lex_input("a, (b)"), 40);
  const text::HostOutput out = text::expand_through_abi(VELMORA_JOIN, {input});
  ASSERT_EQ(out.failure, "");
  const std::vector<text::TokenStream> output = {out.tokens};
  std::vector<const text::TokenTree*> handed_back;
  for (const text::TokenTree* t : text::preorder(output))
    if (t->origin() != 0) handed_back.push_back(t);
  // The group's contents come with it.
  ASSERT_EQ(handed_back.size(), 3u);
  EXPECT_TRUE(*handed_back[0] == input[0]);
  EXPECT_TRUE(*handed_back[1] == input[2]);
  EXPECT_EQ(handed_back[1]->span(), (Span{43}));
  EXPECT_TRUE(*handed_back[2] == input[2].group()->tokens()[0]);
}

}  // namespace
}  // namespace velmora
