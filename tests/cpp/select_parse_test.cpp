// The select input parser: cases, the `complete` keyword, the comma rule
// after handlers, and the errors with their places.
#include <gtest/gtest.h>

#include <string>

#include "error/render.h"
#include "expand/select/keyword.h"
#include "expand/select/select.h"
#include "support/flat_input.h"
#include "support/golden.h"
#include "text/printer.h"

namespace velmora {
namespace {

// The record on one line: `complete: …; default: …; pat = fut => handler; …`
// in record order, each node printed from its input trees.
std::string summary(const Select& s, const FlatInput& input) {
  std::string out;
  auto add = [&out](const std::string& piece) {
    if (!out.empty()) out += "; ";
    out += piece;
  };
  const auto printed = [&](TokenStream node) { return text::print(input.trees(node)); };
  if (s.has_complete) add("complete: " + printed(s.complete_handler.tokens));
  if (s.has_default) add("default: " + printed(s.default_handler.tokens));
  EXPECT_EQ(s.future_exprs.size, s.future_handlers.size);
  for (uint32_t i = 0; i < s.future_exprs.size && i < s.future_handlers.size; ++i) {
    add(printed(s.future_handlers[i].pattern.tokens) + " = " + printed(s.future_exprs[i].tokens) +
        " => " + printed(s.future_handlers[i].handler.tokens));
  }
  return out.empty() ? "(empty)" : out;
}

// The summary of a successful parse, or "error: message @ line:column".
std::string parse(std::string_view text) {
  FlatInput input(text);
  ParseInput in = input.cursor();
  Result<Select> parsed = parse_select(in);
  if (!parsed) {
    StreamBuilder out(input.arena());
    render(parsed.error(), out);
    return "error: " + describe_error(input.output(out), input.source());
  }
  EXPECT_TRUE(in.is_empty()) << text;
  return summary(parsed.value(), input);
}

struct ParseCase {
  const char* input;
  const char* expected;
};

// Summaries are compared as tokens, so the printer's choice of spaces does
// not matter; errors are compared as text.
std::string normalized(std::string_view summary) {
  if (summary.starts_with("error: ")) return std::string(summary);
  return text::print(lex_input(summary));
}

void check_table(std::initializer_list<ParseCase> cases) {
  for (const ParseCase& c : cases) {
    EXPECT_EQ(normalized(parse(c.input)), normalized(c.expected)) << "input: " << c.input;
  }
}

TEST(SelectParse, Cases) {
  check_table({
      {"", "(empty)"},
      {"default => x", "default: x"},
      {"complete => x", "complete: x"},
      {"a = f => x", "a = f => x"},
      {"a = f => x,", "a = f => x"},
      {"v = fut => v, w = make() => w * 2, complete => 0",
       "complete: 0; v = fut => v; w = make() => w * 2"},
      // Special cases may stand anywhere; their place is not kept.
      {"complete => a, x = f => b, default => c", "complete: a; default: c; x = f => b"},
      {"x = f => b, default => c, complete => a", "complete: a; default: c; x = f => b"},
      {"p = f => 1, complete => c, q = g => 2, default => d, r = h => 3",
       "complete: c; default: d; p = f => 1; q = g => 2; r = h => 3"},
      // Only the plain identifier is the keyword.
      {"r#complete = f => x", "r#complete = f => x"},
      {"Complete = f => x", "Complete = f => x"},
      {"r#default = f => x", "r#default = f => x"},
      // The future expression takes the full grammar, struct literals included.
      {"s = S { a: 1 } => x", "s = S { a: 1 } => x"},
      {"x = a == b => x", "x = a == b => x"},
      {"x = a = b => x", "x = a = b => x"},
      {"x = |a| a + 1 => x", "x = |a| a + 1 => x"},
      {"x = async { 1 } => x", "x = async { 1 } => x"},
  });
}

// After a plain block (labels and outer attributes allowed) the comma is
// optional; after any other handler it is required unless the input ends.
TEST(SelectParse, CommaAfterHandlers) {
  check_table({
      {"a = f => { x } b = g => y", "a = f => { x }; b = g => y"},
      {"a = f => { x }, b = g => y", "a = f => { x }; b = g => y"},
      {"a = f => 'l: { x } b = g => y", "a = f => 'l: { x }; b = g => y"},
      {"a = f => #[allow(unused)] { x } b = g => y", "a = f => #[allow(unused)] { x }; b = g => y"},
      {"complete => { a } default => { b }", "complete: { a }; default: { b }"},
      // A block handler is not continued by a binary operator: `- 1` begins
      // the next case's pattern.
      {"a = f => { x } - 1 = g => y", "a = f => { x }; -1 = g => y"},
      // Block-like but not blocks: a comma must follow unless they end the input.
      {"a = f => if c { 1 } else { 2 }", "a = f => if c { 1 } else { 2 }"},
      {"a = f => match x { _ => 1 }", "a = f => match x { _ => 1 }"},
      {"a = f => x b = g => y", "error: expected `,` @ 1:12"},
      {"a = f => if c { 1 } else { 2 } b = g => y", "error: expected `,` @ 1:32"},
      {"a = f => match x { _ => 1 } b = g => y", "error: expected `,` @ 1:29"},
      {"a = f => unsafe { x } b = g => y", "error: expected `,` @ 1:23"},
      {"a = f => async { x } b = g => y", "error: expected `,` @ 1:22"},
      {"a = f => const { 1 } b = g => y", "error: expected `,` @ 1:22"},
      {"a = f => loop {} b = g => y", "error: expected `,` @ 1:18"},
      {"a = f => while c {} b = g => y", "error: expected `,` @ 1:21"},
      {"a = f => for i in v {} b = g => y", "error: expected `,` @ 1:24"},
      // A method call or `?` continues a block, which then needs a comma.
      {"a = f => { x }.len() b = g => y", "error: expected `,` @ 1:22"},
      {"a = f => { x }? b = g => y", "error: expected `,` @ 1:17"},
      {"x = f => y; z = g => w", "error: expected `,` @ 1:11"},
  });
}

TEST(SelectParse, Errors) {
  check_table({
      // A repeated special case fails at its keyword, before anything of it
      // is consumed, also with cases between the two.
      {"complete => a, complete => b",
       "error: multiple `complete` cases found, only one allowed @ 1:16"},
      {"complete => a, x = f => b, complete => c",
       "error: multiple `complete` cases found, only one allowed @ 1:28"},
      {"default => a, default => b",
       "error: multiple `default` cases found, only one allowed @ 1:15"},
      {"default => { a } x = f => b, default => c",
       "error: multiple `default` cases found, only one allowed @ 1:30"},
      // The special cases are read from their first token alone.
      {"complete = f => x", "error: expected `=>` @ 1:10"},
      {"default(x) = f => y", "error: expected `=>` @ 1:8"},
      // Where the pattern parse meets a comma.
      {"a = f => x,,", "error: expected a pattern @ 1:12"},
      {",", "error: expected a pattern @ 1:1"},
      {"a = f => x, , b = g => y", "error: expected a pattern @ 1:13"},
      // Missing pieces of a future case; `=` is not the start of `=>`.
      {"a => x", "error: expected `=` @ 1:3"},
      {"a == f => x", "error: expected `=` @ 1:3"},
      {"x = f => y => z", "error: expected `,` @ 1:12"},
      // The input ends where a token is still required.
      {"a", "error: unexpected end of input, expected `=` @ call site"},
      {"a = f", "error: unexpected end of input, expected `=>` @ call site"},
      {"a = f =>", "error: unexpected end of input, expected an expression @ call site"},
      {"complete", "error: unexpected end of input, expected `=>` @ call site"},
  });
}

// Each pattern is taken whole, up to the `=` of its case.
TEST(SelectParse, PatternsOfEveryForm) {
  const char* patterns[] = {
      "x",
      "_",
      "mut x",
      "ref mut x",
      "x @ Some(_)",
      "ref x @ 1..=5",
      "| A | B",
      "Some(v) | None",
      "-1",
      "-1..=5",
      "'a'..='z'",
      "0..",
      "..=9",
      "b'a'...b'z'",
      "\"text\"",
      "(a, .., z)",
      "[first, rest @ ..]",
      "&mut (a, b)",
      "&&x",
      "E::V { a, ref mut b, c: 1, .. }",
      "S(a, _, ..)",
      "<T as Tr>::C",
      "a::b::<u8>::C",
      "m!(q)",
      "(x)",
      "((Some(a) | None, [b, ..]))",
  };
  for (const char* pattern : patterns) {
    const std::string input = std::string(pattern) + " = f => x";
    EXPECT_EQ(parse(input), text::print(lex_input(pattern)) + " = f => x")
        << "pattern: " << pattern;
  }
}

// The record holds the input's own trees, with their spans.
TEST(SelectParse, NodesKeepTheirInputTokens) {
  FlatInput input("Some(v) | None = make(1) => v * 2, complete => { 0 }");
  ParseInput in = input.cursor();
  Result<Select> parsed = parse_select(in);
  ASSERT_TRUE(parsed.ok()) << str(parsed.error().message());
  const Select& s = parsed.value();
  ASSERT_EQ(s.future_exprs.size, 1u);
  const text::TokenStream& lexed = input.lexed();
  EXPECT_TOKENS_EQ(input.trees(s.future_handlers[0].pattern.tokens),
                   expected_tokens("$(Some(v) | None)", lexed));
  EXPECT_TOKENS_EQ(input.trees(s.future_exprs[0].tokens), expected_tokens("$(make(1))", lexed));
  EXPECT_TOKENS_EQ(input.trees(s.future_handlers[0].handler.tokens),
                   expected_tokens("$(v * 2)", lexed));
  ASSERT_TRUE(s.has_complete);
  EXPECT_TOKENS_EQ(input.trees(s.complete_handler.tokens), expected_tokens("$({ 0 })", lexed));
  EXPECT_FALSE(s.has_default);
}

TEST(SelectKeyword, MatchesOnlyThePlainIdentifier) {
  FlatInput input("complete r#complete Complete completed");
  const TokenStream all = input.stream();
  size_t i = 0;
  for (const TokenTree* t = all.begin; t != all.end; t = t->next(), ++i) {
    ParseInput in(TokenStream{t, all.end}, input.arena());
    EXPECT_EQ(kw::complete::peek(in), i == 0) << i;
    Result<kw::complete> keyword = kw::complete::parse(in);
    EXPECT_EQ(keyword.ok(), i == 0) << i;
    if (i == 0) {
      EXPECT_EQ(keyword->span, t->span());
      EXPECT_EQ(input.index_of(in.position()), 1u);
    } else {
      EXPECT_EQ(str(keyword.error().text), "expected `complete`") << i;
      EXPECT_EQ(keyword.error().start, t->span()) << i;
      EXPECT_EQ(keyword.error().end, t->span()) << i;
      EXPECT_EQ(in.position(), t) << i;
    }
  }
  EXPECT_EQ(i, 4u);
}

}  // namespace
}  // namespace velmora
