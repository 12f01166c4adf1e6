// Expressions that begin with a keyword or a label: `if`, `match`, the
// loops, `unsafe`/`async`/`const` blocks, labelled blocks, `let` in
// conditions, and `return`/`break`/`continue`.
//
//     'outer: while let Some(x) = it.next() { … }
//     ^ label  ^ head: no struct literal, `let` allowed  ^ body
#include "syntax/expr_internal.h"
#include "syntax/path.h"

namespace velmora::expr {
namespace {

constexpr Context kHead{/*no_struct=*/true, /*allow_let=*/false, Boundary::None};
constexpr Context kCondition{/*no_struct=*/true, /*allow_let=*/true, Boundary::None};

Status parse_head(ParseInput& in, Context ctx) {
  VM_CHECK(parse_expr(in, Prec::Lowest, ctx));
  return success();
}

// if c { … } else if let P = e { … } else { … }; an `else if` chain is a loop.
[[gnu::noinline]] Status parse_if(ParseInput& in) {
  do {
    in.advance();  // `if`
    VM_CHECK(parse_head(in, kCondition));
    VM_CHECK(parse_block_group(in));
    if (!in.eat_ident("else")) return success();
  } while (in.peek_ident("if"));
  return parse_block_group(in);
}

// match e { #![…] #[…] P if guard => body, … }
[[gnu::noinline]] Status parse_match(ParseInput& in) {
  in.advance();  // `match`
  VM_CHECK(parse_head(in, kHead));
  if (!in.peek_group(Delimiter::Brace)) return in.error("expected `{`");
  ParseInput arms = in.enter_group();
  in.advance();
  while (peek_inner_attribute(arms)) {
    arms.advance();
    arms.advance();
    arms.advance();
  }
  while (!arms.is_empty()) {
    VM_CHECK(parse_outer_attributes(arms));
    VM_CHECK(recognise_pattern(arms));
    if (arms.eat_ident("if")) VM_CHECK(parse_head(arms, Context{false, true, Boundary::None}));
    VM_CHECK(arms.expect_punct("=>"));
    VM_TRY(Form body, parse_expr(arms, Prec::Lowest, Context{false, false, Boundary::Arm}));
    if (arms.peek_punct_exact(",")) {
      arms.advance();
    } else if (!ends_early(body, Boundary::Arm) && !arms.is_empty()) {
      return arms.error("expected `,`");
    }
  }
  return success();
}

// for P in e { … }, or a closure with a binder: for<'a> |x: &'a u8| …
[[gnu::noinline]] Status parse_for(ParseInput& in) {
  in.advance();  // `for`
  VM_CHECK(recognise_pattern(in));
  if (!in.eat_ident("in")) return in.error("expected `in`");
  VM_CHECK(parse_head(in, kHead));
  return parse_block_group(in);
}

// let P = e, inside a condition. The scrutinee binds tighter than `&&`, so
// `let A = b && c` chains `c` onto the condition.
[[gnu::noinline]] Status parse_let(ParseInput& in, Context ctx) {
  in.advance();  // `let`
  VM_CHECK(recognise_pattern(in));
  if (!in.peek_punct_exact("=")) return in.error("expected `=`");
  in.advance();
  VM_CHECK(parse_expr(in, Prec::Compare, ctx.operand()));
  return success();
}

bool eat_label(ParseInput& in) {
  if (!peek_lifetime(in)) return false;
  in.advance();
  in.advance();
  return true;
}

// `return e`, `break 'a e`, `continue 'a`: an operand, when one follows,
// takes the rest of the expression.
[[gnu::noinline]] Status parse_jump(ParseInput& in, Context ctx) {
  bool is_continue = in.peek_ident("continue");
  bool is_break = in.peek_ident("break");
  in.advance();
  if (is_break || is_continue) eat_label(in);
  if (is_continue || !starts_expression(in, ctx)) return success();
  VM_CHECK(parse_expr(in, Prec::Lowest, ctx.operand()));
  return success();
}

[[gnu::noinline]] Result<Form> parse_labelled(ParseInput& in) {
  eat_label(in);
  if (!peek_single_colon(in)) return in.error("expected `:`");
  in.advance();
  if (in.peek_group(Delimiter::Brace)) {
    VM_CHECK(parse_block_group(in));
    return Form::Block;
  }
  if (in.peek_ident("loop") || in.peek_ident("while") ||
      (in.peek_ident("for") && !in.peek_punct("<", 1))) {
    return parse_control(in, Context{});
  }
  return in.error("expected `while`, `for`, `loop` or `{` after a label");
}

}  // namespace

bool peeks_control(const ParseInput& in) {
  const TokenTree* t = in.peek();
  const Ident* id = t ? t->ident() : nullptr;
  if (!id) return peek_lifetime(in);
  const std::string_view w = id->text;
  if (w == "for") return !in.peek_punct("<", 1);
  if (w == "async") {
    return in.peek_group(Delimiter::Brace, 1) ||
           (in.peek_ident("move", 1) && in.peek_group(Delimiter::Brace, 2));
  }
  return w == "if" || w == "match" || w == "loop" || w == "while" || w == "unsafe" ||
         w == "const" || w == "let" || w == "return" || w == "break" || w == "continue";
}

Result<Form> parse_control(ParseInput& in, Context ctx) {
  DepthGuard guard(in);
  if (!guard) return nested_too_deeply(in);
  if (peek_lifetime(in)) return parse_labelled(in);
  const std::string_view w = in.peek()->ident()->text;
  if (w == "if") {
    VM_CHECK(parse_if(in));
  } else if (w == "match") {
    VM_CHECK(parse_match(in));
  } else if (w == "loop" || w == "unsafe" || w == "const") {
    in.advance();
    VM_CHECK(parse_block_group(in));
  } else if (w == "while") {
    in.advance();
    VM_CHECK(parse_head(in, kCondition));
    VM_CHECK(parse_block_group(in));
  } else if (w == "for") {
    VM_CHECK(parse_for(in));
  } else if (w == "async") {
    in.advance();
    in.eat_ident("move");
    VM_CHECK(parse_block_group(in));
    return Form::AsyncBlock;
  } else if (w == "let") {
    if (!ctx.allow_let) return in.error("expected expression, found `let` statement");
    VM_CHECK(parse_let(in, ctx));
    return Form::Other;
  } else {
    VM_CHECK(parse_jump(in, ctx));
    return Form::Other;
  }
  return Form::BlockLike;
}

Status parse_block_group(ParseInput& in) {
  if (!in.peek_group(Delimiter::Brace)) return in.error("expected `{`");
  ParseInput inside = in.enter_group();
  in.advance();
  return parse_statements(inside, nullptr);
}

}  // namespace velmora::expr
