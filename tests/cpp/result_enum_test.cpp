// The private result enum of a select, declared with spans of its own. The
// declaration that the select expansion emits, for every shape (no cases,
// `complete`, one case, three, eleven), is in the golden files of
// tests/golden/select and tests/golden/select_biased.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "expand/select/result_enum.h"
#include "support/golden.h"

namespace velmora {
namespace {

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
