// Function signatures, and the function item that the async test attribute
// takes apart.
//
//     #[ignore] pub const async unsafe extern "C" fn f<'a, T>(&'a self, x: T) -> u8 where T: Copy {
//     … } ^ attrs   ^ vis ^ signature: qualifiers through the where clause          ^ body
#include "syntax/function_item.h"

#include "syntax/path.h"

namespace velmora {

namespace {

// `self`, `mut self`, `&self`, `&mut self`, `&'a self`, `&'a mut self`, each
// maybe typed (`self: Box<Self>`) when not behind `&`. Returns how many
// tokens the receiver takes, or 0 when the parameter is not one.
size_t receiver_length(const ParseInput& in) {
  size_t n = 0;
  if (in.peek() && in.peek()->is_punct('&')) {
    n = 1;
    if (peek_lifetime(in, n)) n += 2;
  }
  if (in.peek_ident("mut", n)) ++n;
  if (!in.peek_ident("self", n) || in.peek_punct("::", n + 1)) return 0;
  return n + 1;
}

Status parse_fn_param(ParseInput& in) {
  VM_CHECK(parse_outer_attributes(in));
  if (const size_t receiver = receiver_length(in)) {
    const bool by_reference = in.peek()->is_punct('&');
    for (size_t i = 0; i < receiver; ++i) in.advance();
    if (!by_reference && in.peek_punct_exact(":")) {
      in.advance();
      VM_CHECK(recognise_type(in));
    }
    return success();
  }
  if (in.eat_punct("...")) return success();
  VM_CHECK(recognise_pattern(in, false));
  if (!in.peek_punct_exact(":")) return in.error("expected `:`");
  in.advance();
  if (in.eat_punct("...")) return success();
  return recognise_type(in);
}

Status parse_fn_params(ParseInput& in) {
  if (!in.peek_group(Delimiter::Parenthesis)) return in.error("expected `(`");
  ParseInput inside = in.enter_group();
  in.advance();
  return parse_comma_separated(inside, parse_fn_param);
}

}  // namespace

Result<FunctionSignature> parse_function_signature(ParseInput& in) {
  FunctionSignature sig;
  in.eat_ident("const");
  if (in.peek_ident("async")) sig.async_keyword = &in.advance();
  in.eat_ident("gen");
  if (!in.eat_ident("unsafe")) in.eat_ident("safe");
  if (in.eat_ident("extern") && peek_abi(in)) in.advance();
  if (!in.peek_ident("fn")) return in.error("expected `fn`");
  sig.fn_span = in.span();
  in.advance();
  if (!is_plain_ident(in.peek())) return expected_identifier(in);
  in.advance();
  VM_CHECK(parse_generic_params(in));
  VM_CHECK(parse_fn_params(in));
  if (in.peek_punct("->")) {
    in.advance();
    in.advance();
    VM_CHECK(recognise_type(in));
  }
  VM_CHECK(parse_where_clause(in));
  return sig;
}

Result<FunctionItem> parse_function_item(TokenStream item, Arena& arena) {
  ParseInput in(item, arena);
  FunctionItem f;

  const TokenTree* mark = in.position();
  VM_CHECK(parse_outer_attributes(in));
  f.outer_attributes = in.since(mark);

  mark = in.position();
  VM_CHECK(parse_visibility(in));
  f.visibility = in.since(mark);

  mark = in.position();
  VM_TRY(FunctionSignature sig, parse_function_signature(in));
  f.signature = in.since(mark);
  f.async_keyword = sig.async_keyword;
  f.fn_span = sig.fn_span;

  if (!in.peek_group(Delimiter::Brace)) return in.error("expected `{`");
  f.body = in.peek();
  ParseInput inside = in.enter_group();
  in.advance();
  VM_TRY(f.contents, parse_block_contents(inside));
  if (!in.is_empty()) return in.error("unexpected token");
  return f;
}

}  // namespace velmora
