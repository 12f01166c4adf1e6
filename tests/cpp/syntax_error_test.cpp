// The rendering of a parse error as `::core::compile_error!{"…"}`.
#include <gtest/gtest.h>

#include "error/syntax_error.h"
#include "support/golden.h"

namespace velmora {
namespace {

TEST(SyntaxErrorRendering, OneInvocationPerMessageAtItsSpans) {
  const Span start{3, SpanPart::Whole};
  const Span end{7, SpanPart::Close};
  SyntaxError error("expected `,`", start, end);
  error.messages.push_back({"second \"quoted\"\n", Span::call_site(), Span::call_site()});
  const char* const literals[] = {R"("expected `,`")", R"("second \"quoted\"\n")"};

  TokenStream expected;
  for (size_t i = 0; i < error.messages.size(); ++i) {
    const ErrorMessage& m = error.messages[i];
    expected.push_back(make_punct(':', Spacing::Joint, m.start));
    expected.push_back(make_punct(':', Spacing::Alone, m.start));
    expected.push_back(make_ident("core", m.start));
    expected.push_back(make_punct(':', Spacing::Joint, m.start));
    expected.push_back(make_punct(':', Spacing::Alone, m.start));
    expected.push_back(make_ident("compile_error", m.start));
    expected.push_back(make_punct('!', Spacing::Alone, m.start));
    expected.push_back(Group(Delimiter::Brace, {make_literal(literals[i], m.end)}, m.end));
  }
  EXPECT_TOKENS_EQ(render(error), expected);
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
