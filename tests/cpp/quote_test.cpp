// The quasi-quotation facility: placeholders, repetitions, spacing of
// template punctuation and spans.
#include <gtest/gtest.h>

#include <stdexcept>

#include "quote/quote.h"
#include "support/golden.h"

namespace velmora {
namespace {

TEST(Template, FillsPlaceholdersInsideGroups) {
  static const Template kCall("f(#arg, [#id]) + #stream");
  const TokenStream input = lex_input("x.y z");
  const TokenStream head(input.begin(), input.begin() + 3);
  const TokenStream tail(input.begin() + 3, input.end());
  const Ident id = make_ident("k");
  EXPECT_TOKENS_EQ(kCall.render({{"arg", head}, {"id", id}, {"stream", tail}}),
                   expected_tokens("f($(x.y), [k]) + $(z)", input));
}

TEST(Template, RepeatsOverListsWithScalarsAndSeparators) {
  static const Template kList("[#(#names: #ty),*] #(#names;)*");
  const std::vector<Ident> names = {make_ident("a"), make_ident("b"), make_ident("c")};
  const TokenStream ty = lex_template("u8");
  EXPECT_TOKENS_EQ(kList.render({{"names", names}, {"ty", ty}}),
                   lex_template("[a: u8, b: u8, c: u8] a; b; c;"));
  const std::vector<Ident> none;
  EXPECT_TOKENS_EQ(kList.render({{"names", none}, {"ty", ty}}), lex_template("[]"));
}

TEST(Template, RepeatsSyntaxNodes) {
  struct Node {
    TokenStream tokens;
  };
  static const Template kTuple("(#(#items,)*)");
  const std::vector<Node> items = {{lex_template("1")}, {lex_template("x + y")}};
  EXPECT_TOKENS_EQ(kTuple.render({{"items", items}}), lex_template("(1, x + y,)"));
}

TEST(Template, PunctuationFollowsTheRuleForGeneratedCode) {
  static const Template kSpacing("|cx: &mut Context<'_>| -> Poll<_>> { a &= b; c::d }");
  const TokenStream out = kSpacing.render();
  std::string spacing;
  for (const TokenTree& t : out) {
    if (const Punct* p = t.punct()) {
      spacing += p->ch;
      spacing += p->spacing == Spacing::Joint ? 'J' : 'A';
    }
  }
  // `'` of the lifetime joint; `>` before `|` alone; `->` and `>>` joint
  // then alone.
  EXPECT_EQ(spacing, "|A:A&A<A'J>A|A-J>A<A>J>A");
  for (const TokenTree& t : out) EXPECT_TRUE(t.span().is_call_site());
}

TEST(Template, MisuseIsAnInternalFault) {
  static const Template kPair("#(#a #b)*");
  const std::vector<Ident> two = {make_ident("x"), make_ident("y")};
  const std::vector<Ident> one = {make_ident("z")};
  EXPECT_THROW(kPair.render({{"a", two}, {"b", one}}), std::logic_error);
  EXPECT_THROW(kPair.render({{"a", two}}), std::logic_error);
}

TEST(Respan, GivesTheSpanToBuiltTokensOnly) {
  static const Template kWrap("::p(async #body)");
  const TokenStream input = lex_input("{ x }");
  TokenStream out = kWrap.render({{"body", input}});
  const Span at{1, SpanPart::Whole};
  respan_built(out, at);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(out[i].span(), at) << i;
  const Group& args = *out[3].group();
  EXPECT_EQ(args.span, at);
  EXPECT_EQ(args.tokens()[0].span(), at);
  // The body is the input's own group, handed back as it came.
  EXPECT_EQ(args.tokens()[1], input[0]);
}

// A piece placed at a user's node: its built tokens take the location of the
// node's first tree with the call site's resolution; tokens from the input,
// and tokens already placed elsewhere, keep theirs. A node without tokens
// leaves the piece at the call site.
TEST(PlaceAt, PlacesBuiltTokensAtTheNodesFirstTree) {
  static const Template kCheck("check(&#operand, #earlier);");
  const TokenStream input = lex_input("(a + b) c");
  const TokenStream operand(input.begin(), input.begin() + 1);
  const Ident earlier = make_ident("e", Span::located_at(Span{5}));
  const TokenStream piece = kCheck.render({{"operand", operand}, {"earlier", earlier}});

  EXPECT_EQ(location_of(operand), Span{1});
  EXPECT_EQ(location_of({}), Span::call_site());
  const Span at = Span::located_at(Span{1});
  EXPECT_TRUE(at.is_located());
  const TokenStream out = placed_at(piece, location_of(operand));
  EXPECT_EQ(out[0].span(), at);  // `check`
  const Group& args = *out[1].group();
  EXPECT_EQ(args.span, at);
  EXPECT_EQ(args.tokens()[0].span(), at);  // `&`
  EXPECT_EQ(args.tokens()[1], input[0]);   // the operand, as it came
  EXPECT_EQ(args.tokens()[3].span(), earlier.span);
  EXPECT_EQ(out[2].span(), at);  // `;`
  EXPECT_EQ(placed_at(piece, Span::call_site()), piece);
}

TEST(NumberedIdent, DecimalWithoutLeadingZeros) {
  EXPECT_EQ(numbered_ident("_fut", 0).text, "_fut0");
  EXPECT_EQ(numbered_ident("___", 10).text, "___10");
  EXPECT_TRUE(numbered_ident("_", 3).span.is_call_site());
}

}  // namespace
}  // namespace velmora
