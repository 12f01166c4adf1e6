/*
 * Prints token streams and checks that the text lexes back to the tokens it came from, then tests
 * the helpers these checks are written with. Streams come from `lex_input`, whose trees carry
 * numbered spans, from `lex_template`, whose trees sit at the call site, or from single tokens
 * made by hand. Because of that difference, results are compared either token by token, spans
 * included, or through `shape`, which leaves spans out. The later tests pin the reports of
 * `describe`, `expected_tokens`, `tokens_equal` and `describe_error`, down to their wording.
 */
#include "text/printer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error/render.h"
#include "error/syntax_error.h"
#include "quote/stream_builder.h"
#include "support/flat_input.h"
#include "support/golden.h"
#include "text/lexer.h"
#include "token/limits.h"

namespace velmora::text {
namespace {

// Line breaks and indentation must not change the tokens any more than spaces may, so the round
// trip runs in both styles.
constexpr PrintStyle kStyles[] = {PrintStyle::Compact, PrintStyle::Lines};

// Text whose tokens are hard to print back: spacing that decides jointness,
// tokens that fuse when written together, comments that become attributes.
const char* const kRoundTrips[] = {
    "a+=b",
    "a+ =b",
    "a + = b",
    "a::b::<c>()",
    "a : : b",
    "x=>y",
    "> >",
    ">>=",
    "x?,",
    "x.0.1",
    "t.0 .1",
    "1 .0",
    "1 . 0",
    "2. .x",
    "2. x",
    "1 ..2",
    "1 . .x",
    "0x0_f . .f",
    "1.0.0",
    "0x1 .0",
    "1u8 .0",
    "self.0.as_ref()",
    "1 .e3",
    "(1 .)",
    "a.0.0",
    "'a",
    "&'a T",
    "& 'a T",
    "b 'a",
    "r 'a",
    "'static",
    "'r#a",
    "r#x r#match",
    "x #y",
    "r#a#b",
    "\"a\" \"b\"",
    "1 2",
    "a b",
    "x 1u8",
    "r \"x\"",
    "b 'x'",
    "c \"x\"",
    "br \"x\"",
    "/// outer \"q\"\nfn f() {}",
    "//! inner\nx",
    "/** block */ y",
    "#![attr] #[other] z",
    "a / /b",
    "a/=b",
    "a/ *b",
    "a/ /*c*/ /b",
    "|x| x + 1",
    "move || {}",
    "&&x",
    "& &x",
    "!x",
    "- -1",
    "$x @ ~",
    "a..=b",
    "..",
    "...",
    "let x = if a { b } else { c }; loop { x } y",
    "match x { A => { 1 } B => 2, _ => {} }",
    "struct S<T, U>(Option<T>, U); impl<T> S<T, u8> where T: Copy { fn f(&mut self) -> Poll<Option<Self::Item>> {} }",
    "'\\u{1F600}' \"é🦀\" r#\"raw \"q\"\"#",
};

// The source text itself is not the yardstick, since the printer may space it differently. What
// must hold is that the tokens survive, and that printing them again changes nothing.
TEST(Printer, PrintLexPrintIsAFixedPointAndKeepsEveryToken) {
  for (const char* source : kRoundTrips) {
    const TokenStream tokens = lex_input(source);
    for (PrintStyle style : kStyles) {
      SCOPED_TRACE(std::string(source) + (style == PrintStyle::Lines ? " (lines)" : ""));
      const std::string printed = print(tokens, style);
      const Result<LexedSource> again = lex(printed);
      // An assertion, not an expectation, because the lines below dereference `again`. A text that
      // fails to lex therefore ends the whole test, and later sources are not tried.
      ASSERT_TRUE(again.ok()) << again.error().message() << "\n  printed: " << printed;
      // Same structure, so the same pre-order numbers: equal spans too.
      EXPECT_TOKENS_EQ(again->tokens, tokens) << "printed: " << printed;
      // A second pass must neither add nor drop a space; otherwise text that is printed and lexed
      // repeatedly would keep changing.
      EXPECT_EQ(print(again->tokens, style), printed);
    }
  }
}

TEST(Printer, TemplateTokensRoundTripThroughInputLexing) {
  // Generated spacing (`>` alone before `|`, `'` joint) must survive a
  // print and an input-mode lex.
  for (const char* source : {"|__cx: &mut Context<'_>| {}", "Poll<Option<_>>", "x >>= 1; a && b",
                             "::core::compile_error!{\"m\"}", "a = >b"}) {
    const TokenStream tokens = lex_template(source);
    const std::string printed = print(tokens);
    SCOPED_TRACE(printed);
    // Compared by shape because the spans cannot match: the template's tokens are at the call
    // site, while the relexed ones are numbered.
    EXPECT_EQ(shape(lex_input(printed)), shape(tokens));
  }
}

// Each row is a template and its exact Compact text. Spaces inside braces go, so `{ b }` prints as
// `{b}`, while the spaces around the block stay.
TEST(Printer, CompactOutputReadsLikeRust) {
  const std::pair<const char*, const char*> kCases[] = {
      {"::core::compile_error!{\"msg\"}", "::core::compile_error!{\"msg\"}"},
      {"let mut _fut0 = __velmora_crate::future::maybe_done(fut);",
       "let mut _fut0 = __velmora_crate::future::maybe_done(fut);"},
      {"if (a) { b } else { c }", "if (a) {b} else {c}"},
      {"f(x)(y)[0]", "f(x)(y)[0]"},
      {"#[test] fn f() {}", "#[test] fn f() {}"},
      {"panic!(\"x\"); return -1; *x = !y", "panic!(\"x\"); return -1; *x = !y"},
      {"fn f(&mut self, x: &T) {}", "fn f(&mut self, x: &T) {}"},
      {"impl ::T for X {}", "impl ::T for X {}"},
      {"a != b", "a != b"},
      {"x.0.as_ref()", "x.0.as_ref()"},
      {"x.0 .1", "x.0 .1"},
      {"a: T", "a: T"},
      {"x?.y", "x? .y"},  // `?` is alone: written next to `.` it would be joint
  };
  for (const auto& [source, printed] : kCases)
    EXPECT_EQ(print(lex_template(source)), printed) << source;
}

// Each open block indents by four spaces, so the `2`, inside three blocks, stands at column 13.
// Nothing follows the last token, not even a line end.
TEST(Printer, LinesStyleBreaksBlocksStatementsAndArms) {
  EXPECT_EQ(
      print(lex_template("{ let x = 1; match x { A => 1, B => { 2 } } } y"), PrintStyle::Lines),
      "{\n"
      "    let x = 1;\n"
      "    match x {\n"
      "        A => 1,\n"
      "        B => {\n"
      "            2\n"
      "        }\n"
      "    }\n"
      "}\n"
      "y");
  // No line ends between generic arguments, inside parentheses or at an
  // empty block; a block followed by `else` keeps it on its line.
  EXPECT_EQ(
      print(lex_template("{ struct S<A, B>(A, B); if a {} else { f(x, y) } }"), PrintStyle::Lines),
      "{\n"
      "    struct S < A, B > (A, B);\n"
      "    if a {} else {\n"
      "        f(x, y)\n"
      "    }\n"
      "}");
}

TEST(Printer, BuiltStreamsThatNoLexerMakesStillPrintApart) {
  // Tokens made one by one, spacing as given: the printer keeps them apart
  // wherever the text would otherwise fuse, and the text lexes back to
  // them. A joint `/` before `/` or `*` cannot stay joint (that would be a
  // comment): it comes back alone.
  struct Case {
    TokenStream tokens;
    const char* printed;
    // Written in the notation of `shape`: tokens separated by spaces, with `~` after a joint
    // punct. The text `+=` thus reads back as `+~ =`.
    const char* lexed_back;
  };
  // The spaces appear only where they are needed. `1`, `.`, `0` written together would lex as one
  // float, hence `1 .0`, but in `1.x` the letter cannot continue the number. Likewise `b` and `r`
  // stay clear of a quote that would turn them into a literal's prefix.
  const Case kCases[] = {
      {{make_literal("1"), make_ident("u8")}, "1 u8", "1 u8"},
      {{make_literal("1"), make_punct('.'), make_literal("0")}, "1 .0", "1 . 0"},
      {{Group(Delimiter::Parenthesis, {make_literal("0x1"), make_punct('.')})},
       "(0x1 .)",
       "(0x1 .)"},
      {{make_literal("1"), make_punct('.'), make_ident("x")}, "1.x", "1 . x"},
      {{make_literal("2."), make_punct('.'), make_ident("x")}, "2. .x", "2. . x"},
      {{make_ident("b"), make_literal("'a'")}, "b 'a'", "b 'a'"},
      {{make_ident("r"), make_literal("\"a\"")}, "r \"a\"", "r \"a\""},
      {{make_ident("x"), make_punct('#')}, "x #", "x #"},
      {{make_punct('+'), make_punct('=')}, "+ =", "+ ="},
      {{make_punct('+', Spacing::Joint), make_punct('=')}, "+=", "+~ ="},
      {{make_punct('/', Spacing::Joint), make_punct('/')}, "/ /", "/ /"},
      {{make_punct('/', Spacing::Joint), make_punct('*')}, "/ *", "/ *"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(print(c.tokens), c.printed);
    // Compared with the row's own column, not with the shape of `c.tokens`, because the joint `/`
    // rows come back with different spacing.
    EXPECT_EQ(shape(lex_input(print(c.tokens))), c.lexed_back) << c.printed;
  }
}

// The text keeps no trace of such a group: `b + c` after `*` prints without parentheses, so lexing
// it again would give one flat list of tokens.
TEST(Printer, GroupsWithoutDelimitersPrintTheirContents) {
  const TokenStream tokens = {make_ident("a"), make_punct('*'),
                              Group(Delimiter::None, lex_template("b + c")), make_ident("d")};
  EXPECT_EQ(print(tokens), "a * b + c d");
  // An empty group leaves no stray space either.
  EXPECT_EQ(print({Group(Delimiter::None, {})}), "");
}

TEST(Printer, DeepNestingPrintsAndRoundTrips) {
  // The `x` is a token, not a group, so the nesting is exactly `kMaxGroupDepth`, which `lex_input`
  // must still accept.
  const std::string deepest =
      std::string(kMaxGroupDepth, '(') + "x" + std::string(kMaxGroupDepth, ')');
  const TokenStream tokens = lex_input(deepest);
  EXPECT_EQ(print(tokens), deepest);
  const std::string lines =
      print(lex_input(std::string(kMaxGroupDepth, '{') + std::string(kMaxGroupDepth, '}')),
            PrintStyle::Lines);
  // Both sides come from `lex_input`, so their spans are numbered alike and can be compared too.
  EXPECT_TOKENS_EQ(lex_input(lines),
                   lex_input(std::string(kMaxGroupDepth, '{') + std::string(kMaxGroupDepth, '}')));
}

// The golden helpers that every expansion test relies on.

TEST(GoldenSupport, DescribeShowsKindTextSpacingAndSpan) {
  const LexedSource input = lex_located("f(x+=1)");
  TokenStream built = lex_template("g");
  // The whole `(…)` tree is taken over from the input, so it and its contents keep their own spans
  // and are not marked `built`.
  built.push_back(input.tokens[1]);
  // Borrows the span of `x`, tree 3 in pre-order, but is made here. The report must show both
  // facts: `@#3` and `built`.
  built.push_back(make_ident("y", Span{3}));
  built.push_back(make_punct(';', Spacing::Alone, Span{2, SpanPart::Close}));
  EXPECT_EQ(describe(built),
            "ident `g` @call\n"
            "group () @#2\n"
            "  ident `x` @#3\n"
            "  punct `+` joint @#4\n"
            "  punct `=` alone @#5\n"
            "  literal `1` @#6\n"
            "ident `y` @#3 built\n"
            "punct `;` alone @#2:close built\n");
  // With the source at hand, numbers become line and column. Group 2 is placed at its opening
  // parenthesis, 1:2, and its close part at 1:7.
  EXPECT_EQ(describe(built, input),
            "ident `g` @call\n"
            "group () @1:2\n"
            "  ident `x` @1:3\n"
            "  punct `+` joint @1:4\n"
            "  punct `=` alone @1:5\n"
            "  literal `1` @1:6\n"
            "ident `y` @1:3 built\n"
            "punct `;` alone @1:7 built\n");
}

TEST(GoldenSupport, ExpectedTokensSpliceTheInputsOwnTrees) {
  const TokenStream input = lex_input("a = fut(x) => a, b");
  // `$(…)` stands for the input's own trees with that text, and `$k(…)` picks the k-th occurrence.
  // Here `a` is both tree 1 and tree 8, so `$2(a)` yields `@#8` and `$1(a)` yields `@#1`.
  // Everything outside the pieces is at the call site.
  const TokenStream expected = expected_tokens("f($(fut(x))); g($2(a), $1(a)) + $(b)", input);
  EXPECT_EQ(describe(expected),
            "ident `f` @call\n"
            "group () @call\n"
            "  ident `fut` @#3\n"
            "  group () @#4\n"
            "    ident `x` @#5\n"
            "punct `;` alone @call\n"
            "ident `g` @call\n"
            "group () @call\n"
            "  ident `a` @#8\n"
            "  punct `,` alone @call\n"
            "  ident `a` @#1\n"
            "punct `+` alone @call\n"
            "ident `b` @#10\n");
}

TEST(GoldenSupport, ExpectedTokensRejectMissingAndAmbiguousPieces) {
  const TokenStream input = lex_input("a, a");
  const std::pair<const char*, const char*> kCases[] = {
      {"$(a)", "input piece `a` occurs 2 times in the input; name one as `$k(a)`"},
      {"$(z)", "input piece `z` is not in the input"},
      {"$3(a)", "input piece `a` occurs only 2 times in the input, not 3"},
      {"$()", "empty input piece `$()`"},
  };
  for (const auto& [text, message] : kCases) {
    ::testing::TestPartResultArray failures;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      // The failure is what is wanted here, so the reporter catches it and the returned tokens are
      // ignored. The inner scope must close before the checks below, or their own failures would
      // be caught as well.
      expected_tokens(text, input);
    }
    // Exactly one failure: a bad piece must not set off others, and reading entry 0 below needs it
    // to exist.
    ASSERT_EQ(failures.size(), 1) << text;
    const std::string reported = failures.GetTestPartResult(0).message();
    EXPECT_NE(reported.find(message), std::string::npos) << reported;
  }
}

TEST(GoldenSupport, TokensEqualNamesTheFirstDifference) {
  const TokenStream a = lex_template("f(x, { y + z })");
  EXPECT_TRUE(tokens_equal(a, lex_template("f(x, { y + z })")));

  const ::testing::AssertionResult spacing = tokens_equal(a, lex_template("f(x, { y += z })"));
  ASSERT_FALSE(spacing);
  const std::string report = spacing.message();
  // The path counts trees from 0 at each level: the parentheses are tree 1 after `f`, the braces
  // tree 2 after `x` and `,`, and `+` is tree 1 after `y`. The extra `=` is not reported, because
  // the joint `+` before it already differs.
  EXPECT_NE(report.find("differ at 1/2/1 (inside `(` at 1 > `{` at 2)"), std::string::npos)
      << report;
  EXPECT_NE(report.find("actual:   punct `+` alone @call"), std::string::npos) << report;
  EXPECT_NE(report.find("expected: punct `+` joint @call"), std::string::npos) << report;

  // When one stream is a prefix of the other, the side that runs out is shown as `(end)`.
  const ::testing::AssertionResult shorter =
      tokens_equal(lex_template("f(x)"), lex_template("f(x) y"));
  ASSERT_FALSE(shorter);
  EXPECT_NE(std::string(shorter.message()).find("actual:   (end)"), std::string::npos);

  // Spans and origins count: the same text at another span differs.
  const TokenStream input = lex_input("x");
  EXPECT_FALSE(tokens_equal(input, lex_template("x")));
  TokenStream built = lex_template("x");
  // Now the text and the span number both match the input's `x`, which leaves only the origin to
  // tell them apart.
  built[0].set_span(Span{1});
  EXPECT_FALSE(tokens_equal(input, built));
}

TEST(GoldenSupport, DescribeErrorLocatesEachMessage) {
  FlatInput input("a,\n  (b c)");
  // Three errors rendered one after another, read back as the compiler
  // gets them.
  StreamBuilder out(input.arena());
  render(SyntaxError("expected `,`", Span{5}), out);
  // Tree 3 is the parenthesised group, so its close part is the `)` at 2:7, just after `c`, tree
  // 5, at 2:6.
  render(SyntaxError("unexpected end of input, expected an expression", Span{3, SpanPart::Close}),
         out);
  // The quotes inside the message must come back as they went in, and a call-site span has no line
  // or column to show.
  render(SyntaxError("at \"the\" call site", Span::call_site()), out);
  EXPECT_EQ(describe_error(input.output(out), input.source()),
            "expected `,` @ 2:6\n"
            "unexpected end of input, expected an expression @ 2:7\n"
            "at \"the\" call site @ call site");
  // Tokens that are not an error are described as such, with their text, so a failed comparison
  // shows what was produced instead.
  EXPECT_EQ(describe_error(lex_template("x + 1"), input.source()), "not a compile error: x + 1");
}

}  // namespace
}  // namespace velmora::text
