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

  // Placed at the spans, but resolved at the call site, so that `::core`
  // names the core crate in every edition.
  TokenStream expected;
  for (size_t i = 0; i < error.messages.size(); ++i) {
    const Span at = Span::located_at(error.messages[i].start);
    const Span to = Span::located_at(error.messages[i].end);
    expected.push_back(make_punct(':', Spacing::Joint, at));
    expected.push_back(make_punct(':', Spacing::Alone, at));
    expected.push_back(make_ident("core", at));
    expected.push_back(make_punct(':', Spacing::Joint, at));
    expected.push_back(make_punct(':', Spacing::Alone, at));
    expected.push_back(make_ident("compile_error", at));
    expected.push_back(make_punct('!', Spacing::Alone, at));
    expected.push_back(Group(Delimiter::Brace, {make_literal(literals[i], to)}, to));
  }
  EXPECT_EQ(expected[0].span(), (Span{3, SpanPart::Whole, SpanResolution::CallSite}));
  EXPECT_EQ(expected[15].span(), Span::call_site());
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
