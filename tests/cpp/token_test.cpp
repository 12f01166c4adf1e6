// The value types under every part of the core: token trees, the shared
// streams inside groups, and results. Their copying and destruction are
// written by hand, so these tests pin the states a value can pass through;
// the sanitizer build watches for leaks and double frees.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "error/syntax_error.h"
#include "token/token.h"

namespace velmora {
namespace {

std::vector<TokenTree> one_of_each() {
  return {make_ident("a", Span{1}), make_punct('+', Spacing::Joint, Span{2}),
          make_literal("\"s\"", Span{3}),
          Group(Delimiter::Brace, {make_ident("x"), make_punct(';')}, Span{4})};
}

TEST(TokenTree, CopiesMovesAndAssignmentsKeepKindSpanAndContents) {
  const std::vector<TokenTree> originals = one_of_each();
  for (const TokenTree& original : originals) {
    TokenTree copy = original;
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.kind(), original.kind());
    EXPECT_EQ(copy.span(), original.span());

    TokenTree moved = std::move(copy);
    EXPECT_EQ(moved, original);

    // Assignment across every pair of kinds.
    for (const TokenTree& other : originals) {
      TokenTree target = other;
      target = original;
      EXPECT_EQ(target, original);
      target = TokenTree(other);
      EXPECT_EQ(target, other);
    }
    TokenTree self = original;
    const TokenTree& alias = self;
    self = alias;
    EXPECT_EQ(self, original);
  }
}

TEST(TokenTree, KindsAndTextsTellTreesApart) {
  const std::vector<TokenTree> trees = one_of_each();
  for (size_t i = 0; i < trees.size(); ++i) {
    for (size_t j = 0; j < trees.size(); ++j) EXPECT_EQ(trees[i] == trees[j], i == j);
  }
  EXPECT_NE(TokenTree(make_ident("a")), TokenTree(make_ident("b")));
  EXPECT_NE(TokenTree(make_ident("a", Span{1})), TokenTree(make_ident("a", Span{2})));
  EXPECT_TRUE(trees[0].is_ident("a"));
  EXPECT_FALSE(trees[1].is_ident("a"));
  EXPECT_TRUE(trees[1].is_punct('+'));
  ASSERT_NE(trees[3].group(), nullptr);
  EXPECT_EQ(trees[3].group()->tokens().size(), 2u);
  EXPECT_EQ(trees[3].ident(), nullptr);
}

TEST(TokenTree, SetSpanForgetsTheOriginUnlessGivenOne) {
  TokenTree t = Ident{"a", Span{5}, 5};
  t.set_span(Span{9});
  EXPECT_EQ(t.span(), (Span{9}));
  EXPECT_EQ(t.origin(), 0u);
  t.set_span(Span{2, SpanPart::Open}, 7);
  EXPECT_EQ(t.origin(), 7u);
}

// A span located at a tree keeps the call site's resolution, also in the
// delimiter spans of a group; located at the call site it is the call site.
TEST(Span, LocatedAtKeepsTheCallSitesResolution) {
  const Span at = Span::located_at(Span{4, SpanPart::Close});
  EXPECT_EQ(at, (Span{4, SpanPart::Close, SpanResolution::CallSite}));
  EXPECT_TRUE(at.is_located());
  EXPECT_FALSE(Span{4}.is_located());
  EXPECT_EQ(Span::located_at(Span::call_site()), Span::call_site());
  const Group g(Delimiter::Brace, {}, Span::located_at(Span{7}));
  EXPECT_EQ(g.span_open(), (Span{7, SpanPart::Open, SpanResolution::CallSite}));
  EXPECT_EQ(g.span_close(), (Span{7, SpanPart::Close, SpanResolution::CallSite}));
}

TEST(SharedStream, CopiesShareOneStreamThatLivesAsLongAsTheLastHandle) {
  SharedStream empty;
  EXPECT_TRUE(empty->empty());

  const TokenStream* inner = nullptr;
  SharedStream kept;
  {
    SharedStream first(TokenStream{make_ident("a"), make_ident("b")});
    inner = &*first;
    SharedStream second = first;
    EXPECT_EQ(&*second, inner);
    kept = second;
    SharedStream moved = std::move(second);
    EXPECT_EQ(&*moved, inner);
    EXPECT_TRUE(second->empty());  // a moved-from handle is empty
    moved = moved;                 // assigning a handle to itself keeps it
    EXPECT_EQ(&*moved, inner);
  }
  ASSERT_EQ(&*kept, inner);
  EXPECT_EQ(kept->size(), 2u);
  kept = SharedStream();
  EXPECT_TRUE(kept->empty());
}

TEST(Result, HoldsAValueOrAnErrorThroughCopiesMovesAndAssignments) {
  Result<std::string> good = std::string("value");
  Result<std::string> bad = SyntaxError("expected `,`", Span{3});
  ASSERT_TRUE(good.ok());
  ASSERT_FALSE(bad.ok());

  Result<std::string> copy = good;
  EXPECT_EQ(copy.value(), "value");
  copy = bad;
  ASSERT_FALSE(copy.ok());
  EXPECT_EQ(copy.error().message(), "expected `,`");
  copy = good;
  EXPECT_EQ(*copy, "value");

  Result<std::string> moved = std::move(bad);
  EXPECT_EQ(moved.error().message(), "expected `,`");
  EXPECT_EQ(std::move(good).value(), "value");
}

TEST(Result, ReadingWhatItDoesNotHoldIsAnInternalFault) {
  Result<int> bad = SyntaxError("no", Span{});
  Result<int> good = 1;
  EXPECT_THROW(bad.value(), std::logic_error);
  EXPECT_THROW(good.error(), std::logic_error);
}

}  // namespace
}  // namespace velmora
