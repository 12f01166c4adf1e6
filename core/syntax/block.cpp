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

// let P (: T)? (= e (else { … })?)? ;
[[gnu::noinline]] Status parse_let_statement(ParseInput& in) {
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

[[gnu::noinline]] Status parse_statement(ParseInput& in) {
  if (in.eat_punct(";")) return success();
  ParseInput after_attributes = in;
  VM_CHECK(parse_outer_attributes(after_attributes));
  if (after_attributes.peek_ident("let")) {
    in = after_attributes;
    return parse_let_statement(in);
  }
  if (!peek_macro_statement(after_attributes) && peek_item(in)) return parse_item(in);
  VM_TRY(Form form, parse_expr(in, Prec::Lowest, Context{false, false, Boundary::Statement}));
  if (in.eat_punct(";") || in.is_empty() || ends_early(form, Boundary::Statement)) {
    return success();
  }
  return in.error("expected `;`");
}

}  // namespace

Status parse_statements(ParseInput& in, BlockContents* out) {
  DepthGuard guard(in);
  if (!guard) return in.error("expression is nested too deeply");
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
