// The statements of a block.
//
//     { #![allow(x)]  let a: u8 = 1;  fn f() {}  m! { … }  if c { } else { }  a + 1 }
//       ^ inner attr  ^ let            ^ item     ^ macro   ^ block-like: no `;`  ^ tail
#include "syntax/expr_internal.h"
#include "syntax/path.h"

namespace velmora::expr {
namespace {

// `path!` followed by a group: a macro statement, not an item, even where
// the item parser would also take it.
bool peek_macro_statement(const ParseInput& in) {
  size_t n = 0;
  while (peek_outer_attribute(in, n)) n += 2;
  if (in.peek_punct("::", n)) n += 2;
  for (;;) {
    const TokenTree* t = in.peek(n);
    if (!t || !t->ident()) return false;
    ++n;
    if (!in.peek_punct("::", n)) break;
    n += 2;
  }
  const TokenTree* after = in.peek(n + 1);
  return in.peek_punct_exact("!", n) && after && after->group();
}

bool peek_let_statement(const ParseInput& in) {
  ParseInput after_attributes = in;
  return parse_outer_attributes(after_attributes).ok() && after_attributes.peek_ident("let");
}

// #[…]* let P (: T)? (= e (else { … })?)? ;
[[gnu::noinline]] Status parse_let_statement(ParseInput& in) {
  VM_CHECK(parse_outer_attributes(in));
  in.advance();  // `let`
  VM_CHECK(recognise_pattern(in));
  if (peek_single_colon(in)) {
    in.advance();
    VM_CHECK(recognise_type(in));
  }
  if (in.peek_punct_exact("=")) {
    in.advance();
    VM_CHECK(parse_expr(in, Prec::Lowest, Context{}));
    if (in.eat_ident("else")) VM_CHECK(parse_block_group(in));
  }
  return in.expect_punct(";");
}

// An expression statement: a block-like one needs no `;`, any other one
// needs it unless it ends the block.
[[gnu::noinline]] Status parse_expression_statement(ParseInput& in) {
  VM_TRY(Form form, parse_expr(in, Prec::Lowest, Context{false, false, Boundary::Statement}));
  if (in.eat_punct(";") || in.is_empty() || ends_early(form, Boundary::Statement)) {
    return success();
  }
  return in.error("expected `;`");
}

// The frames of this rule are on the path of every nested block, so it only
// dispatches.
Status parse_statement(ParseInput& in) {
  DepthGuard guard(in);
  if (!guard) return nested_too_deeply(in);
  if (in.eat_punct(";")) return success();
  if (peek_let_statement(in)) return parse_let_statement(in);
  if (!peek_macro_statement(in) && peek_item(in)) return parse_item(in);
  return parse_expression_statement(in);
}

}  // namespace

Status parse_statements(ParseInput& in, BlockContents* out) {
  DepthGuard guard(in);
  if (!guard) return nested_too_deeply(in);
  while (peek_inner_attribute(in)) {
    const TokenTree* mark = in.position();
    in.advance();
    in.advance();
    in.advance();
    if (out) append(out->inner_attributes, in.since(mark));
  }
  while (!in.is_empty()) {
    const TokenTree* mark = in.position();
    VM_CHECK(parse_statement(in));
    if (out) out->statements.push_back(in.since(mark));
  }
  return success();
}

}  // namespace velmora::expr

namespace velmora {

Result<BlockContents> parse_block_contents(ParseInput& inside) {
  BlockContents contents;
  VM_CHECK(expr::parse_statements(inside, &contents));
  return contents;
}

}  // namespace velmora
