#include "expand/select/result_enum.h"

#include "quote/quote.h"
#include "syntax/parse_input.h"
#include "syntax/syntax.h"

namespace velmora {

namespace {

// Built tokens always form an enum item; anything else is a bug here. The
// parser reads input records, so the piece is laid out as input first: the
// same tokens, each group an opening record that knows its extent.
void check_is_one_item(Arena& arena, Piece piece) {
  TokenTree* records = arena.allocate_array<TokenTree>(piece.size);
  uint32_t open[8];
  uint32_t depth = 0;
  for (uint32_t i = 0; i < piece.size; ++i) {
    const OutToken& t = piece.data[i];
    TokenTree& r = records[i];
    r = TokenTree{};
    r.flag = t.flag;
    r.ch = t.ch;
    r.text = t.text;
    switch (t.kind) {
      case OutKind::Ident: r.kind = TokenKind::Ident; break;
      case OutKind::Punct: r.kind = TokenKind::Punct; break;
      case OutKind::Literal: r.kind = TokenKind::Literal; break;
      case OutKind::Open:
        r.kind = TokenKind::Open;
        if (depth == 8) internal_fault("declare_result_enum built groups nested too deeply");
        open[depth++] = i;
        break;
      case OutKind::Close:
        r.kind = TokenKind::Close;
        if (depth == 0) internal_fault("declare_result_enum built unbalanced groups");
        r.flag = records[open[--depth]].flag;
        records[open[depth]].size = i + 1 - open[depth];
        break;
      case OutKind::Input: internal_fault("declare_result_enum built an input tree");
    }
  }
  if (depth != 0) internal_fault("declare_result_enum built unbalanced groups");
  ParseInput in(TokenStream{records, records + piece.size}, arena);
  if (!parse_item(in).ok() || !in.is_empty()) {
    internal_fault("declare_result_enum built something that is not one enum item");
  }
}

}  // namespace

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
  if (complete) kComplete.render(complete_variant);
  const Piece complete_piece = complete_variant.piece();

  StreamBuilder declaration(arena);
  if (variant_count == 0) {
    kPlain.render(declaration, {{"name", name}, {"complete", complete_piece}});
  } else {
    kGeneric.render(declaration,
                    {{"name", name}, {"vars", out.variants}, {"complete", complete_piece}});
  }
  out.declaration.tokens = declaration.piece();
  check_is_one_item(arena, out.declaration.tokens);
  return out;
}

}  // namespace velmora
