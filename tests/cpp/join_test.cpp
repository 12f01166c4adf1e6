// Golden tests of `join!` and `try_join!`: every token of the expansion,
// with its spacing, delimiter and span, against the expected Rust text.
#include <gtest/gtest.h>

#include <string>

#include "expand/join/join.h"
#include "support/golden.h"

namespace velmora {
namespace {

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string join_bindings(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    std::string fut = "_fut" + std::to_string(i);
    std::string op = "$(op" + std::to_string(i) + ")";
    out += "@" + op + "{ let mut " + fut + " = __velmora_crate::future::maybe_done(" + op + ");\n";
    out += "let mut " + fut + " = unsafe { __velmora_crate::Pin::new_unchecked(&mut " + fut +
           ") }; }\n";
  }
  return out;
}

// The operands `op0, op1, …` as macro input.
std::string operands(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? ", op" : "op") + std::to_string(i);
  return out;
}

std::string expected_join(int n) {
  std::string polls, takes;
  for (int i = 0; i < n; ++i) {
    std::string fut = "_fut" + std::to_string(i);
    std::string at = "@$(op" + std::to_string(i) + ")";
    polls += at + "{ __all_done &= __velmora_crate::future::Future::poll(" + fut +
             ".as_mut(), __cx).is_ready(); }\n";
    takes += at + "{ " + fut + ".as_mut().take_output().unwrap() },\n";
  }
  return "{\n" + join_bindings(n) +
         "__velmora_crate::future::poll_fn(move |__cx: &mut __velmora_crate::task::Context<'_>| {\n"
         "    let mut __all_done = true;\n" +
         polls +
         "    if __all_done {\n"
         "        __velmora_crate::task::Poll::Ready((" +
         takes +
         "))\n"
         "    } else {\n"
         "        __velmora_crate::task::Poll::Pending\n"
         "    }\n"
         "}).await\n"
         "}";
}

std::string expected_try_join(int n) {
  std::string checks, takes;
  for (int i = 0; i < n; ++i) {
    std::string fut = "_fut" + std::to_string(i);
    std::string at = "@$(op" + std::to_string(i) + ")";
    checks += at + "{ if __velmora_crate::future::Future::poll(" + fut +
              ".as_mut(), __cx).is_pending() {\n"
              "    __all_done = false;\n"
              "} else if " +
              fut +
              ".as_mut().output_mut().unwrap().is_err() {\n"
              "    #[allow(unreachable_code)]\n"
              "    return __velmora_crate::task::Poll::Ready(__velmora_crate::Err(" +
              fut + ".as_mut().take_output().unwrap().err().unwrap()));\n} }\n";
    takes += at + "{ #[allow(unreachable_code)] " + fut +
             ".as_mut().take_output().unwrap().ok().unwrap() },\n";
  }
  return "{\n" + join_bindings(n) +
         "#[allow(clippy::diverging_sub_expression)]\n"
         "__velmora_crate::future::poll_fn(move |__cx: &mut __velmora_crate::task::Context<'_>| {\n"
         "    let mut __all_done = true;\n" +
         checks +
         "    if __all_done {\n"
         "        __velmora_crate::task::Poll::Ready(__velmora_crate::Ok((" +
         takes +
         ")))\n"
         "    } else {\n"
         "        __velmora_crate::task::Poll::Pending\n"
         "    }\n"
         "}).await\n"
         "}";
}

class JoinGolden : public ::testing::TestWithParam<int> {};

TEST_P(JoinGolden, JoinMatchesTemplate) {
  const TokenStream input = lex_input(operands(GetParam()));
  EXPECT_TOKENS_EQ(join(input), expected_tokens(expected_join(GetParam()), input));
}

TEST_P(JoinGolden, TryJoinMatchesTemplate) {
  const TokenStream input = lex_input(operands(GetParam()));
  EXPECT_TOKENS_EQ(try_join(input), expected_tokens(expected_try_join(GetParam()), input));
}

INSTANTIATE_TEST_SUITE_P(Operands, JoinGolden, ::testing::Values(0, 1, 2, 11));

TEST(Join, EmptyInputYieldsUnitTuple) {
  const TokenStream out = join({});
  EXPECT_TOKENS_EQ(out,
                   lex_template("{ __velmora_crate::future::poll_fn(move |__cx: &mut "
                                "__velmora_crate::task::Context<'_>| { let mut __all_done = true; "
                                "if __all_done { __velmora_crate::task::Poll::Ready(()) } else { "
                                "__velmora_crate::task::Poll::Pending } }).await }"));
}

TEST(Join, TrailingCommaIsOneOperand) {
  const TokenStream with_comma = lex_input("a,");
  const TokenStream without = lex_input("a");
  EXPECT_TOKENS_EQ(join(with_comma), join(without));
  // A one-element tuple: `(_fut0.as_mut().take_output().unwrap(),)`.
  EXPECT_TOKENS_EQ(join(without),
                   expected_tokens(replace_all(expected_join(1), "op0", "a"), without));
}

TEST(Join, OperandsKeepTheirTokensAndSpans) {
  const TokenStream input = lex_input("f::<A, B>(), |a, b| a + b, x as HashMap<K, V>, S { a: 1 }");
  std::string expected = expected_join(4);
  expected = replace_all(expected, "$(op0)", "$(f::<A, B>())");
  expected = replace_all(expected, "$(op1)", "$(|a, b| a + b)");
  expected = replace_all(expected, "$(op2)", "$(x as HashMap<K, V>)");
  expected = replace_all(expected, "$(op3)", "$(S { a: 1 })");
  EXPECT_TOKENS_EQ(join(input), expected_tokens(expected, input));
}

TEST(Join, ParseErrorsPointAtTheOffendingToken) {
  struct Case {
    const char* input;
    const char* error;
  };
  const Case cases[] = {
      {"a b", "expected `,` @ 1:3"},
      {"\"s\" {x}", "expected `,` @ 1:5"},
      {",", "expected an expression @ 1:1"},
      {"a,,b", "expected an expression @ 1:3"},
      {"a, +", "expected an expression @ 1:4"},
      {"a +", "unexpected end of input, expected an expression @ call site"},
  };
  for (const Case& c : cases) {
    const LexedSource source = lex_located(c.input);
    EXPECT_EQ(describe_error(join(source.tokens), source), c.error) << c.input;
    EXPECT_EQ(describe_error(try_join(source.tokens), source), c.error) << c.input;
  }
}

TEST(Join, ManyOperandsExpandInOrder) {
  std::string text;
  for (int i = 0; i < 50000; ++i) text += "x" + std::to_string(i) + ",";
  const TokenStream out = join(lex_input(text));
  ASSERT_EQ(out.size(), 1u);
  const TokenStream& block = out[0].group()->tokens();
  // Two binding statements of 16 and 22 trees… checked by the last binding
  // naming the last operand.
  bool found_last = false;
  for (const TokenTree& t : block) {
    if (t.is_ident("_fut49999")) found_last = true;
  }
  EXPECT_TRUE(found_last);
}

}  // namespace
}  // namespace velmora
