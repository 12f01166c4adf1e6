// The quasi-quotation facility: placeholders, repetitions, spacing of
// template punctuation and spans. (Placing a rendered piece at a user's
// node is the builder's: token_test.cpp.)
#include "quote/quote.h"

#include <gtest/gtest.h>

#include <string>

#include "support/flat_input.h"
#include "support/golden.h"

namespace velmora {
namespace {

TEST(Template, FillsPlaceholdersInsideGroups) {
  static const Template kCall("f(#arg, [#id]) + #stream #tree");
  FlatInput input("x.y z (w)");
  const TokenStream s = input.stream();
  // The input lexes to `x`, `.`, `y`, `z` and the group `(w)`, so three steps from `x` reach `z`.
  const TokenTree* z = s.begin->next()->next()->next();
  // Streams are half-open: `head` stops before `z` and holds `x.y`, while `tail` below holds `z`
  // alone.
  const TokenStream head{s.begin, z};
  const TokenStream tail{z, z->next()};
  const Ident id{"k", Span::call_site()};
  StreamBuilder out(input.arena());
  // The four placeholders are bound to four kinds of value: a stream, an identifier, a second
  // stream and a single tree, here the group `(w)`.
  kCall.render(out, {{"arg", head}, {"id", id}, {"stream", tail}, {"tree", *z->next()}});
  EXPECT_TOKENS_EQ(input.output(out),
                   expected_tokens("f($(x.y), [k]) + $(z) $((w))", input.lexed()));
}

TEST(Template, RepeatsOverListsWithScalarsAndSeparators) {
  // The comma stands between `)` and `*`, so it only separates items; the semicolon is inside the
  // repeated body, so it also follows the last one.
  static const Template kList("[#(#names: #ty),*] #(#names;)*");
  Arena arena;
  List<Ident> names;
  for (const char* name : {"a", "b", "c"}) names.push(arena, Ident{Text::of(name), {}});
  StreamBuilder ty_builder(arena);
  ty_builder.ident("u8");
  const Piece ty = ty_builder.piece();

  // An empty input supplies the output's arena and the read-back; `names` and `ty` live in the
  // other arena, which must outlast both renders.
  FlatInput none_input("");
  StreamBuilder out(none_input.arena());
  // `names` drives the repetition, while the single piece `ty` is used again on each of the three
  // turns.
  kList.render(out, {{"names", names}, {"ty", ty}});
  EXPECT_TOKENS_EQ(none_input.output(out), lex_template("[a: u8, b: u8, c: u8] a; b; c;"));

  const List<Ident> none;
  StreamBuilder empty(none_input.arena());
  // With no names both repetitions vanish, separators included, and only the template's own
  // brackets are left.
  kList.render(empty, {{"names", none}, {"ty", ty}});
  EXPECT_TOKENS_EQ(none_input.output(empty), lex_template("[]"));
}

// Syntax nodes (input streams) and finished pieces repeat as lists too.
TEST(Template, RepeatsSyntaxNodesAndPieces) {
  static const Template kTuple("(#(#items,)*) #(#pieces)|*");
  FlatInput input("1, x + y");
  const TokenStream s = input.stream();
  const TokenTree* comma = s.begin->next();
  List<TokenStream> items;
  // The first item ends at the comma and the second begins after it, giving `1` and `x + y`; the
  // commas in the result come from the template.
  items.push(input.arena(), TokenStream{s.begin, comma});
  items.push(input.arena(), TokenStream{comma->next(), s.end});

  StreamBuilder built(input.arena());
  built.ident("p");
  built.punct('?');
  built.ident("q");
  List<Piece> pieces;
  // Both pieces point into `built`: tokens 0 and 1 are `p?`, token 2 is `q`.
  pieces.push(input.arena(), Piece{built.data(), 2});
  pieces.push(input.arena(), Piece{built.data() + 2, 1});

  StreamBuilder out(input.arena());
  kTuple.render(out, {{"items", items}, {"pieces", pieces}});
  EXPECT_TOKENS_EQ(input.output(out), expected_tokens("($(1), $(x + y),) p? | q", input.lexed()));
}

TEST(Template, PunctuationFollowsTheRuleForGeneratedCode) {
  static const Template kSpacing("|cx: &mut Context<'_>| -> Poll<_>> { a &= b; c::d }");
  Arena arena;
  StreamBuilder out(arena);
  kSpacing.render(out);
  std::string spacing;
  // Group contents lie in the same flat sequence, so one loop without recursion also reaches the
  // punctuation between the braces.
  for (uint32_t i = 0; i < out.size(); ++i) {
    const OutToken& t = out[i];
    if (t.kind == OutKind::Punct) {
      // Two characters are recorded per punctuation token, so `->` reads `-J>A`.
      spacing += t.ch;
      spacing += t.flag == static_cast<uint8_t>(Spacing::Joint) ? 'J' : 'A';
    }
  }
  // `'` of the lifetime joint; `>` before `|` alone; `->`, `>>`, `&=` and
  // `::` joint then alone, also inside a group.
  EXPECT_EQ(spacing, "|A:A&A<A'J>A|A-J>A<A>J>A&J=A;A:J:A");
  for (uint32_t i = 0; i < out.size(); ++i) EXPECT_TRUE(out[i].span.is_call_site()) << i;
}

TEST(Template, MisuseIsAnInternalFault) {
  static const Template kPair("#(#a #b)*");
  static const Template kScalar("#a");
  Arena arena;
  List<Ident> two, one;
  two.push(arena, Ident{"x", {}});
  two.push(arena, Ident{"y", {}});
  one.push(arena, Ident{"z", {}});
  StreamBuilder out(arena);
  // Lists repeated together must agree in length; here `a` has two items and `b` one.
  EXPECT_THROW(kPair.render(out, {{"a", two}, {"b", one}}), InternalFault);
  // `b` is not bound at all.
  EXPECT_THROW(kPair.render(out, {{"a", two}}), InternalFault);
  // A list where one value stands.
  EXPECT_THROW(kScalar.render(out, {{"a", two}}), InternalFault);
}

}  // namespace
}  // namespace velmora
