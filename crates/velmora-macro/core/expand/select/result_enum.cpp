#include "expand/select/result_enum.h"

#include "quote/quote.h"
#include "syntax/syntax.h"

namespace velmora {

namespace {

// Built tokens always form an enum item; anything else is a bug here.
void check_is_one_item(const TokenStream& tokens) {
  ParseInput in(tokens);
  if (!parse_item(in).ok() || !in.is_empty()) {
    internal_fault("declare_result_enum built something that is not one enum item");
  }
}

}  // namespace

ResultEnum declare_result_enum(Ident name, size_t variant_count, bool complete, Span variant_span) {
  // Without future cases the declaration has no angle brackets at all.
  static const Template kGeneric("enum #name < #(#vars,)* > { #(#vars(#vars),)* #complete }");
  static const Template kPlain("enum #name { #complete }");
  static const Template kComplete("Complete");

  ResultEnum out;
  out.variants.reserve(variant_count);
  for (size_t i = 0; i < variant_count; ++i) {
    out.variants.push_back(numbered_ident("_", i, variant_span));
  }
  const TokenStream complete_variant = complete ? kComplete.render() : TokenStream{};
  out.declaration.tokens =
      variant_count == 0
          ? kPlain.render({{"name", name}, {"complete", complete_variant}})
          : kGeneric.render(
                {{"name", name}, {"vars", out.variants}, {"complete", complete_variant}});
  check_is_one_item(out.declaration.tokens);
  return out;
}

}  // namespace velmora
