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
    if (!t || !t->is_ident()) return false;
    ++n;
    if (!in.peek_punct("::", n)) break;
    n += 2;
  }
  const TokenTree* after = in.peek(n + 1);
  return in.peek_punct_exact("!", n) && after && after->is_group();
}

[[gnu::noinline]] bool peek_let_statement(const ParseInput& in) {
  ParseInput after_attributes = in;
  return parse_outer_attributes(after_attributes).ok() && after_attributes.peek_ident("let");
}

// `#[…]* let P (: T)? =` of a `let` statement; true when the `=` of an
// initialiser was there (and consumed).
[[gnu::noinline]] bool parse_let_head(ParseInput& in, Result<Form>& r) {
  if (failed(parse_outer_attributes(in), r)) return false;
  in.advance();  // `let`
  if (failed(recognise_pattern(in), r)) return false;
  if (peek_single_colon(in)) {
    in.advance();
    if (failed(recognise_type(in), r)) return false;
  }
  if (!in.peek_punct_exact("=")) return false;
  in.advance();
  return true;
}

// After the pattern or the initialiser: `else { … }` (only after an
// initialiser) and the `;`. The `else` block is the one way into a block
// that passes no other guard.
[[gnu::noinline]] void parse_let_end(ParseInput& in, bool initialised, Result<Form>& r) {
  if (initialised && in.peek_ident("else")) {
    // `let x = S {} else { … }` would read as `let x = S {}` and `else`: rustc
    // forbids an initialiser that ends in a `}` here. The record before the
    // cursor is the last tree's, or the closing record of its group.
    const TokenTree& last = in.position()[-1];
    if (last.kind == TokenKind::Close && last.delimiter() == Delimiter::Brace) {
      r = in.error_at("right curly brace `}` before `else` in a `let...else` statement not allowed",
                      last.span_close(), last.span_close());
      return;
    }
  }
  if (initialised && in.eat_ident("else")) {
    DepthGuard guard(in);
    if (!guard) return set_error(r, in, "expression is nested too deeply");
    parse_block_as(in, Form::Block, r);
    if (!r.ok()) return;
  }
  if (!in.eat_punct(";")) set_error(r, in, "expected `;`");
}

// #[…]* let P (: T)? (= e (else { … })?)? ;
[[gnu::noinline]] void parse_let_statement(ParseInput& in, Result<Form>& r) {
  const bool initialised = parse_let_head(in, r);
  if (initialised) parse_expr_into(in, Prec::Lowest, Context{}, r);
  if (r.ok()) parse_let_end(in, initialised, r);
}

constexpr Context kStatement{/*no_struct=*/false, /*allow_let=*/false, Boundary::Statement};

// An item, or a lone `;`: a statement that is no expression and no `let`.
[[gnu::noinline]] bool peeks_other_statement(const ParseInput& in) {
  return in.peek_punct(";") || (!peek_macro_statement(in) && peek_item(in));
}

[[gnu::noinline]] void parse_other_statement(ParseInput& in, Result<Form>& r) {
  if (in.eat_punct(";")) return;
  failed(parse_item(in), r);
}

[[gnu::noinline]] void record(List<TokenStream>& into, const TokenTree* mark,
                              const ParseInput& in) {
  into.push(in.arena(), in.since(mark));
}

// The inner attributes stand together at the start of the block, so they
// are one run of its trees.
[[gnu::noinline]] void skip_inner_attributes(ParseInput& in, BlockContents* out) {
  const TokenTree* mark = in.position();
  while (peek_inner_attribute(in)) {
    in.advance();
    in.advance();
    in.advance();
  }
  if (out) out->inner_attributes = in.since(mark);
}

}  // namespace

// Every nested block passes through here, so the frame keeps only the
// cursor's mark. An expression statement that is block-like needs no `;`;
// any other one needs it unless it ends the block.
void parse_statements(ParseInput& in, Form form, BlockContents* out, Result<Form>& r) {
  skip_inner_attributes(in, out);
  while (!in.is_empty()) {
    const TokenTree* mark = in.position();
    if (peek_let_statement(in)) {
      parse_let_statement(in, r);
    } else if (peeks_other_statement(in)) {
      parse_other_statement(in, r);
    } else {
      parse_expr_into(in, Prec::Lowest, kStatement, r);
      if (r.ok() && !in.eat_punct(";") && !in.is_empty() && !ends_early(*r, Boundary::Statement)) {
        set_error(r, in, "expected `;`");
      }
    }
    if (!r.ok()) return;
    if (out) record(out->statements, mark, in);
  }
  r = form;
}

void parse_block_as(ParseInput& in, Form form, Result<Form>& r) {
  if (!in.peek_group(Delimiter::Brace)) return set_error(r, in, "expected `{`");
  ParseInput inside = in.enter_group();
  in.advance();
  parse_statements(inside, form, nullptr, r);
}

Status parse_block_group(ParseInput& in) {
  Result<Form> r = Form::Block;
  parse_block_as(in, Form::Block, r);
  return unit_of(r);
}

}  // namespace velmora::expr

namespace velmora {

Result<BlockContents> parse_block_contents(ParseInput& inside) {
  BlockContents contents;
  Result<expr::Form> r = expr::Form::Block;
  expr::parse_statements(inside, expr::Form::Block, &contents, r);
  if (!r.ok()) return r.error();
  return contents;
}

}  // namespace velmora
