// `select!` and `select_biased!` on what no golden file holds: the message
// literal's value, nesting at the depth bound, and ten thousand cases. The
// expansions themselves, token by token, are the golden files of
// tests/golden/select and tests/golden/select_biased.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "expand/select/select.h"
#include "support/flat_input.h"
#include "support/golden.h"
#include "support/stack.h"
#include "text/host.h"
#include "text/lexer.h"
#include "text/printer.h"

namespace velmora {
namespace {

using Expander = void (*)(TokenStream, StreamBuilder&);

// The expansion of `input`'s stream, read back as the compiler sees it.
text::TokenStream expanded(FlatInput& input, Expander expand) {
  StreamBuilder out(input.arena());
  expand(input.stream(), out);
  return input.output(out);
}

TEST(SelectExpand, SelectBiasedIsTheInnerRoutineWithoutShuffle) {
  FlatInput input("v = fut => v, w = make() => w * 2, complete => 0");
  const auto inner = [&](bool shuffle) {
    StreamBuilder out(input.arena());
    select_inner(input.stream(), shuffle, out);
    return input.output(out);
  };
  EXPECT_TOKENS_EQ(inner(false), expanded(input, select_biased));
  EXPECT_TOKENS_EQ(inner(true), expanded(input, select));
}

// The panic message as the user reads it: the string continuation drops the
// line break and the indentation after the comma.
TEST(SelectExpand, MessageLiteral) {
  FlatInput input("");
  const text::TokenStream out = expanded(input, select_biased);
  const text::Literal* literal = nullptr;
  for (const text::TokenTree* t : preorder(out))
    if (t->literal()) {
      ASSERT_EQ(literal, nullptr) << "a second literal: " << t->literal()->text;
      literal = t->literal();
    }
  ASSERT_NE(literal, nullptr);
  EXPECT_EQ(literal->text.size(), 103u);
  EXPECT_EQ(literal->span, Span::call_site());
  EXPECT_EQ(text::string_literal_value(literal->text),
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
    FlatInput input(c.input);
    const text::TokenStream out = expanded(input, select_biased);
    ASSERT_EQ(out.size(), 1u);
    const text::TokenStream& block = out[0].group()->tokens();
    ASSERT_GE(block.size(), 3u);
    const text::TokenTree& match = block[block.size() - 3];
    ASSERT_TRUE(match.is_ident("match"));
    const Span want =
        c.pattern
            ? Span::located_at(expected_tokens(std::string("$(") + c.pattern + ")", input.lexed())
                                   .front()
                                   .span())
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
  FlatInput input(open + "p" + close + " = " + open + "f" + close + " => " + open + "h" + close);
  const text::TokenStream& lexed = input.lexed();
  ASSERT_EQ(lexed.size(), 6u) << text::print(lexed);  // pattern = operand = > handler
  StreamBuilder built(input.arena());
  run_with_stack(1 << 20, [&] { select_biased(input.stream(), built); });
  const text::TokenStream out = input.output(built);
  ASSERT_EQ(out.size(), 1u) << text::print(out);
  ASSERT_TRUE(out[0].group()) << text::print(out);
  const std::vector<const text::TokenTree*> trees = preorder(out);
  for (size_t piece : {0, 2, 5}) {
    const uint32_t origin = lexed[piece].origin();
    EXPECT_TRUE(std::any_of(trees.begin(), trees.end(),
                            [&](const text::TokenTree* t) { return t->origin() == origin; }))
        << "input piece " << piece << " is not handed back";
  }
}

// Far deeper nesting, built in code beyond what the lexer and the input
// buffer nest, is a clean error in each of the three places, on a 1 MiB
// stack.
TEST(SelectExpand, DeeperNestingIsACleanError) {
  const char* const places[] = {"pattern", "operand", "handler"};
  for (size_t place = 0; place < 3; ++place) {
    SCOPED_TRACE(places[place]);
    const DeepParentheses nested({text::make_ident("x")}, 100000);
    text::TokenStream tokens;
    for (size_t piece = 0; piece < 3; ++piece) {
      if (piece == place) {
        text::append(tokens, nested.tokens());
      } else {
        tokens.push_back(text::make_ident("y"));
      }
      if (piece < 2) text::append(tokens, lex_template(piece == 0 ? "=" : "=>"));
    }
    FlatInput input({tokens}, FlatInput::Route::Direct);
    StreamBuilder built(input.arena());
    run_with_stack(1 << 20, [&] { select(input.stream(), built); });
    const text::TokenStream out = input.output(built);
    ASSERT_EQ(out.size(), 8u) << text::print(out);
    EXPECT_TRUE(out[5].is_ident("compile_error"));
    const std::string& message = out[7].group()->tokens().at(0).literal()->text;
    EXPECT_TRUE(message.ends_with("nested too deeply\"")) << message;
  }
}

// Ten thousand cases expand in full, every list in case order: the enum's
// variants, the operand bindings, the array of pollers and the arms.
TEST(SelectExpand, TenThousandCases) {
  const size_t n = 10000;
  std::string text;
  for (size_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    text += "x = f" + k + "() => " + k + ",\n";
  }
  FlatInput input(text);
  const text::TokenStream out = expanded(input, select);
  ASSERT_EQ(out.size(), 1u) << text::print(out).substr(0, 200);
  const std::vector<const text::TokenTree*> trees = preorder(out);
  // The texts of the trees that `keep` picks, in pre-order.
  const auto texts = [&](auto keep) {
    std::vector<std::string> found;
    for (const text::TokenTree* t : trees) {
      if (const text::Ident* i = t->ident(); i && keep(i->text)) found.push_back(i->text);
      if (const text::Literal* l = t->literal(); l && keep(l->text)) found.push_back(l->text);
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

  const text::TokenStream& block = out[0].group()->tokens();
  // `enum __PrivResult<…> { _0(_0), … }`: the variants are the brace
  // group's identifiers.
  ASSERT_TRUE(block.size() > 2 && block[0].is_ident("enum"));
  const auto brace = std::find_if(block.begin(), block.end(), [](const text::TokenTree& t) {
    return t.group() && t.group()->delimiter == Delimiter::Brace;
  });
  ASSERT_NE(brace, block.end());
  std::vector<std::string> declared;
  for (const text::TokenTree& t : brace->group()->tokens())
    if (t.ident()) declared.push_back(t.ident()->text);
  EXPECT_EQ(declared, variants);
  // `let mut __select_arr = [_0, _1, …];`
  std::vector<std::string> array;
  for (size_t i = 0; i + 2 < trees.size(); ++i)
    if (trees[i]->is_ident("__select_arr") && trees[i + 1]->is_punct('=')) {
      for (const text::TokenTree& t : trees[i + 2]->group()->tokens())
        if (t.ident()) array.push_back(t.ident()->text);
    }
  EXPECT_EQ(array, variants);
}

}  // namespace
}  // namespace velmora
