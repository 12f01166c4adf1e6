// The rendering of a parse error as `::core::compile_error!{"…"}`. The
// rendered errors of real inputs are in the golden files of the rejected
// inputs (tests/golden/*/error_*.txt and the rejections of the test
// attribute); this file checks the spans of an error whose start and end
// differ, and the message literal.
#include "error/render.h"

#include <gtest/gtest.h>

#include <string>

#include "error/syntax_error.h"
#include "support/flat_input.h"
#include "support/golden.h"
#include "text/lexer.h"

namespace velmora {
namespace {

Text text_of(const std::string& s) { return {s.data(), static_cast<uint32_t>(s.size())}; }

// The path and the `!` are placed at the start, the braces and the literal
// at the end, each with the call site's resolution; nothing else is
// written.
TEST(SyntaxErrorRendering, PathAtTheStartAndMessageAtTheEnd) {
  FlatInput input("a (b c) d");
  StreamBuilder out(input.arena());
  render(SyntaxError("expected `,`", Span{1}, Span{5}), out);
  EXPECT_TOKENS_EQ(input.output(out),
                   expected_tokens("@$(a){ ::core::compile_error! } @$(d){ {\"expected `,`\"} }",
                                   input.lexed()));

  // At a group's closing delimiter, as an error at the end of a group's
  // contents is.
  StreamBuilder at_close(input.arena());
  render(SyntaxError("expected `,`", Span{2, SpanPart::Close}), at_close);
  ASSERT_EQ(at_close.size(), 10u);
  const Span end = Span::located_at(Span{2, SpanPart::Close});
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(at_close[i].span, end) << i;
  EXPECT_EQ(at_close[7].kind, OutKind::Open);
  EXPECT_EQ(at_close[9].kind, OutKind::Close);
}

// The message is one string literal: quotes and line breaks escaped.
TEST(SyntaxErrorRendering, MessageLiteralIsEscaped) {
  Arena arena;
  StreamBuilder out(arena);
  render(SyntaxError("second \"quoted\"\n", Span::call_site()), out);
  ASSERT_EQ(out.size(), 10u);
  ASSERT_EQ(out[8].kind, OutKind::Literal);
  EXPECT_EQ(str(out[8].text), R"("second \"quoted\"\n")");
}

TEST(SyntaxErrorRendering, MessageLiteralRoundTripsThroughTheLexer) {
  using namespace std::string_literals;
  const std::string message = "tab\there, quote \" backslash \\ nul \0 done, \x7f"s;
  Arena arena;
  StreamBuilder out(arena);
  render(SyntaxError(text_of(message), Span::call_site()), out);
  ASSERT_EQ(out.size(), 10u);
  ASSERT_EQ(out[8].kind, OutKind::Literal);
  EXPECT_EQ(text::string_literal_value(str(out[8].text)), message);
}

}  // namespace
}  // namespace velmora
