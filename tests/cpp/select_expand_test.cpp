// `select!` and `select_biased!` on what no golden file holds: the message
// literal's value, nesting at the depth bound, and ten thousand cases. The
// expansions themselves, token by token, are the golden files of
// tests/golden/select and tests/golden/select_biased.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expand/select/select.h"
#include "support/golden.h"
#include "support/stack.h"
#include "text/lexer.h"
#include "text/printer.h"

namespace velmora {
namespace {

TEST(SelectExpand, SelectBiasedIsTheInnerRoutineWithoutShuffle) {
  const TokenStream input = lex_input("v = fut => v, w = make() => w * 2, complete => 0");
  EXPECT_TOKENS_EQ(select_inner(input, false), select_biased(input));
  EXPECT_TOKENS_EQ(select_inner(input, true), select(input));
}

// The panic message as the user reads it: the string continuation drops the
// line break and the indentation after the comma.
TEST(SelectExpand, MessageLiteral) {
  const TokenStream out = select_biased(TokenStream{});
  const Literal* literal = nullptr;
  for (const TokenTree* t : preorder(out))
    if (t->literal()) {
      ASSERT_EQ(literal, nullptr) << "a second literal: " << t->literal()->text;
      literal = t->literal();
    }
  ASSERT_NE(literal, nullptr);
  EXPECT_EQ(literal->text.size(), 103u);
  EXPECT_EQ(literal->span, Span::call_site());
  EXPECT_EQ(string_literal_value(literal->text),
            "all futures in select! were completed,but no `complete =>` handler was provided");
}

// The dispatch `match`, whose exhaustiveness error rustc reports at its
// scrutinee, is placed at the first pattern that may not match every value,
// else at the first pattern; without a future case it stays at the call site.
TEST(SelectExpand, DispatchIsPlacedAtTheFirstPatternThatMayNotMatch) {
  struct Case {
    const char* input;
    const char* pattern;  // the input piece the `match` is placed at, or null
  };
  const Case cases[] = {
      {"x = f => 1, Some(y) = g => 2", "Some"},
      {"(a, _) = f => 1, (c, 0) = g => 2", "(c, 0)"},
      {"mut x = f => 1, ref y = g => 2, Z = h => 3", "Z"},
      {"x = f => 1, y = g => 2, default => 3", "x"},
      {"_ = f => 1, None = g => 2", "None"},
      {"complete => 1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const TokenStream input = lex_input(c.input);
    const TokenStream out = select_biased(input);
    ASSERT_EQ(out.size(), 1u);
    const TokenStream& block = out[0].group()->tokens();
    ASSERT_GE(block.size(), 3u);
    const TokenTree& match = block[block.size() - 3];
    ASSERT_TRUE(match.is_ident("match"));
    const Span want =
        c.pattern ? Span::located_at(
                        expected_tokens(std::string("$(") + c.pattern + ")", input).front().span())
                  : Span::call_site();
    EXPECT_EQ(match.span(), want);
    EXPECT_EQ(block[block.size() - 2].span(), want);  // `__select_result`
  }
}

// Nesting about as deep as rustc's own parser survives, in a pattern, an
// operand and a handler, expands on a 1 MiB stack, and each of the three
// comes back whole as the input's own tree.
TEST(SelectExpand, DeepNestingExpands) {
  const size_t depth = 1000;
  const std::string open(depth, '('), close(depth, ')');
  const TokenStream input =
      lex_input(open + "p" + close + " = " + open + "f" + close + " => " + open + "h" + close);
  ASSERT_EQ(input.size(), 6u) << print(input);  // pattern = operand = > handler
  TokenStream out;
  run_with_stack(1 << 20, [&] { out = select_biased(input); });
  ASSERT_EQ(out.size(), 1u) << print(out);
  ASSERT_TRUE(out[0].group()) << print(out);
  const std::vector<const TokenTree*> trees = preorder(out);
  for (size_t piece : {0, 2, 5}) {
    const uint32_t origin = input[piece].origin();
    EXPECT_TRUE(std::any_of(trees.begin(), trees.end(),
                            [&](const TokenTree* t) { return t->origin() == origin; }))
        << "input piece " << piece << " is not handed back";
  }
}

// Far deeper nesting, built in code beyond what the lexer nests, is a clean
// error in each of the three places, on a 1 MiB stack.
TEST(SelectExpand, DeeperNestingIsACleanError) {
  const char* const places[] = {"pattern", "operand", "handler"};
  for (size_t place = 0; place < 3; ++place) {
    SCOPED_TRACE(places[place]);
    const DeepParentheses nested({make_ident("x")}, 100000);
    TokenStream input;
    for (size_t piece = 0; piece < 3; ++piece) {
      if (piece == place) {
        append(input, nested.tokens());
      } else {
        input.push_back(make_ident("y"));
      }
      if (piece < 2) append(input, lex_template(piece == 0 ? "=" : "=>"));
    }
    TokenStream out;
    run_with_stack(1 << 20, [&] { out = select(input); });
    ASSERT_EQ(out.size(), 8u) << print(out);
    EXPECT_TRUE(out[5].is_ident("compile_error"));
    const std::string& message = out[7].group()->tokens().at(0).literal()->text;
    EXPECT_TRUE(message.ends_with("nested too deeply\"")) << message;
  }
}

// Ten thousand cases expand in full, every list in case order: the enum's
// variants, the operand bindings, the array of pollers and the arms.
TEST(SelectExpand, TenThousandCases) {
  const size_t n = 10000;
  std::string input;
  for (size_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    input += "x = f" + k + "() => " + k + ",\n";
  }
  const TokenStream out = select(lex_input(input));
  ASSERT_EQ(out.size(), 1u) << print(out).substr(0, 200);
  const std::vector<const TokenTree*> trees = preorder(out);
  // The texts of the trees that `keep` picks, in pre-order.
  const auto texts = [&](auto keep) {
    std::vector<std::string> found;
    for (const TokenTree* t : trees) {
      if (const Ident* i = t->ident(); i && keep(i->text)) found.push_back(i->text);
      if (const Literal* l = t->literal(); l && keep(l->text)) found.push_back(l->text);
    }
    return found;
  };
  std::vector<std::string> handlers, operands, variants;
  for (size_t i = 0; i < n; ++i) {
    handlers.push_back(std::to_string(i));
    operands.push_back("f" + std::to_string(i));
    variants.push_back("_" + std::to_string(i));
  }
  EXPECT_EQ(texts([](const std::string& s) { return s[0] >= '0' && s[0] <= '9'; }), handlers);
  EXPECT_EQ(texts([](const std::string& s) { return s[0] == 'f' && s.size() > 1 && s[1] <= '9'; }),
            operands);

  const TokenStream& block = out[0].group()->tokens();
  // `enum __PrivResult<…> { _0(_0), … }`: the variants are the brace
  // group's identifiers.
  ASSERT_TRUE(block.size() > 2 && block[0].is_ident("enum"));
  const auto brace = std::find_if(block.begin(), block.end(), [](const TokenTree& t) {
    return t.group() && t.group()->delimiter == Delimiter::Brace;
  });
  ASSERT_NE(brace, block.end());
  std::vector<std::string> declared;
  for (const TokenTree& t : brace->group()->tokens())
    if (t.ident()) declared.push_back(t.ident()->text);
  EXPECT_EQ(declared, variants);
  // `let mut __select_arr = [_0, _1, …];`
  std::vector<std::string> array;
  for (size_t i = 0; i + 2 < trees.size(); ++i)
    if (trees[i]->is_ident("__select_arr") && trees[i + 1]->is_punct('=')) {
      for (const TokenTree& t : trees[i + 2]->group()->tokens())
        if (t.ident()) array.push_back(t.ident()->text);
    }
  EXPECT_EQ(array, variants);
}

}  // namespace
}  // namespace velmora
