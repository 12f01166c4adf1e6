// Golden tests of `select!` and `select_biased!`: every token of the
// expansion, with its spacing, delimiter and span, against the expected
// Rust text. Pieces taken from the input are marked `$( … )`.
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

// The worked example, written out in full.
constexpr const char* kWorkedExampleInput = "v = fut => v, w = make() => w * 2, complete => 0";
constexpr const char* kWorkedExampleBiased = R"(
{
    enum __PrivResult<_0, _1,> { _0(_0), _1(_1), Complete }
    let __select_result = {
        @$(fut){
        __velmora_crate::async_await::assert_fused_future(&$(fut));
        __velmora_crate::async_await::assert_unpin(&$(fut));
        }
        let mut _1 = $(make());
        let mut __poll_fn = |__cx: &mut __velmora_crate::task::Context<'_>| {
            let mut __any_polled = false;
            @$(fut){
            let mut _0 = |__cx: &mut __velmora_crate::task::Context<'_>| {
                let mut $(fut) = unsafe { __velmora_crate::Pin::new_unchecked(&mut $(fut)) };
                if __velmora_crate::future::FusedFuture::is_terminated(&$(fut)) {
                    __velmora_crate::None
                } else {
                    __velmora_crate::Some(__velmora_crate::future::FutureExt::poll_unpin(&mut $(fut), __cx,).map(__PrivResult::_0))
                }
            };
            let _0: &mut dyn FnMut(&mut __velmora_crate::task::Context<'_>) -> __velmora_crate::Option<__velmora_crate::task::Poll<_>> = &mut _0;
            }
            @$(make()){
            let mut _1 = |__cx: &mut __velmora_crate::task::Context<'_>| {
                let mut _1 = unsafe { __velmora_crate::Pin::new_unchecked(&mut _1) };
                if __velmora_crate::future::FusedFuture::is_terminated(&_1) {
                    __velmora_crate::None
                } else {
                    __velmora_crate::Some(__velmora_crate::future::FutureExt::poll_unpin(&mut _1, __cx,).map(__PrivResult::_1))
                }
            };
            let _1: &mut dyn FnMut(&mut __velmora_crate::task::Context<'_>) -> __velmora_crate::Option<__velmora_crate::task::Poll<_>> = &mut _1;
            }
            let mut __select_arr = [_0, _1];
            for poller in &mut __select_arr {
                let poller: &mut &mut dyn FnMut(&mut __velmora_crate::task::Context<'_>) -> __velmora_crate::Option<__velmora_crate::task::Poll<_>> = poller;
                match poller(__cx) {
                    __velmora_crate::Some(x @ __velmora_crate::task::Poll::Ready(_)) => return x,
                    __velmora_crate::Some(__velmora_crate::task::Poll::Pending) => {
                        __any_polled = true;
                    }
                    __velmora_crate::None => {}
                }
            }
            if !__any_polled {
                __velmora_crate::task::Poll::Ready(__PrivResult::Complete)
            } else {
                __velmora_crate::task::Poll::Pending
            }
        };
        __velmora_crate::future::poll_fn(__poll_fn).await
    };
    @$1(v){ match __select_result {
        @$1(v){ __PrivResult::_0($1(v)) => $2(v), }
        @$1(w){ __PrivResult::_1($1(w)) => $(w * 2), }
        @$(0){ __PrivResult::Complete => { $(0) }, }
    } }
}
)";

constexpr const char* kShuffle = "__velmora_crate::async_await::shuffle(&mut __select_arr);\n";

// The panic that ends a pass with nothing left to poll and no `complete`
// case. The backslash continuation keeps twenty spaces of source text out
// of the message.
constexpr const char* kPanic =
    "::core::panic!(\"all futures in select! were completed,\\\n"
    "                    but no `complete =>` handler was provided\")";

// The pieces of the expected text, for composing the other cases.
// The poller of case `var` over `fut`, placed at the operand `at` (spans
// aside when `at` is empty).
std::string poller(const std::string& var, const std::string& fut, const std::string& at) {
  const std::string text =
      "let mut " + var +
      " = |__cx: &mut __velmora_crate::task::Context<'_>| {\n"
      "    let mut " +
      fut + " = unsafe { __velmora_crate::Pin::new_unchecked(&mut " + fut +
      ") };\n"
      "    if __velmora_crate::future::FusedFuture::is_terminated(&" +
      fut +
      ") {\n"
      "        __velmora_crate::None\n"
      "    } else {\n"
      "        __velmora_crate::Some(__velmora_crate::future::FutureExt::poll_unpin(&mut " +
      fut + ", __cx,).map(__PrivResult::" + var +
      "))\n"
      "    }\n"
      "};\n"
      "let " +
      var +
      ": &mut dyn FnMut(&mut __velmora_crate::task::Context<'_>) -> "
      "__velmora_crate::Option<__velmora_crate::task::Poll<_>> = &mut " +
      var + ";";
  return (at.empty() ? text : "@" + at + "{ " + text + " }") + "\n";
}

std::string assertions(const std::string& path) {
  return "@" + path + "{ __velmora_crate::async_await::assert_fused_future(&" + path +
         ");\n"
         "__velmora_crate::async_await::assert_unpin(&" +
         path + "); }\n";
}

// A result arm, placed at its pattern.
std::string arm(const std::string& var, const std::string& pattern, const std::string& handler) {
  return "@" + pattern + "{ __PrivResult::" + var + "(" + pattern + ") => " + handler + ", }\n";
}

std::string complete_arm(const std::string& handler) {
  return "@" + handler + "{ __PrivResult::Complete => { " + handler + " }, }\n";
}

// The dispatch `match`, placed at the pattern `at`.
std::string placed(const std::string& at, const std::string& text) {
  return "@" + at + "{ " + text + " }";
}

struct Expected {
  std::string declaration;
  std::string bindings;
  std::string pollers;
  std::string array;  // the elements of `__select_arr`
  bool shuffle = false;
  std::string all_terminated = kPanic;
  bool has_default = false;
  std::string dispatch;
};

std::string block(const Expected& e) {
  return "{\n" + e.declaration + "\nlet __select_result = {\n" + e.bindings +
         "let mut __poll_fn = |__cx: &mut __velmora_crate::task::Context<'_>| {\n"
         "    let mut __any_polled = false;\n" +
         e.pollers + "let mut __select_arr = [" + e.array + "];\n" + (e.shuffle ? kShuffle : "") +
         "for poller in &mut __select_arr {\n"
         "    let poller: &mut &mut dyn FnMut(&mut __velmora_crate::task::Context<'_>) -> "
         "__velmora_crate::Option<__velmora_crate::task::Poll<_>> = poller;\n"
         "    match poller(__cx) {\n"
         "        __velmora_crate::Some(x @ __velmora_crate::task::Poll::Ready(_)) => return x,\n"
         "        __velmora_crate::Some(__velmora_crate::task::Poll::Pending) => {\n"
         "            __any_polled = true;\n"
         "        }\n"
         "        __velmora_crate::None => {}\n"
         "    }\n"
         "}\n"
         "if !__any_polled {\n" +
         e.all_terminated +
         "\n} else {\n"
         "    __velmora_crate::task::Poll::Pending\n"
         "}\n"
         "};\n" +
         (e.has_default ? "__poll_fn(&mut __velmora_crate::task::Context::from_waker("
                          "__velmora_crate::task::noop_waker_ref()))\n"
                        : "__velmora_crate::future::poll_fn(__poll_fn).await\n") +
         "};\n" + e.dispatch + "\n}";
}

constexpr const char* kReadyComplete = "__velmora_crate::task::Poll::Ready(__PrivResult::Complete)";

std::string default_dispatch(const std::string& arms, const std::string& default_handler) {
  return "match __select_result {\n"
         "    __velmora_crate::task::Poll::Ready(result) => match result {\n" +
         arms +
         "},\n"
         "    _ => " +
         default_handler + "\n}";
}

void expect_expansion(const char* input_text, bool shuffle, const std::string& expected) {
  SCOPED_TRACE(input_text);
  const TokenStream input = lex_input(input_text);
  const TokenStream out = shuffle ? select(input) : select_biased(input);
  EXPECT_TOKENS_EQ(out, expected_tokens(expected, input));
}

TEST(SelectExpand, WorkedExample) {
  expect_expansion(kWorkedExampleInput, false, kWorkedExampleBiased);
  EXPECT_TOKENS_EQ(select_inner(lex_input(kWorkedExampleInput), false),
                   select_biased(lex_input(kWorkedExampleInput)));
}

// `select!` emits the same tokens plus the shuffle statement after the array.
TEST(SelectExpand, SelectAddsOnlyTheShuffle) {
  std::string text = kWorkedExampleBiased;
  const std::string array = "let mut __select_arr = [_0, _1];\n";
  const size_t at = text.find(array);
  ASSERT_NE(at, std::string::npos);
  text.insert(at + array.size(), kShuffle);
  expect_expansion(kWorkedExampleInput, true, text);
}

TEST(SelectExpand, EmptyInput) {
  Expected e;
  e.declaration = "enum __PrivResult { }";
  e.dispatch = "match __select_result { }";
  expect_expansion("", false, block(e));
  e.shuffle = true;
  expect_expansion("", true, block(e));
}

TEST(SelectExpand, OnlyComplete) {
  Expected e;
  e.declaration = "enum __PrivResult { Complete }";
  e.all_terminated = kReadyComplete;
  e.dispatch = "match __select_result { " + complete_arm("$(done())") + "}";
  expect_expansion("complete => done()", false, block(e));
}

TEST(SelectExpand, OnlyDefault) {
  Expected e;
  e.declaration = "enum __PrivResult { }";
  e.has_default = true;
  e.dispatch = default_dispatch("", "$(fallback())");
  expect_expansion("default => fallback(),", false, block(e));
}

TEST(SelectExpand, DefaultAndCompleteWithCases) {
  Expected e;
  e.declaration = "enum __PrivResult<_0,> { _0(_0), Complete }";
  e.bindings = assertions("$(f)");
  e.pollers = poller("_0", "$(f)", "$(f)");
  e.array = "_0";
  e.shuffle = true;
  e.all_terminated = kReadyComplete;
  e.has_default = true;
  // The complete handler gets braces of its own; the default handler is bare.
  e.dispatch = placed(
      "$1(x)",
      default_dispatch(arm("_0", "$1(x)", "$(x + 1)") + complete_arm("$({ c })"), "$({ d })"));
  expect_expansion("default => { d } x = f => x + 1, complete => { c }", true, block(e));
}

TEST(SelectExpand, OneCaseWithSelect) {
  Expected e;
  e.declaration = "enum __PrivResult<_0,> { _0(_0), }";
  e.bindings = assertions("$(f)");
  e.pollers = poller("_0", "$(f)", "$(f)");
  e.array = "_0";
  e.shuffle = true;
  e.dispatch = placed("$(v)", "match __select_result { " + arm("_0", "$(v)", "$(())") + "}");
  expect_expansion("v = f => ()", true, block(e));
}

TEST(SelectExpand, ElevenCases) {
  std::string input, params, variants, array, arms;
  Expected e;
  for (int i = 0; i < 11; ++i) {
    const std::string n = std::to_string(i), var = "_" + n;
    input += "p" + n + " = f" + n + " => h" + n + ", ";
    params += var + ", ";
    variants += var + "(" + var + "), ";
    array += (i ? ", " : "") + var;
    e.bindings += assertions("$(f" + n + ")");
    e.pollers += poller(var, "$(f" + n + ")", "$(f" + n + ")");
    arms += arm(var, "$(p" + n + ")", "$(h" + n + ")");
  }
  e.declaration = "enum __PrivResult<" + params + "> { " + variants + "}";
  e.array = array;
  e.dispatch = placed("$(p0)", "match __select_result {\n" + arms + "}");
  expect_expansion(input.c_str(), false, block(e));
}

// Only a path at the top level is polled in place; anything else is
// evaluated once into a fresh binding named after its case.
TEST(SelectExpand, PathAndNonPathOperandsInterleaved) {
  const char* input =
      "a = x => 10, b = make() => 11, c = m::y => 12, d = (z) => 13, "
      "e = self.f => 14, g = <T as U>::C => 15, h = async { 9 } => 16, i = n::<u8> => 17";
  Expected e;
  e.declaration =
      "enum __PrivResult<_0, _1, _2, _3, _4, _5, _6, _7,> "
      "{ _0(_0), _1(_1), _2(_2), _3(_3), _4(_4), _5(_5), _6(_6), _7(_7), }";
  e.bindings = assertions("$(x)") + "let mut _1 = $(make());\n" + assertions("$(m::y)") +
               "let mut _3 = $((z));\n" + "let mut _4 = $(self.f);\n" +
               assertions("$(<T as U>::C)") + "let mut _6 = $(async { 9 });\n" +
               assertions("$(n::<u8>)");
  e.pollers = poller("_0", "$(x)", "$(x)") + poller("_1", "_1", "$(make())") +
              poller("_2", "$(m::y)", "$(m::y)") + poller("_3", "_3", "$((z))") +
              poller("_4", "_4", "$(self.f)") + poller("_5", "$(<T as U>::C)", "$(<T as U>::C)") +
              poller("_6", "_6", "$(async { 9 })") + poller("_7", "$(n::<u8>)", "$(n::<u8>)");
  e.array = "_0, _1, _2, _3, _4, _5, _6, _7";
  e.dispatch = placed("$(a)", "match __select_result {\n" + arm("_0", "$(a)", "$(10)") +
                                  arm("_1", "$(b)", "$(11)") + arm("_2", "$(c)", "$(12)") +
                                  arm("_3", "$(d)", "$(13)") + arm("_4", "$(e)", "$(14)") +
                                  arm("_5", "$(g)", "$(15)") + arm("_6", "$(h)", "$(16)") +
                                  arm("_7", "$(i)", "$(17)") + "}");
  expect_expansion(input, false, block(e));
}

// Handlers are emitted bare, each arm ending in a comma; a block handler
// needs no comma in the input.
TEST(SelectExpand, BlockAndNonBlockHandlers) {
  Expected e;
  e.declaration = "enum __PrivResult<_0, _1, _2,> { _0(_0), _1(_1), _2(_2), }";
  e.bindings = assertions("$(f)") + assertions("$(g)") + assertions("$(h)");
  e.pollers =
      poller("_0", "$(f)", "$(f)") + poller("_1", "$(g)", "$(g)") + poller("_2", "$(h)", "$(h)");
  e.array = "_0, _1, _2";
  // The `match` is placed at the first pattern that may not match all.
  e.dispatch = placed("$(Some(a) | None)", "match __select_result {\n" +
                                               arm("_0", "$(Some(a) | None)", "$({ a; 1 })") +
                                               arm("_1", "$(| B)", "$(if c { 2 } else { 3 })") +
                                               arm("_2", "$((x, _))", "$('l: { x })") + "}");
  expect_expansion(
      "Some(a) | None = f => { a; 1 } | B = g => if c { 2 } else { 3 }, (x, _) = h => 'l: { x }",
      false, block(e));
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

TEST(SelectExpand, MessageLiteral) {
  const TokenStream out = select_biased(TokenStream{});
  const TokenStream panic_call = lex_template(kPanic);
  // Find `panic!(…)` in the expansion and look at its one literal.
  const Literal* literal = nullptr;
  std::vector<const TokenStream*> pending{&out};
  while (!pending.empty() && !literal) {
    const TokenStream& s = *pending.back();
    pending.pop_back();
    for (size_t i = 0; i + 2 < s.size(); ++i) {
      if (s[i].is_ident("panic") && s[i + 1].is_punct('!') && s[i + 2].group()) {
        ASSERT_EQ(s[i + 2].group()->tokens().size(), 1u);
        literal = s[i + 2].group()->tokens()[0].literal();
      }
    }
    for (const TokenTree& t : s)
      if (const Group* g = t.group()) pending.push_back(&g->tokens());
  }
  ASSERT_NE(literal, nullptr);
  EXPECT_EQ(literal->text.size(), 103u);
  EXPECT_EQ(literal->text, panic_call[7].group()->tokens()[0].literal()->text);
  EXPECT_EQ(literal->span, Span::call_site());
  EXPECT_EQ(string_literal_value(literal->text),
            "all futures in select! were completed,but no `complete =>` handler was provided");
}

// A rejected input gives only the rendered error, at the offending token.
TEST(SelectExpand, ParseErrorIsTheWholeOutput) {
  struct Case {
    const char* input;
    const char* error;
  };
  const Case cases[] = {
      {"complete => 1, a = f => 2, complete => 3",
       "multiple `complete` cases found, only one allowed @ 1:28"},
      {"default => 1, default => 2", "multiple `default` cases found, only one allowed @ 1:15"},
      {"a = f => x b = g => y", "expected `,` @ 1:12"},
      {"complete = f => x", "expected `=>` @ 1:10"},
  };
  for (const Case& c : cases) {
    const LexedSource source = lex_located(c.input);
    EXPECT_EQ(describe_error(select(source.tokens), source), c.error);
    EXPECT_EQ(describe_error(select_biased(source.tokens), source), c.error);
  }
}

std::string repeat(std::string_view piece, size_t n) {
  std::string s;
  s.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) s += piece;
  return s;
}

// Nesting about as deep as rustc's own parser survives, in a pattern, an
// operand and a handler, expands on a 1 MiB stack.
TEST(SelectExpand, DeepNestingExpands) {
  const size_t depth = 1000;
  const std::string open = repeat("(", depth), close = repeat(")", depth);
  const std::string pattern = open + "p" + close, operand = open + "f" + close,
                    handler = open + "h" + close;
  const std::string input_text = pattern + " = " + operand + " => " + handler;
  Expected e;
  e.declaration = "enum __PrivResult<_0,> { _0(_0), }";
  e.bindings = "let mut _0 = $(" + operand + ");\n";
  e.pollers = poller("_0", "_0", "$(" + operand + ")");
  e.array = "_0";
  e.dispatch =
      placed("$(" + pattern + ")", "match __select_result { " +
                                       arm("_0", "$(" + pattern + ")", "$(" + handler + ")") + "}");
  const TokenStream input = lex_input(input_text);
  TokenStream out;
  run_with_stack(1 << 20, [&] { out = select_biased(input); });
  EXPECT_TOKENS_EQ(out, expected_tokens(block(e), input));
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

// Ten thousand cases expand in full, every list in case order.
TEST(SelectExpand, TenThousandCases) {
  const size_t n = 10000;
  std::string input, params, variants, array, arms;
  Expected e;
  for (size_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i), var = "_" + k;
    input += "x = f" + k + "() => " + k + ",\n";
    params += var + ", ";
    variants += var + "(" + var + "), ";
    array += (i ? ", " : "") + var;
    e.bindings += "let mut " + var + " = f" + k + "();\n";
    e.pollers += poller(var, var, "");
    arms += "__PrivResult::" + var + "(x) => " + k + ",\n";
  }
  e.declaration = "enum __PrivResult<" + params + "> { " + variants + "}";
  e.array = array;
  e.shuffle = true;
  e.dispatch = "match __select_result {\n" + arms + "}";
  // Spans aside (every input piece is a plain identifier, call or literal,
  // which lexes with the same spacing in both modes).
  EXPECT_EQ(shape(select(lex_input(input))), shape(lex_template(block(e))));
}

}  // namespace
}  // namespace velmora
