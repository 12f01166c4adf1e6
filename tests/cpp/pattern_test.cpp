// Where a pattern ends, and how it fails.
//
// Each accepted row is an input and the tokens that must be left after the
// pattern: the consumed tokens must be the input's own first trees, with
// the cursor on the first tree of the rest. The splits were checked against
// rustc's `$p:pat` matcher (which takes top-level alternatives) and, for
// patterns it cannot start, against `match` arms.
#include <gtest/gtest.h>

#include <string>

#include "support/flat_input.h"
#include "support/golden.h"
#include "support/parse_rows.h"
#include "support/stack.h"
#include "syntax/parse_input.h"
#include "syntax/syntax.h"
#include "text/lexer.h"
#include "text/printer.h"

namespace velmora {
namespace {

const Split kPatterns[] = {
    // Wildcards, bindings, binding modes and subpatterns.
    {"_", ""},
    {"x = f", "= f"},
    {"x => y", "=> y"},
    {"ref x", ""},
    {"mut x, y", ", y"},
    {"ref mut x", ""},
    {"r#type", ""},
    {"r#complete = f", "= f"},
    {"union", ""},
    {"default", ""},
    {"auto", ""},
    {"x @ Some(_)", ""},
    {"x @ 1..=5", ""},
    {"ref mut x @ [_, ..]", ""},
    {"x @ y @ z", ""},
    {"x @ ..", ""},
    {"x @ A | B", ""},
    {"x if y", "if y"},
    {"x in y", "in y"},
    // Literals, negative ones included.
    {"1", ""},
    {"-1", ""},
    {"- 1", ""},
    {"-1.5", ""},
    {"1u8", ""},
    {"true", ""},
    {"false | true", ""},
    {"'c'", ""},
    {"\"s\"", ""},
    {"b\"bytes\"", ""},
    {"b'b'", ""},
    {"c\"c\"", ""},
    {"r#\"raw\"#", ""},
    // Ranges.
    {"1..=5", ""},
    {"1 ..= 5", ""},
    {"1...5", ""},
    {"1..5", ""},
    {"1.., x", ", x"},
    {"..=5", ""},
    {"..5", ""},
    {"-10..=-1", ""},
    {"-1..-0", ""},
    {"1.0..", ""},
    {"'a'..='z'", ""},
    {"1u8..=2", ""},
    {"a..=b", ""},
    {"a..=b::C", ""},
    {"A::B..", ""},
    {"<T as Tr>::C..=<T>::D", ""},
    {"0..=5 | 7", ""},
    {"0.. => x", "=> x"},
    {"0.. if y", "if y"},
    // Rest.
    {"..", ""},
    {".., x", ", x"},
    // Tuples and parentheses.
    {"()", ""},
    {"(a)", ""},
    {"(a,)", ""},
    {"(a, b,)", ""},
    {"(..)", ""},
    {"(a, .., b)", ""},
    {"(A | B, C)", ""},
    {"((a, b), [c])", ""},
    // Slices.
    {"[]", ""},
    {"[a, .., b]", ""},
    {"[..]", ""},
    {"[x @ .., y]", ""},
    {"[first, rest @ ..]", ""},
    {"[1..=2, 3..]", ""},
    // Paths and qualified paths.
    {"None", ""},
    {"a::b::C", ""},
    {"::a::B", ""},
    {"A::<u8>::B", ""},
    {"<T>::C", ""},
    {"<T as Tr>::C", ""},
    {"self", ""},
    {"Self", ""},
    {"super::X", ""},
    {"crate::X", ""},
    {"r#try", ""},
    // Tuple structs.
    {"Some(x)", ""},
    {"S(a, ..)", ""},
    {"S(.., a)", ""},
    {"S(a | b)", ""},
    {"Self(x)", ""},
    {"auto(x)", ""},
    {"A::<u8>::B(..)", ""},
    {"a::B(ref x, mut y, _)", ""},
    // Struct patterns.
    {"S {}", ""},
    {"S { a, b: c, ref mut d, .. }", ""},
    {"S { a, .. }", ""},
    {"S { .. }", ""},
    {"S { a: _, }", ""},
    {"S { 0: x, 1: ref y }", ""},
    {"S { 0, 1 }", ""},
    {"S { ref a, mut b, ref mut c, box d }", ""},
    {"S { #[cfg(x)] a, .. }", ""},
    {"S { a: 1 | 2 }", ""},
    {"S { r#type: t, r#fn }", ""},
    {"Self { a }", ""},
    {"crate::X { .. }", ""},
    {"E::V { a: S { b, .. }, c: [d, ..] }", ""},
    // References: a joint `&&` is two of them.
    {"&x", ""},
    {"&mut x", ""},
    {"& mut x", ""},
    {"&&x", ""},
    {"&&&mut x", ""},
    {"&(1..=2)", ""},
    {"&x @ 1..=2", ""},
    {"&..", ""},
    {"&[..]", ""},
    {"&Some(ref x)", ""},
    // Macros and `box`.
    {"m!()", ""},
    {"m::n![1]", ""},
    {"m! { x }, y", ", y"},
    {"box x", ""},
    // Alternatives, with an optional leading `|`.
    {"A | B", ""},
    {"| A | B", ""},
    {"|a", ""},
    {"Some(v) | None = f", "= f"},
    {"A || B", "|| B"},
    {"A |= B", "|= B"},
    {"A | B => c", "=> c"},
};

// Patterns that rustc parses and gates afterwards, and the names of older
// editions, each checked against rustc's `$p:pat` with the features on.
const Split kGatedAndEditionPatterns[] = {
    {"(x if x > 1), z", ", z"},
    {"(Some(x) if c) | y, z", ", z"},
    {"[x if c, y] = f", "= f"},
    {"S { a: x if c } = f", "= f"},
    {"(x | y if c)", ""},
    {"(x if a = b)", ""},
    {"Some(!) => 1", "=> 1"},
    {"x @ ! | y", ""},
    {"&! = f", "= f"},
    {"mut ref x = f", "= f"},
    {"mut ref mut x = f", "= f"},
    {"S { mut ref a, box mut ref mut b } = f", "= f"},
    {"box ref x", ""},
    {"deref!(x) if c", "if c"},
    {"builtin # deref(x) = f", "= f"},
    {"&pin mut x = f", "= f"},
    {"&pin const x", ""},
    {"async = f", "= f"},
    {"(try, dyn)", ""},
    {"S { async, await: x }", ""},
};

TEST(Pattern, GatedSyntaxAndOlderEditionNames) {
  for (const Split& row : kGatedAndEditionPatterns) expect_split(parse_pattern, row);
}

TEST(Pattern, EndsWhereRustcEndsIt) {
  for (const Split& row : kPatterns) expect_split(parse_pattern, row);
}

// Closure and function parameters take no top-level `|`.
const Split kPatternsWithoutAlternatives[] = {
    {"a | b", "| b"},
    {"a|", "|"},
    {"(a | b) | c", "| c"},
    {"x @ A | B", "| B"},
    {"&(A | B): T", ": T"},
    {"mut x: u8", ": u8"},
    {"(a, b): (u8, u8)", ": (u8, u8)"},
    {"S { a }: S", ": S"},
    {"_: u8", ": u8"},
};

TEST(Pattern, WithoutTopLevelAlternativesStopsAtTheBar) {
  for (const Split& row : kPatternsWithoutAlternatives) {
    expect_split(parse_pattern_no_top_alt, row);
  }
}

const Failure kFailures[] = {
    {"(x if let Some(y) = z)", "expected expression, found `let` statement", "1:7"},
    {"(x if c if d)", "expected `,`", "1:9"},
    {"builtin # foo(x)", "unknown `builtin #` construct", "1:1"},
    {"builtin # deref(x, y)", "unexpected token", "1:18"},
    {"", "unexpected end of input, expected a pattern", "call site"},
    {"|", "unexpected end of input, expected a pattern", "call site"},
    {"A |", "unexpected end of input, expected a pattern", "call site"},
    {", x", "expected a pattern", "1:1"},
    {"|| a", "expected a pattern", "1:1"},
    {"{ a }", "expected a pattern", "1:1"},
    {"-x", "expected a pattern", "1:1"},
    {"fn", "expected a pattern", "1:1"},
    {"mut self", "`mut` must be followed by a named binding", "1:5"},
    {"ref self", "expected identifier, found keyword `self`", "1:5"},
    {"ref mut", "unexpected end of input, expected identifier", "call site"},
    {"mut 1", "`mut` must be followed by a named binding", "1:5"},
    {"1..=", "inclusive range with no end", "1:2"},
    {"1..=,", "inclusive range with no end", "1:2"},
    {"1...", "unexpected end of input, expected a pattern range bound", "call site"},
    {"..=", "unexpected end of input, expected a pattern range bound", "call site"},
    {"..=-x", "expected a pattern range bound", "1:4"},
    {"...5", "range-to patterns with `...` are not allowed", "1:1"},
    {"&1..=2", "the range pattern here has ambiguous interpretation", "1:2"},
    {"&a..=b", "the range pattern here has ambiguous interpretation", "1:2"},
    {"&mut 1..", "the range pattern here has ambiguous interpretation", "1:6"},
    {"&..=5", "the range pattern here has ambiguous interpretation", "1:2"},
    {"&..5", "the range pattern here has ambiguous interpretation", "1:2"},
    {"const { 1 }", "const blocks cannot be used as patterns", "1:1"},
    {"1..=const { 2 }", "const blocks cannot be used as patterns", "1:5"},
    {"(a b)", "expected `,`", "1:4"},
    {"[a, b c]", "expected `,`", "1:7"},
    {"S(a,,)", "expected a pattern", "1:5"},
    {"S { a b }", "expected `,`", "1:7"},
    {"S { .., a }", "expected `}`", "1:7"},
    {"S { .., }", "expected `}`", "1:7"},
    {"S { a: }", "unexpected end of input, expected a pattern", "1:8"},
    {"S { \"a\" }", "expected identifier", "1:5"},
    {"S { fn }", "expected identifier, found keyword `fn`", "1:5"},
    {"a::fn", "expected identifier, found keyword `fn`", "1:4"},
    {"<T>", "unexpected end of input, expected `::`", "call site"},
    {"(a, |)", "unexpected end of input, expected a pattern", "1:6"},
};

TEST(Pattern, FailuresSayWhatWasExpectedWhere) {
  for (const Failure& row : kFailures) expect_failure(parse_pattern, row);
}

// A pattern that a `macro_rules!` matcher captured (`$p:pat`) reaches the
// macro inside a group without delimiters, and stands as one pattern.
TEST(Pattern, UndelimitedGroupHoldsOnePattern) {
  const struct {
    const char* inside;
    const char* outcome;
  } rows[] = {
      {"A | B", "ok"},
      {"ref x @ 1..=2", "ok"},
      {"x y", "unexpected token"},
      {"", "unexpected end of input, expected a pattern"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.inside);
    text::TokenStream inner = lex_input("Some()");
    text::TokenStream args{text::Group(Delimiter::None, lex_input(row.inside))};
    inner[1] = text::Group(Delimiter::Parenthesis, std::move(args));
    FlatInput input({inner});
    ParseInput in = input.cursor();
    Result<Pattern> p = parse_pattern(in);
    EXPECT_EQ(p.ok() ? (in.is_empty() ? "ok" : "left tokens") : str(p.error().text), row.outcome);
  }
}

TEST(Pattern, DeepNestingEndsInAnError) {
  for (const char* level : {"&", "x @ ", "box ", "&mut "}) {
    SCOPED_TRACE(level);
    std::string text;
    for (int i = 0; i < 100000; ++i) text += level;
    text += "x";
    FlatInput tokens(text);
    ParseInput in = tokens.cursor();
    Result<Pattern> p = parse_pattern(in);
    ASSERT_FALSE(p.ok());
    EXPECT_EQ(str(p.error().text), "pattern is nested too deeply");
  }
  // Groups are built in code, laid out past a buffer's bound: the lexer
  // stops at its own depth bound. Freeing a nested tree recurses, so it
  // stays a few times the bound.
  for (Delimiter d : {Delimiter::Parenthesis, Delimiter::Bracket}) {
    text::TokenStream tokens = lex_input("x");
    for (int i = 0; i < 3000; ++i) tokens = text::TokenStream{text::Group(d, std::move(tokens))};
    FlatInput input({tokens}, FlatInput::Route::Direct);
    ParseInput in = input.cursor();
    Result<Pattern> p = parse_pattern(in);
    ASSERT_FALSE(p.ok());
    EXPECT_EQ(str(p.error().text), "pattern is nested too deeply");
  }
}

// Long lists are loops, not nesting: far more elements than the depth
// bound are accepted.
TEST(Pattern, LongFlatListsAreNotNesting) {
  const FlatList lists[] = {
      {"", "A::B(x, _)", " | ", ""}, {"(", "x", ", ", ")"},          {"[", "1..=2", ", ", "]"},
      {"S { ", "a: 1", ", ", " }"},  {"S(", "ref mut x", ", ", ")"},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.open);
    expect_whole(parse_pattern, flat_list(list, 50000));
  }
}

// The parser runs on the compiler's thread: nesting up to the bound must
// fit in a small stack, and nesting below it must be accepted.
TEST(Pattern, DeepestNestingFitsInOneMebibyteOfStack) {
  const struct {
    const char* open;
    const char* close;
    int levels;
    const char* outcome;
  } cases[] = {
      {"&", "", 2000, "ok"},
      {"&", "", 3000, "pattern is nested too deeply"},
      {"x @ ", "", 2000, "ok"},
      {"S(", ")", 600, "ok"},
      {"[", "]", 600, "ok"},
      {"S { a: ", " }", 600, "ok"},
      {"(", ",)", 1000, "ok"},
      // At the lexer's deepest nesting, whether the bound is met depends on
      // how group levels are counted; either way the parse must end cleanly.
      {"(", ",)", 2040, nullptr},
      {"A | S { a: ", " }", 2040, nullptr},
      {"S(", ")", 2040, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.open) + " x" + std::to_string(c.levels));
    std::string text;
    for (int i = 0; i < c.levels; ++i) text += c.open;
    text += "x";
    for (int i = 0; i < c.levels; ++i) text += c.close;
    FlatInput input(text);
    const std::string outcome = outcome_on_bound_stack(input, parse_pattern);
    if (c.outcome) {
      EXPECT_EQ(outcome, c.outcome);
    } else {
      EXPECT_TRUE(outcome == "ok" || outcome == "pattern is nested too deeply") << outcome;
    }
  }
}

}  // namespace
}  // namespace velmora
