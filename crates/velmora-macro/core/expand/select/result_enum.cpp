/*
 * Numbers the variant identifiers first, then renders the enum declaration from that one list, so
 * parameters, variants and payload types stay in step.
 */
#include "expand/select/result_enum.h"

#include "quote/quote.h"

namespace velmora {

ResultEnum declare_result_enum(Arena& arena, const Ident& name, size_t variant_count, bool complete,
                               Span variant_span) {
  // Without future cases the declaration has no angle brackets at all.
  static const Template kGeneric("enum #name < #(#vars,)* > { #(#vars(#vars),)* #complete }");
  static const Template kPlain("enum #name { #complete }");
  static const Template kComplete("Complete");

  ResultEnum out;
  out.variants.reserve(arena, static_cast<uint32_t>(variant_count));
  for (size_t i = 0; i < variant_count; ++i) {
    out.variants.push(arena, numbered_ident(arena, "_", i, variant_span));
  }
  StreamBuilder complete_variant(arena);
  // Without a `complete` case this builder stays empty and `#complete` adds no tokens.
  if (complete) kComplete.render(complete_variant);
  const Piece complete_piece = complete_variant.piece();

  StreamBuilder declaration(arena);
  if (variant_count == 0) {
    kPlain.render(declaration, {{"name", name}, {"complete", complete_piece}});
  } else {
    // Two cases and no `complete` give `< _0, _1, > { _0(_0), _1(_1), }`; the trailing comma lets
    // `Complete` follow directly.
    kGeneric.render(declaration,
                    {{"name", name}, {"vars", out.variants}, {"complete", complete_piece}});
  }
  out.declaration.tokens = declaration.piece();
  return out;
}

}  // namespace velmora
