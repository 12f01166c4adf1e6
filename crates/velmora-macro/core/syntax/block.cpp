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

// Out of line: its cursor copy stays out of parse_statements' frame.
[[gnu::noinline]] bool peek_let_statement(const ParseInput& in) {
  ParseInput after_attributes = in;
  return parse_outer_attributes(after_attributes).ok() && after_attributes.peek_ident("let");
}

// `#[…]* let P (: T)? =` of a `let` statement; true when the `=` of an
// initialiser was there (and consumed).
Result<bool> parse_let_head(ParseInput& in) {
  VM_CHECK(parse_outer_attributes(in));
  in.advance();  // `let`
  VM_CHECK(recognise_pattern(in));
  if (peek_single_colon(in)) {
    in.advance();
    VM_CHECK(recognise_type(in));
  }
  if (!in.peek_punct_exact("=")) return false;
  in.advance();
  return true;
}

// After the pattern or the initialiser: `else { … }` (only after an
// initialiser) and the `;`. The `else` block is the one way into a block
// that passes no other guard.
// Out of line: kept out of parse_let_statement's frame, which the initialiser nests through.
[[gnu::noinline]] Status parse_let_end(ParseInput& in, bool initialised) {
  if (initialised && in.peek_ident("else")) {
    // `let x = S {} else { … }` would read as `let x = S {}` and `else`: rustc
    // forbids an initialiser that ends in a `}` here. The record before the
    // cursor is the last tree's, or the closing record of its group.
    const TokenTree& last = in.position()[-1];
    if (last.kind == TokenKind::Close && last.delimiter() == Delimiter::Brace) {
      return in.error_at(
          "right curly brace `}` before `else` in a `let...else` statement not allowed",
          last.span_close(), last.span_close());
    }
  }
  if (initialised && in.eat_ident("else")) {
    DepthGuard guard(in);
    if (!guard) return in.error("expression is nested too deeply");
    VM_CHECK(parse_block_as(in, Form::Block));
  }
  if (!in.eat_punct(";")) return in.error("expected `;`");
  return success();
}

// #[…]* let P (: T)? (= e (else { … })?)? ;
// Out of line: kept out of parse_statements' frame, which every nested block passes.
[[gnu::noinline]] Status parse_let_statement(ParseInput& in) {
  VM_TRY(const bool initialised, parse_let_head(in));
  if (initialised) VM_CHECK(parse_expr(in, Prec::Lowest, Context{}));
  return parse_let_end(in, initialised);
}

constexpr Context kStatement{/*no_struct=*/false, /*allow_let=*/false, Boundary::Statement};

// An item, or a lone `;`: a statement that is no expression and no `let`.
// Out of line: kept out of parse_statements' frame, which every nested block passes.
[[gnu::noinline]] bool peek_other_statement(const ParseInput& in) {
  return in.peek_punct(";") || (!peek_macro_statement(in) && peek_item(in));
}

// Out of line: kept out of parse_statements' frame, which every nested block passes.
[[gnu::noinline]] Status parse_other_statement(ParseInput& in) {
  if (in.eat_punct(";")) return success();
  return parse_item(in);
}

// After an expression statement: its `;`, which only a block-like
// statement or the block's tail goes without.
// Out of line: else the statement loop keeps `;` and the form in registers every block saves.
[[gnu::noinline]] Status parse_statement_end(ParseInput& in, Form statement) {
  if (in.eat_punct(";") || in.is_empty() || ends_early(statement, Boundary::Statement)) {
    return success();
  }
  return in.error("expected `;`");
}

// Out of line: kept out of parse_statements' frame, which every nested block passes.
[[gnu::noinline]] void record(List<TokenStream>& into, const TokenTree* mark,
                              const ParseInput& in) {
  into.push(in.arena(), in.since(mark));
}

// The inner attributes stand together at the start of the block, so they
// are one run of its trees.
void skip_inner_attributes(ParseInput& in, BlockContents* out) {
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
Result<Form> parse_statements(ParseInput& in, Form form, BlockContents* out) {
  skip_inner_attributes(in, out);
  while (!in.is_empty()) {
    const TokenTree* mark = in.position();
    if (peek_let_statement(in)) {
      VM_CHECK(parse_let_statement(in));
    } else if (peek_other_statement(in)) {
      VM_CHECK(parse_other_statement(in));
    } else {
      VM_TRY(const Form statement, parse_expr(in, Prec::Lowest, kStatement));
      VM_CHECK(parse_statement_end(in, statement));
    }
    if (out) record(out->statements, mark, in);
  }
  return form;
}

Result<Form> parse_block_as(ParseInput& in, Form form) {
  if (!in.peek_group(Delimiter::Brace)) return in.error("expected `{`");
  ParseInput inside = in.enter_group();
  in.advance();
  return parse_statements(inside, form, nullptr);
}

Status parse_block_group(ParseInput& in) { return unit_of(parse_block_as(in, Form::Block)); }

}  // namespace velmora::expr

namespace velmora {

Result<BlockContents> parse_block_contents(ParseInput& inside) {
  BlockContents contents;
  VM_CHECK(expr::parse_statements(inside, expr::Form::Block, &contents));
  return contents;
}

}  // namespace velmora
