// The value types under every part of the core: the flat input trees, the
// output builder, results, the arena and its lists; and the text side's
// owning trees, whose copying and destruction are written by hand, so those
// tests pin the states a value can pass through (the sanitizer build
// watches for leaks and double frees).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "error/syntax_error.h"
#include "quote/stream_builder.h"
#include "support/flat_input.h"
#include "support/golden.h"
#include "text/lexer.h"
#include "text/token_tree.h"
#include "token/arena.h"
#include "token/token.h"

namespace velmora {
namespace {

Text text_of(const std::string& s) { return {s.data(), static_cast<uint32_t>(s.size())}; }

// ---------------------------------------------------------------------------
// The flat input trees.

// A record as `text@tree`, a group's opening as `open@tree/size`.
std::string describe_record(const TokenTree& t) {
  const std::string at = "@" + std::to_string(t.tree);
  switch (t.kind) {
    case TokenKind::Ident: return (t.is_raw() ? "r#" : "") + str(t.text) + at;
    case TokenKind::Punct: return std::string(1, t.ch) + (t.is_joint() ? "j" : "") + at;
    case TokenKind::Literal: return str(t.text) + at;
    case TokenKind::Open: return "open" + at + "/" + std::to_string(t.size);
    case TokenKind::Close: return "close" + at;
  }
  return "?";
}

TEST(FlatTrees, RecordsArePreOrderWithGroupSizesAndCloses) {
  FlatInput input("a (b, [c]) 'x r#fn 1u8 {}");
  const TokenStream s = input.stream();
  std::string records;
  for (const TokenTree* t = s.begin; t != s.end; ++t) {
    if (!records.empty()) records += ' ';
    records += describe_record(*t);
  }
  EXPECT_EQ(records,
            "a@1 open@2/7 b@3 ,@4 open@5/3 c@6 close@5 close@2 'j@7 x@8 r#fn@9 1u8@10 "
            "open@11/2 close@11");
  // A group's close carries the group's tree and delimiter.
  const TokenTree& paren = s.begin[1];
  const TokenTree& close = paren.next()[-1];
  EXPECT_EQ(close.kind, TokenKind::Close);
  EXPECT_EQ(close.tree, paren.tree);
  EXPECT_EQ(close.delimiter(), Delimiter::Parenthesis);
}

TEST(FlatTrees, StreamsStepOverWholeTrees) {
  FlatInput input("a (b, [c]) {}");
  const TokenStream s = input.stream();
  EXPECT_EQ(s.count(), 3u);
  EXPECT_EQ(s.location(), Span{1});
  const TokenTree& paren = *s.begin->next();
  ASSERT_TRUE(paren.is_group(Delimiter::Parenthesis));
  ASSERT_TRUE(paren.next()->is_group(Delimiter::Brace));
  EXPECT_EQ(paren.next()->next(), s.end);

  const TokenStream contents = inside(paren);
  EXPECT_EQ(contents.count(), 3u);  // b , [c]
  EXPECT_EQ(contents.location(), Span{3});
  EXPECT_TOKENS_EQ(input.trees(contents), input.lexed()[1].group()->tokens());
  const TokenTree& bracket = *contents.begin->next()->next();
  ASSERT_TRUE(bracket.is_group(Delimiter::Bracket));
  EXPECT_EQ(bracket.next(), contents.end);
  EXPECT_EQ(inside(bracket).count(), 1u);

  const TokenStream empty = inside(*paren.next());
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.count(), 0u);
  EXPECT_EQ(empty.location(), Span::call_site());
}

TEST(FlatTrees, KindsAndTextsTellTreesApart) {
  FlatInput input("a r#a + 'l \"s\" {x}");
  const TokenTree* t = input.stream().begin;
  const TokenTree& a = t[0];
  const TokenTree& raw = *a.next();
  const TokenTree& plus = *raw.next();
  const TokenTree& tick = *plus.next();
  const TokenTree& literal = *tick.next()->next();
  const TokenTree& brace = *literal.next();

  EXPECT_TRUE(a.is_ident("a"));
  EXPECT_FALSE(a.is_ident("b"));
  EXPECT_FALSE(a.is_raw());
  // A raw identifier is an identifier, but never the plain name it spells.
  EXPECT_TRUE(raw.is_ident());
  EXPECT_TRUE(raw.is_raw());
  EXPECT_FALSE(raw.is_ident("a"));
  EXPECT_EQ(str(raw.text), "a");

  EXPECT_TRUE(plus.is_punct('+'));
  EXPECT_FALSE(plus.is_punct('-'));
  EXPECT_FALSE(plus.is_joint());
  EXPECT_EQ(plus.spacing(), Spacing::Alone);
  EXPECT_FALSE(plus.is_ident());
  EXPECT_TRUE(tick.is_joint());  // the apostrophe of a lifetime

  EXPECT_TRUE(literal.is_literal());
  EXPECT_EQ(str(literal.text), "\"s\"");
  EXPECT_FALSE(literal.is_ident());

  EXPECT_TRUE(brace.is_group());
  EXPECT_TRUE(brace.is_group(Delimiter::Brace));
  EXPECT_FALSE(brace.is_group(Delimiter::Parenthesis));
  EXPECT_FALSE(a.is_group());
  EXPECT_EQ(brace.span(), (Span{7}));
  EXPECT_EQ(brace.span_open(), (Span{7, SpanPart::Open}));
  EXPECT_EQ(brace.span_close(), (Span{7, SpanPart::Close}));
}

// ---------------------------------------------------------------------------
// Spans.

// A span located at a tree keeps the call site's resolution, also in the
// delimiter spans of a text-side group; located at the call site it is the
// call site.
TEST(Span, LocatedAtKeepsTheCallSitesResolution) {
  const Span at = Span::located_at(Span{4, SpanPart::Close});
  EXPECT_EQ(at, (Span{4, SpanPart::Close, SpanResolution::CallSite}));
  EXPECT_TRUE(at.is_located());
  EXPECT_FALSE(Span{4}.is_located());
  EXPECT_EQ(Span::located_at(Span::call_site()), Span::call_site());
  const text::Group g(Delimiter::Brace, {}, Span::located_at(Span{7}));
  EXPECT_EQ(g.span_open(), (Span{7, SpanPart::Open, SpanResolution::CallSite}));
  EXPECT_EQ(g.span_close(), (Span{7, SpanPart::Close, SpanResolution::CallSite}));
}

// ---------------------------------------------------------------------------
// The output builder.

// An output record as `kind text @span`: `@k` a span at tree k (`<` open,
// `>` close part, `@@` located), `tree#k` an input tree handed back.
std::string describe_out(const StreamBuilder& out) {
  std::string s;
  for (uint32_t i = 0; i < out.size(); ++i) {
    const OutToken& t = out[i];
    if (!s.empty()) s += ' ';
    switch (t.kind) {
      case OutKind::Ident: s += (t.flag ? "r#" : "") + str(t.text); break;
      case OutKind::Punct: s += std::string(1, t.ch) + (t.flag ? "j" : ""); break;
      case OutKind::Literal: s += str(t.text); break;
      case OutKind::Open: s += "({[<"[t.flag & 3]; break;
      case OutKind::Close: s += "close"; break;
      case OutKind::Input: s += "tree#" + std::to_string(t.tree); continue;
    }
    if (!t.span.is_call_site()) {
      s += (t.span.is_located() ? "@@" : "@") + std::to_string(t.span.tree);
      if (t.span.part == SpanPart::Open) s += "<";
      if (t.span.part == SpanPart::Close) s += ">";
    }
  }
  return s;
}

TEST(StreamBuilder, WritesOneRecordPerTokenAndPerInputTree) {
  FlatInput input("a (b, c) d");
  const TokenStream s = input.stream();
  StreamBuilder out(input.arena());
  EXPECT_TRUE(out.empty());
  out.ident("r#match");  // raw: the flag, and the text without `r#`
  out.ident("x", Span{2, SpanPart::Open});
  out.op("::");
  out.op("..=", Span{3});
  out.punct(',', Spacing::Joint);
  out.literal("1u8");
  out.open(Delimiter::Bracket, Span::located_at(Span{1}));
  out.tree(*s.begin->next());  // the whole group: one record
  out.close();
  out.stream(s);  // one record per tree, not per input record
  out.stream(inside(*s.begin->next()));
  out.ident(Ident{"y", Span{4}});
  EXPECT_EQ(describe_out(out),
            "r#match x@2< :j : .j@3 .j@3 =@3 ,j 1u8 [@@1 tree#2 close tree#1 tree#2 tree#6 "
            "tree#3 tree#4 tree#5 y@4");
  EXPECT_EQ(out.size(), 19u);
  EXPECT_FALSE(out.empty());
}

// A piece is the run written so far; appending copies its records, and
// writing on afterwards leaves it as it was.
TEST(StreamBuilder, PiecesAreFinishedRuns) {
  Arena arena;
  StreamBuilder first(arena);
  first.ident("a");
  first.punct('+');
  const Piece piece = first.piece();
  ASSERT_EQ(piece.size, 2u);
  // Enough further writes to make the builder grow into a fresh array.
  for (int i = 0; i < 100; ++i) first.ident("z");
  EXPECT_EQ(piece.data[0].kind, OutKind::Ident);
  EXPECT_EQ(str(piece.data[0].text), "a");
  EXPECT_EQ(piece.data[1].ch, '+');

  StreamBuilder second(arena);
  second.ident("b");
  second.append(piece);
  second.append(piece);
  second.append(Piece{});
  EXPECT_EQ(describe_out(second), "b a + a +");
}

// A piece placed at a user's node: its built tokens take the location of the
// node's first tree with the call site's resolution; tokens from the input,
// and tokens already placed elsewhere, keep theirs. Tokens before `from`
// are not touched, and a node without tokens leaves the piece at the call
// site.
TEST(StreamBuilder, PlaceAtPlacesBuiltTokensAtTheNodesFirstTree) {
  FlatInput input("(a + b) c");
  const TokenStream s = input.stream();
  const TokenStream operand{s.begin, s.begin->next()};
  EXPECT_EQ(operand.location(), Span{1});
  EXPECT_EQ(TokenStream{}.location(), Span::call_site());

  // check(&(a + b), e);
  const auto write_check = [&](StreamBuilder& out) {
    out.ident("check");
    out.open(Delimiter::Parenthesis);
    out.punct('&');
    out.stream(operand);
    out.punct(',');
    out.ident("e", Span::located_at(Span{5}));
    out.close();
    out.punct(';');
  };
  StreamBuilder out(input.arena());
  out.ident("before");
  write_check(out);
  const Span at = Span::located_at(operand.location());
  EXPECT_TRUE(at.is_located());
  out.place_at(operand.location(), 1);
  EXPECT_EQ(describe_out(out), "before check@@1 (@@1 &@@1 tree#1 ,@@1 e@@5 close ;@@1");
  // The operand is the input's own group, handed back as it came.
  const text::TokenStream read = input.output(out);
  ASSERT_EQ(read.size(), 4u);
  ASSERT_NE(read[2].group(), nullptr);
  EXPECT_EQ(read[2].group()->span, at);
  EXPECT_EQ(read[2].group()->tokens()[1], input.lexed()[0]);

  StreamBuilder unplaced(input.arena());
  write_check(unplaced);
  const std::string before = describe_out(unplaced);
  unplaced.place_at(Span::call_site());
  EXPECT_EQ(describe_out(unplaced), before);
  EXPECT_EQ(before, "check ( & tree#1 , e@@5 close ;");
}

TEST(NumberedIdent, DecimalWithoutLeadingZeros) {
  Arena arena;
  EXPECT_EQ(str(numbered_ident(arena, "_fut", 0).text), "_fut0");
  EXPECT_EQ(str(numbered_ident(arena, "___", 10).text), "___10");
  EXPECT_EQ(str(numbered_ident(arena, "_", SIZE_MAX).text), "_18446744073709551615");
  EXPECT_TRUE(numbered_ident(arena, "_", 3).span.is_call_site());
  EXPECT_EQ(numbered_ident(arena, "_", 3, Span{2}).span, Span{2});
}

// The literal's value is the text exactly: what a string literal cannot hold
// as it is gets an escape, everything else (UTF-8 included) stays.
TEST(StringLiteral, EscapesWhatALiteralCannotHold) {
  using namespace std::string_literals;
  struct Case {
    std::string value;
    const char* literal;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"quote \" backslash \\", R"("quote \" backslash \\")"},
      {"\n\r\t", R"("\n\r\t")"},
      {"nul \0 end"s, R"("nul \0 end")"},
      {"\x01\x1f\x7f", R"("\x01\x1f\x7f")"},
      {"é — ü 😀", R"("é — ü 😀")"},
      {"'single'", R"("'single'")"},
  };
  Arena arena;
  for (const Case& c : cases) {
    const std::string literal = str(string_literal(arena, text_of(c.value)));
    EXPECT_EQ(literal, c.literal);
    // Read back as Rust reads it.
    EXPECT_EQ(text::string_literal_value(literal), c.value) << c.literal;
  }
}

// ---------------------------------------------------------------------------
// Results.

// Errors live as long as the call, as in the arena; results refer to them.
const SyntaxError kExpectedComma("expected `,`", Span{3});
const SyntaxError kNo("no", Span{});
const SyntaxError kOdd[] = {SyntaxError("odd", Span{1}), SyntaxError("odd", Span{3}),
                            SyntaxError("odd", Span{5}), SyntaxError("odd", Span{7})};

TEST(Result, HoldsAValueOrAnErrorThroughCopiesAndAssignments) {
  Result<Text> good = Text("value");
  Result<Text> bad = kExpectedComma;
  ASSERT_TRUE(good.ok());
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(&bad.error(), &kExpectedComma);

  Result<Text> copy = good;
  EXPECT_EQ(str(copy.value()), "value");
  copy = bad;
  ASSERT_FALSE(copy.ok());
  EXPECT_EQ(str(copy.error().message()), "expected `,`");
  EXPECT_EQ(copy.error().start, Span{3});
  EXPECT_EQ(copy.error().end, Span{3});
  copy = good;
  EXPECT_EQ(str(*copy), "value");
  EXPECT_EQ(copy->size, 5u);
}

TEST(Result, ReadingWhatItDoesNotHoldIsAnInternalFault) {
  Result<int> bad = kNo;
  Result<int> good = 1;
  EXPECT_THROW(bad.value(), InternalFault);
  EXPECT_THROW(good.error(), InternalFault);
}

Result<int> half(int n) {
  if (n % 2) return kOdd[(n % 8) / 2];
  return n / 2;
}

// Halves `n` twice, through VM_TRY.
Result<int> quarter(int n) {
  VM_TRY(const int h, half(n));
  VM_TRY(const int q, half(h));
  return q;
}

Status even(int n) {
  VM_CHECK(half(n));
  return success();
}

// The first error comes out as it was; no later step runs.
TEST(Result, TryAndCheckPassOnTheFirstError) {
  EXPECT_EQ(*quarter(12), 3);
  ASSERT_FALSE(quarter(6).ok());
  EXPECT_EQ(str(quarter(6).error().text), "odd");
  EXPECT_EQ(quarter(6).error().start, Span{3});
  EXPECT_EQ(quarter(5).error().start, Span{5});
  EXPECT_TRUE(even(4).ok());
  ASSERT_FALSE(even(7).ok());
  EXPECT_EQ(even(7).error().start, Span{7});
}

// ---------------------------------------------------------------------------
// The arena and its lists.

TEST(Arena, AllocationsAreAlignedAndDistinct) {
  Arena arena;
  std::vector<char*> blocks;
  // Small ones, and ones larger than a block, in turn.
  for (size_t n : {1, 3, 16, 100, 70000, 5, 1 << 20, 8}) {
    char* p = static_cast<char*>(arena.allocate(n));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(max_align_t), 0u) << n;
    std::memset(p, static_cast<int>(blocks.size()), n);
    blocks.push_back(p);
  }
  // No allocation overwrote an earlier one.
  const size_t sizes[] = {1, 3, 16, 100, 70000, 5, 1 << 20, 8};
  for (size_t b = 0; b < blocks.size(); ++b) {
    for (size_t i = 0; i < sizes[b]; ++i) {
      if (blocks[b][i] != static_cast<char>(b)) {
        ADD_FAILURE() << "allocation " << b << " overwritten at byte " << i;
        break;
      }
    }
  }
}

TEST(Arena, ConcatenationsOwnTheirBytes) {
  Arena arena;
  std::string source = "abc";
  const Text alone = arena.concat(text_of(source), {});
  const Text joined = arena.concat("x", text_of(source), "", "yz");
  source = "???";
  EXPECT_EQ(str(alone), "abc");
  EXPECT_EQ(str(joined), "xabcyz");
  EXPECT_TRUE(arena.concat({}, {}).empty());
  EXPECT_EQ(str(arena.numbered("__", 42)), "__42");
}

TEST(List, GrowsKeepingItsValuesInOrder) {
  Arena arena;
  List<uint32_t> list;
  EXPECT_TRUE(list.empty());
  for (uint32_t i = 0; i < 1000; ++i) list.push(arena, i * 3);
  ASSERT_EQ(list.size, 1000u);
  EXPECT_GE(list.capacity, list.size);
  for (uint32_t i = 0; i < 1000; ++i) {
    if (list[i] != i * 3) {
      ADD_FAILURE() << "element " << i << " is " << list[i];
      break;
    }
  }
  EXPECT_EQ(list[list.size - 1], 2997u);
  uint32_t sum = 0;
  for (uint32_t v : list) sum += v;
  EXPECT_EQ(sum, 3u * 999u * 1000u / 2u);

  List<uint32_t> reserved;
  reserved.reserve(arena, 100);
  EXPECT_GE(reserved.capacity, 100u);
  EXPECT_EQ(reserved.size, 0u);
  const uint32_t* data = reserved.data;
  for (uint32_t i = 0; i < 100; ++i) reserved.push(arena, i);
  EXPECT_EQ(reserved.data, data) << "pushing within the reserved capacity moved the list";
}

// ---------------------------------------------------------------------------
// The text side's owning trees (tools/text), on which the tests, the tool
// and the fuzz targets build inputs and read outputs back.

std::vector<text::TokenTree> one_of_each() {
  return {text::make_ident("a", Span{1}), text::make_punct('+', Spacing::Joint, Span{2}),
          text::make_literal("\"s\"", Span{3}),
          text::Group(Delimiter::Brace, {text::make_ident("x"), text::make_punct(';')}, Span{4})};
}

TEST(TextTokenTree, CopiesMovesAndAssignmentsKeepKindSpanAndContents) {
  const std::vector<text::TokenTree> originals = one_of_each();
  for (const text::TokenTree& original : originals) {
    text::TokenTree copy = original;
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.kind(), original.kind());
    EXPECT_EQ(copy.span(), original.span());

    text::TokenTree moved = std::move(copy);
    EXPECT_EQ(moved, original);

    // Assignment across every pair of kinds.
    for (const text::TokenTree& other : originals) {
      text::TokenTree target = other;
      target = original;
      EXPECT_EQ(target, original);
      target = text::TokenTree(other);
      EXPECT_EQ(target, other);
    }
    text::TokenTree self = original;
    const text::TokenTree& alias = self;
    self = alias;
    EXPECT_EQ(self, original);
  }
}

TEST(TextTokenTree, KindsAndTextsTellTreesApart) {
  const std::vector<text::TokenTree> trees = one_of_each();
  for (size_t i = 0; i < trees.size(); ++i) {
    for (size_t j = 0; j < trees.size(); ++j) EXPECT_EQ(trees[i] == trees[j], i == j);
  }
  EXPECT_NE(text::TokenTree(text::make_ident("a")), text::TokenTree(text::make_ident("b")));
  EXPECT_NE(text::TokenTree(text::make_ident("a", Span{1})),
            text::TokenTree(text::make_ident("a", Span{2})));
  EXPECT_TRUE(trees[0].is_ident("a"));
  EXPECT_FALSE(trees[1].is_ident("a"));
  EXPECT_TRUE(trees[1].is_punct('+'));
  ASSERT_NE(trees[3].group(), nullptr);
  EXPECT_EQ(trees[3].group()->tokens().size(), 2u);
  EXPECT_EQ(trees[3].ident(), nullptr);
}

TEST(TextTokenTree, SetSpanForgetsTheOriginUnlessGivenOne) {
  text::TokenTree t = text::Ident{"a", Span{5}, 5};
  t.set_span(Span{9});
  EXPECT_EQ(t.span(), (Span{9}));
  EXPECT_EQ(t.origin(), 0u);
  t.set_span(Span{2, SpanPart::Open}, 7);
  EXPECT_EQ(t.origin(), 7u);
}

TEST(TextSharedStream, CopiesShareOneStreamThatLivesAsLongAsTheLastHandle) {
  text::SharedStream empty;
  EXPECT_TRUE(empty->empty());

  const text::TokenStream* inner = nullptr;
  text::SharedStream kept;
  {
    text::SharedStream first(text::TokenStream{text::make_ident("a"), text::make_ident("b")});
    inner = &*first;
    text::SharedStream second = first;
    EXPECT_EQ(&*second, inner);
    kept = second;
    text::SharedStream moved = std::move(second);
    EXPECT_EQ(&*moved, inner);
    EXPECT_TRUE(second->empty());  // a moved-from handle is empty
    moved = moved;                 // assigning a handle to itself keeps it
    EXPECT_EQ(&*moved, inner);
  }
  ASSERT_EQ(&*kept, inner);
  EXPECT_EQ(kept->size(), 2u);
  kept = text::SharedStream();
  EXPECT_TRUE(kept->empty());
}

}  // namespace
}  // namespace velmora
