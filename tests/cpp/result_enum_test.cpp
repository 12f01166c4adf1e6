// The private result enum of a select: its declaration token by token and
// the variant identifiers handed back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "expand/select/result_enum.h"
#include "support/golden.h"

namespace velmora {
namespace {

struct EnumCase {
  size_t variant_count;
  bool complete;
  const char* declaration;
};

TEST(ResultEnum, DeclarationForEachShape) {
  const EnumCase cases[] = {
      {0, false, "enum __PrivResult { }"},
      {0, true, "enum __PrivResult { Complete }"},
      {1, true, "enum __PrivResult<_0,> { _0(_0), Complete }"},
      {1, false, "enum __PrivResult<_0,> { _0(_0), }"},
      {3, false, "enum __PrivResult<_0, _1, _2,> { _0(_0), _1(_1), _2(_2), }"},
      {11, true,
       "enum __PrivResult<_0, _1, _2, _3, _4, _5, _6, _7, _8, _9, _10,> {"
       "  _0(_0), _1(_1), _2(_2), _3(_3), _4(_4), _5(_5), _6(_6), _7(_7), _8(_8), _9(_9),"
       "  _10(_10), Complete }"},
  };
  for (const EnumCase& c : cases) {
    SCOPED_TRACE(c.declaration);
    const ResultEnum out = declare_result_enum(make_ident("__PrivResult"), c.variant_count,
                                               c.complete, Span::call_site());
    EXPECT_TOKENS_EQ(out.declaration.tokens, lex_template(c.declaration));
    ASSERT_EQ(out.variants.size(), c.variant_count);
    for (size_t i = 0; i < c.variant_count; ++i) {
      EXPECT_EQ(out.variants[i], make_ident("_" + std::to_string(i)));
    }
  }
}

// Every token of `stream`, depth first, with the groups before their contents.
void each_token(const TokenStream& stream, const std::function<void(const TokenTree&)>& visit) {
  for (const TokenTree& t : stream) {
    visit(t);
    if (const Group* g = t.group()) each_token(g->tokens(), visit);
  }
}

// The variant identifiers take the given span wherever they stand (variant,
// generic parameter, field type); the name is emitted as it was given; every
// other token stays at the call site.
TEST(ResultEnum, SpansOfNameAndVariants) {
  const Span variant_span{7, SpanPart::Whole};
  const Ident name{"Outcome", Span{3, SpanPart::Whole}, 0};
  const ResultEnum out = declare_result_enum(name, 2, true, variant_span);

  EXPECT_EQ(shape(out.declaration.tokens),
            shape(lex_template("enum Outcome<_0, _1,> { _0(_0), _1(_1), Complete }")));
  size_t variant_tokens = 0;
  each_token(out.declaration.tokens, [&](const TokenTree& t) {
    SCOPED_TRACE(shape({t}));
    if (t.is_ident("_0") || t.is_ident("_1")) {
      ++variant_tokens;
      EXPECT_EQ(t.span(), variant_span);
    } else if (t.is_ident("Outcome")) {
      EXPECT_EQ(t.span(), name.span);
    } else {
      EXPECT_EQ(t.span(), Span::call_site());
    }
    EXPECT_EQ(t.origin(), 0u);
  });
  EXPECT_EQ(variant_tokens, 6u);

  ASSERT_EQ(out.variants.size(), 2u);
  EXPECT_EQ(out.variants[1], (Ident{"_1", variant_span, 0}));
}

}  // namespace
}  // namespace velmora
