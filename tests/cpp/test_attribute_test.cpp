// The async test attribute: the rewritten function token by token (with
// the spans S and E of the `block_on` call), and the three rejections.
#include "expand/test_attribute/test.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "error/syntax_error.h"
#include "support/golden.h"
#include "syntax/function_item.h"
#include "text/lexer.h"

namespace velmora {
namespace {

// The span of the input trees that `piece` names (`$(g)`, `$2(;)`).
Span span_of(std::string_view piece, const TokenStream& input) {
  const TokenStream found = expected_tokens(piece, input);
  if (found.size() != 1) {
    ADD_FAILURE() << piece << " names " << found.size() << " trees";
    return Span::call_site();
  }
  return found.front().span();
}

TokenStream at(TokenStream built, Span span) {
  for (TokenTree& t : built) t.set_span(span);
  return built;
}

// `::velmora_test::__private` at S, then `::block_on(async ⟨body⟩)` at E.
TokenStream block_on_call(Span s, Span e, TokenTree async_body) {
  TokenStream call = at(lex_template("::velmora_test::__private"), s);
  append(call, at(lex_template("::block_on"), e));
  call.push_back(Group(Delimiter::Parenthesis, {make_ident("async", e), std::move(async_body)}, e));
  return call;
}

// The whole expected output: `head` (the added attribute and the function
// up to its body, input pieces marked), then the written body's braces
// holding `inner_attributes` and the call.
TokenStream rewritten(std::string_view head, const TokenStream& item, const TokenTree& written_body,
                      TokenStream inner_attributes, TokenStream call) {
  TokenStream out = expected_tokens(head, item);
  append(inner_attributes, std::move(call));
  out.push_back(Group(Delimiter::Brace, std::move(inner_attributes), written_body.span()));
  return out;
}

TEST(TestAttribute, EmptyBodyBlocksOnAnEmptyAsyncBlockAtTheCallSite) {
  const TokenStream item = lex_input("async fn t() {}");
  const TokenTree body = expected_tokens("$({})", item).front();
  const TokenStream want = rewritten("#[::core::prelude::v1::test] $(fn) $(t) $(())", item, body,
                                     {}, block_on_call(Span::call_site(), Span::call_site(), body));
  EXPECT_TOKENS_EQ(test({}, item), want);
}

// S is the first top-level tree of the last statement and E its last; a
// delimited group is one tree, at the span of the whole group.
TEST(TestAttribute, CallSpansComeFromTheLastStatement) {
  struct Case {
    const char* item;
    const char* body;
    const char* s;
    const char* e;
  };
  const Case cases[] = {
      {"async fn t() { let x = f().await; g(x); }", "$({ let x = f().await; g(x); })", "$(g)",
       "$2(;)"},
      {"async fn t() { g().await }", "$({ g().await })", "$(g)", "$(await)"},
      {"async fn t() { f().await; Ok(()) }", "$({ f().await; Ok(()) })", "$(Ok)", "$( (()) )"},
      {"async fn t() { { f().await } }", "$({ { f().await } })", "$({ f().await })",
       "$({ f().await })"},
      {"async fn t() { x }", "$({ x })", "$(x)", "$(x)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const TokenStream item = lex_input(c.item);
    const TokenTree body = expected_tokens(c.body, item).front();
    const TokenStream want =
        rewritten("#[::core::prelude::v1::test] $(fn) $(t) $1(())", item, body, {},
                  block_on_call(span_of(c.s, item), span_of(c.e, item), body));
    EXPECT_TOKENS_EQ(test({}, item), want);
  }
}

// Only `async` leaves the signature; attributes, visibility, the other
// qualifiers, generics, parameters, return type and where clause stay as
// written, after the added attribute.
TEST(TestAttribute, EverythingButAsyncStays) {
  struct Case {
    const char* item;
    const char* head;
  };
  const Case cases[] = {
      {"pub async unsafe fn t() {}", "$(pub) $(unsafe) $(fn) $(t) $(())"},
      {"#[should_panic(expected = \"boom\")] #[ignore] async fn t() {}",
       "$(#[should_panic(expected = \"boom\")]) $(#[ignore]) $(fn) $(t) $(())"},
      {"/// Says why.\nasync fn t() {}", "$(#[doc = \" Says why.\"]) $(fn) $(t) $(())"},
      {"pub(crate) async extern \"C\" fn t<'a, T: Clone + 'a, const N: usize>(x: &'a T, [y]: [u8; 1]) "
       "-> Result<(), E> where T: Send {}",
       "$(pub(crate)) $(extern \"C\" fn t<'a, T: Clone + 'a, const N: usize>(x: &'a T, [y]: [u8; 1]) "
       "-> Result<(), E> where T: Send)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const TokenStream item = lex_input(c.item);
    const TokenTree body = expected_tokens("$({})", item).front();
    const TokenStream want =
        rewritten(std::string("#[::core::prelude::v1::test] ") + c.head, item, body, {},
                  block_on_call(Span::call_site(), Span::call_site(), body));
    EXPECT_TOKENS_EQ(test({}, item), want);
  }
}

// Inner attributes open the rewritten body, before the call; the `async`
// block holds the statements only, in braces at the written body's span.
TEST(TestAttribute, InnerAttributesStayAtTheTopOfTheBody) {
  const TokenStream item =
      lex_input("async fn t() { #![allow(unused)] #![deny(x)] let x = 1; x; }");
  const TokenTree body =
      expected_tokens("$({ #![allow(unused)] #![deny(x)] let x = 1; x; })", item).front();
  const TokenTree statements(
      Group(Delimiter::Brace, expected_tokens("$(let x = 1;) $(x;)", item), body.span()));
  const TokenStream want =
      rewritten("#[::core::prelude::v1::test] $(fn) $(t) $(())", item, body,
                expected_tokens("$(#![allow(unused)]) $(#![deny(x)])", item),
                block_on_call(span_of("$3(x)", item), span_of("$2(;)", item), statements));
  EXPECT_TOKENS_EQ(test({}, item), want);
}

// Any argument tokens reject the attribute, before the item is looked at;
// the error spans the arguments from the first to the last.
TEST(TestAttribute, ArgumentsAreRejectedFirst) {
  struct Case {
    const char* arguments;
    const char* item;
    const char* last;  // the last argument tree
  };
  const Case cases[] = {
      {",", "async fn t() {}", "$(,)"},
      {"flavor = \"multi\"", "async fn t() {}", "$(\"multi\")"},
      {"a, (b, c)", "async fn t() {}", "$((b, c))"},
      {"x", "fn t() {}", "$(x)"},
      {"x", "struct S;", "$(x)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const LexedSource arguments = lex_located(c.arguments);
    const TokenStream out = test(arguments.tokens, lex_input(c.item));
    EXPECT_EQ(describe_error(out, arguments), "invalid argument @ 1:1");
    ASSERT_EQ(out.size(), 8u);  // one `::core::compile_error!{…}` and nothing else
    EXPECT_EQ(out.back().span(), Span::located_at(span_of(c.last, arguments.tokens)));
  }
}

TEST(TestAttribute, FunctionsWithoutAsyncAreRejectedAtFn) {
  struct Case {
    const char* item;
    const char* error;
  };
  const Case cases[] = {
      {"fn t() {}", "Only async functions are supported @ 1:1"},
      {"pub unsafe fn t() {}", "Only async functions are supported @ 1:12"},
      {"#[ignore]\nconst fn t() -> u8 { 1 }", "Only async functions are supported @ 2:7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const LexedSource item = lex_located(c.item);
    const TokenStream out = test({}, item.tokens);
    EXPECT_EQ(describe_error(out, item), c.error);
    EXPECT_EQ(out.size(), 8u);  // the function is not emitted
  }
}

// Anything but one function item with a body is the item parser's own
// error, and only that.
TEST(TestAttribute, OtherItemsGiveTheItemParsersError) {
  for (const char* text :
       {"struct S;", "async fn t();", "async fn t() {} fn u() {}", "", "async"}) {
    SCOPED_TRACE(text);
    const TokenStream item = lex_input(text);
    const Result<FunctionItem> parsed = parse_function_item(item);
    ASSERT_FALSE(parsed.ok());
    EXPECT_TOKENS_EQ(test({}, item), render(parsed.error()));
  }
  const Result<FunctionItem> parsed = parse_function_item(lex_input("struct S;"));
  ASSERT_FALSE(parsed.ok());
  EXPECT_NE(parsed.error().message().find("`fn`"), std::string::npos) << parsed.error().message();
}

}  // namespace
}  // namespace velmora
