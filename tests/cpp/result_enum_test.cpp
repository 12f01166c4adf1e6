// The private result enum of a select, declared with spans of its own. The
// declaration that the select expansion emits, for every shape (no cases,
// `complete`, one case, three, eleven), is in the golden files of
// tests/golden/select and tests/golden/select_biased.
#include "expand/select/result_enum.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/flat_input.h"
#include "support/golden.h"

namespace velmora {
namespace {

// Every token of `stream`, depth first, with the groups before their contents.
void each_token(const text::TokenStream& stream,
                const std::function<void(const text::TokenTree&)>& visit) {
  for (const text::TokenTree& t : stream) {
    visit(t);
    if (const text::Group* g = t.group()) each_token(g->tokens(), visit);
  }
}

// The variant identifiers take the given span wherever they stand (variant,
// generic parameter, field type); the name is emitted as it was given; every
// other token stays at the call site.
TEST(ResultEnum, SpansOfNameAndVariants) {
  // Input trees for the spans to name: 3 for the name, 7 for the variants.
  FlatInput input("a b c d e f g");
  const Span variant_span{7, SpanPart::Whole};
  const Ident name{"Outcome", Span{3, SpanPart::Whole}};
  const ResultEnum out = declare_result_enum(input.arena(), name, 2, true, variant_span);

  StreamBuilder declaration(input.arena());
  declaration.append(out.declaration.tokens);
  const text::TokenStream tokens = input.output(declaration);
  EXPECT_EQ(shape(tokens),
            shape(lex_template("enum Outcome<_0, _1,> { _0(_0), _1(_1), Complete }")));
  size_t variant_tokens = 0;
  each_token(tokens, [&](const text::TokenTree& t) {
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

  ASSERT_EQ(out.variants.size, 2u);
  EXPECT_EQ(str(out.variants[1].text), "_1");
  EXPECT_EQ(out.variants[1].span, variant_span);
}

}  // namespace
}  // namespace velmora
