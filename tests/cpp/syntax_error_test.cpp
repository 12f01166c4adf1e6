// The rendering of a parse error as `::core::compile_error!{"…"}`. The
// tokens and spans of one rendered message are in the golden files of the
// rejected inputs (tests/golden/*/error_*.txt and the rejections of the
// test attribute); no input gives more than one message, so this file
// checks how several are rendered.
#include <gtest/gtest.h>

#include "error/syntax_error.h"
#include "support/golden.h"

namespace velmora {
namespace {

// Each message is rendered on its own, at its own spans, in order.
TEST(SyntaxErrorRendering, OneInvocationPerMessageInOrder) {
  const ErrorMessage first{"expected `,`", Span{3, SpanPart::Whole}, Span{7, SpanPart::Close}};
  const ErrorMessage second{"second \"quoted\"\n", Span::call_site(), Span::call_site()};
  SyntaxError both(first.text, first.start, first.end);
  both.messages.push_back(second);

  TokenStream expected = render(SyntaxError(first.text, first.start, first.end));
  append(expected, render(SyntaxError(second.text, second.start, second.end)));
  EXPECT_TOKENS_EQ(render(both), expected);
}

// The message is one string literal: quotes and line breaks escaped.
TEST(SyntaxErrorRendering, MessageLiteralIsEscaped) {
  const TokenStream out = render(SyntaxError("second \"quoted\"\n", Span::call_site()));
  EXPECT_EQ(out.back().group()->tokens().at(0).literal()->text, R"("second \"quoted\"\n")");
}

TEST(SyntaxErrorRendering, MessageLiteralRoundTripsThroughTheLexer) {
  using namespace std::string_literals;
  const std::string message = "tab\there, quote \" backslash \\ nul \0 done, \x7f"s;
  const TokenStream out = render(SyntaxError(message, Span::call_site()));
  const Literal& literal = *out.back().group()->tokens()[0].literal();
  EXPECT_EQ(string_literal_value(literal.text), message);
}

}  // namespace
}  // namespace velmora
