// Generic parameters and where clauses.
//
//     fn f<'a: 'b, T: Clone + 'a = u8, const N: usize = 3>() where T: Send, 'a: 'b {}
//         ^ parameters                                       ^ predicates    ^ ends here
#include "syntax/path.h"

namespace velmora {

namespace {

bool peek_colon(const ParseInput& in) { return in.peek_punct_exact(":"); }

// `'a + 'b + …`, possibly empty, possibly with a trailing `+`.
Status parse_lifetime_bounds(ParseInput& in) {
  while (peek_lifetime(in)) {
    VM_CHECK(parse_lifetime(in));
    if (!in.peek_punct_exact("+")) break;
    in.advance();
  }
  return success();
}

Status parse_generic_param(ParseInput& in) {
  VM_CHECK(parse_outer_attributes(in));
  if (peek_lifetime(in)) {
    VM_CHECK(parse_lifetime(in));
    if (peek_colon(in)) {
      in.advance();
      VM_CHECK(parse_lifetime_bounds(in));
    }
    return success();
  }
  if (in.eat_ident("const")) {
    if (!is_plain_ident(in.peek())) return in.error("expected identifier");
    in.advance();
    if (!peek_colon(in)) return in.error("expected `:`");
    in.advance();
    VM_CHECK(recognise_type(in));
    if (!in.peek_punct_exact("=")) return success();
    in.advance();
    // A default is a literal, `-1`, a block or a path.
    return peek_const_value(in) ? parse_const_value(in) : recognise_type(in);
  }
  if (!is_plain_ident(in.peek())) return in.error("expected a generic parameter");
  in.advance();
  if (peek_colon(in)) {
    in.advance();
    VM_CHECK(parse_bounds(in));
  }
  if (in.peek_punct_exact("=")) {
    in.advance();
    VM_CHECK(recognise_type(in));
  }
  return success();
}

// `'a: 'b + 'c` or `for<'a> T: Bound + 'a`.
Status parse_where_predicate(ParseInput& in) {
  if (peek_lifetime(in)) {
    VM_CHECK(parse_lifetime(in));
    if (!peek_colon(in)) return in.error("expected `:`");
    in.advance();
    return parse_lifetime_bounds(in);
  }
  if (in.peek_ident("for")) VM_CHECK(parse_for_lifetimes(in));
  VM_CHECK(recognise_type(in));
  if (!peek_colon(in)) return in.error("expected `:`");
  in.advance();
  return parse_bounds(in);
}

// What follows a where clause: the body, the `;` of a tuple struct or a
// declaration, the `=` of a type alias.
bool peek_where_clause_end(const ParseInput& in) {
  return in.is_empty() || in.peek_group(Delimiter::Brace) || in.peek_punct(";") ||
         in.peek_punct_exact("=");
}

}  // namespace

Status parse_generic_params(ParseInput& in) {
  const TokenTree* t = in.peek();
  if (!t || !t->is_punct('<')) return success();
  in.advance();
  while (!(in.peek() && in.peek()->is_punct('>'))) {
    VM_CHECK(parse_generic_param(in));
    if (in.peek() && in.peek()->is_punct('>')) break;
    if (!in.peek_punct(",")) return in.error("expected `,` or `>`");
    in.advance();
  }
  in.advance();
  return success();
}

Status parse_where_clause(ParseInput& in) {
  if (!in.eat_ident("where")) return success();
  while (!peek_where_clause_end(in)) {
    VM_CHECK(parse_where_predicate(in));
    if (!in.eat_punct(",")) break;
  }
  return success();
}

}  // namespace velmora
