// Expressions that begin with a keyword or a label: `if`, `match`, the
// loops, `unsafe`/`async`/`const`/`try`/`gen` blocks, labelled blocks, `let`
// in conditions, and the jumps `return`/`break`/`continue`/`yield`/`do yeet`/
// `become`.
//
//     'outer: while let Some(x) = it.next() { … }
//     ^ label  ^ head: no struct literal, `let` allowed  ^ body
//
// These rules lie on the path of every nesting through them, so they keep
// no result of their own while a nested expression is parsed.
#include "syntax/expr_internal.h"
#include "syntax/path.h"

namespace velmora::expr {
namespace {

constexpr Context kHead{/*no_struct=*/true, /*allow_let=*/false, Boundary::None};
constexpr Context kCondition{/*no_struct=*/true, /*allow_let=*/true, Boundary::None};
constexpr Context kGuard{/*no_struct=*/false, /*allow_let=*/true, Boundary::None};
constexpr Context kArmBody{/*no_struct=*/false, /*allow_let=*/false, Boundary::Arm};

void parse_head(ParseInput& in, Context ctx, Result<Form>& r) {
  parse_expr_into(in, Prec::Lowest, ctx, r);
}

// if c { … } else if let P = e { … } else { … }; an `else if` chain is a
// loop, and its last block is parsed after this frame's work is done.
[[gnu::noinline]] void parse_if(ParseInput& in, Result<Form>& r) {
  for (;;) {
    in.advance();  // `if`
    parse_head(in, kCondition, r);
    if (!r.ok()) return;
    if (!in.peek_ident("else", 1)) break;
    parse_block_as(in, Form::Block, r);
    if (!r.ok()) return;
    in.advance();  // `else`
    if (!in.peek_ident("if")) break;
  }
  parse_block_as(in, Form::BlockLike, r);
}

[[gnu::noinline]] Status parse_arm_pattern(ParseInput& arms) {
  VM_CHECK(parse_outer_attributes(arms));
  return recognise_pattern(arms);
}

// `#[…]* P (if guard)? =>` of one arm; false when the arm has no body:
// `P,` or `P }`, as a never pattern's arm may be (`Err(!),`). rustc's
// parser takes any arm so; what is no never pattern it rejects later.
[[gnu::noinline]] bool parse_arm_head(ParseInput& arms, Result<Form>& r) {
  if (failed(parse_arm_pattern(arms), r)) return false;
  if (arms.eat_ident("if")) {
    parse_expr_into(arms, Prec::Lowest, kGuard, r);
    if (!r.ok()) return false;
  }
  if (arms.eat_punct("=>")) return true;
  if (!arms.is_empty() && !arms.peek_punct_exact(",")) set_error(r, arms, "expected `=>`");
  return false;
}

[[gnu::noinline]] void skip_inner_attributes(ParseInput& in) {
  while (peek_inner_attribute(in)) {
    in.advance();
    in.advance();
    in.advance();
  }
}

// match e { #![…] #[…] P if guard => body, … }
[[gnu::noinline]] void parse_match(ParseInput& in, Result<Form>& r) {
  in.advance();  // `match`
  parse_head(in, kHead, r);
  if (r.ok()) parse_match_arms(in, r);
}

// while c { … }
[[gnu::noinline]] void parse_while(ParseInput& in, Result<Form>& r) {
  in.advance();  // `while`
  parse_head(in, kCondition, r);
  if (r.ok()) parse_block_as(in, Form::BlockLike, r);
}

[[gnu::noinline]] Status parse_for_pattern(ParseInput& in) {
  VM_CHECK(recognise_pattern(in));
  if (!in.eat_ident("in")) return in.error("expected `in`");
  return success();
}

// for P in e { … }
[[gnu::noinline]] void parse_for(ParseInput& in, Result<Form>& r) {
  in.advance();  // `for`
  if (failed(parse_for_pattern(in), r)) return;
  parse_head(in, kHead, r);
  if (r.ok()) parse_block_as(in, Form::BlockLike, r);
}

// `let P =`, inside a condition, up to its scrutinee.
[[gnu::noinline]] void parse_let_head(ParseInput& in, Context ctx, Result<Form>& r) {
  if (!ctx.allow_let) return set_error(r, in, "expected expression, found `let` statement");
  in.advance();  // `let`
  if (failed(recognise_pattern(in), r)) return;
  if (!in.peek_punct_exact("=")) return set_error(r, in, "expected `=`");
  in.advance();
}

// let P = e, inside a condition. The scrutinee binds tighter than `&&`, so
// `let A = b && c` chains `c` onto the condition.
void parse_let(ParseInput& in, Context ctx, Result<Form>& r) {
  parse_let_head(in, ctx, r);
  if (r.ok()) parse_expr_into(in, Prec::Compare, ctx.operand(), r);
  if (r.ok()) r = Form::Let;
}

bool eat_label(ParseInput& in) {
  if (!peek_lifetime(in)) return false;
  in.advance();
  in.advance();
  return true;
}

// `return e`, `yield e`, `do yeet e`, `break 'a e`, `continue 'a`, `become e`:
// an operand, when one follows (`become` needs one), takes the rest of the
// expression. Like rustc, the operand may be a struct literal even in a
// condition (`if return S {} {}`), and only `break` leaves a `{` there to the
// construct around it (`while break {}`).
void parse_jump(ParseInput& in, Context ctx, Result<Form>& r) {
  const bool is_continue = in.peek_ident("continue");
  const bool is_break = in.peek_ident("break");
  const bool is_become = in.peek_ident("become");
  in.skip(in.peek_ident("do") ? 2 : 1);
  if (is_break || is_continue) eat_label(in);
  const Context operand{/*no_struct=*/false, /*allow_let=*/false, Boundary::None};
  if (is_become || (!is_continue && starts_expression(in, is_break ? ctx : operand))) {
    parse_expr_into(in, Prec::Lowest, operand, r);
  }
  if (r.ok()) r = Form::Other;
}

// `gen {`, `gen move {`, with `async` in front or not, at token `n`.
bool peeks_gen_block(const ParseInput& in, size_t n) {
  if (in.peek_ident("async", n)) ++n;
  if (!in.peek_ident("gen", n)) return false;
  return in.peek_group(Delimiter::Brace, n + 1) ||
         (in.peek_ident("move", n + 1) && in.peek_group(Delimiter::Brace, n + 2));
}

// A label and its `:`, before a loop or a block; false after an error. The
// construct that follows is parsed in the caller's frame, so that a level
// of labelled nesting costs no more stack than an unlabelled one.
[[gnu::noinline]] bool parse_label(ParseInput& in, Result<Form>& r) {
  eat_label(in);
  if (!peek_single_colon(in)) {
    set_error(r, in, "expected `:`");
    return false;
  }
  in.advance();
  if (in.peek_group(Delimiter::Brace) || in.peek_ident("loop") || in.peek_ident("while") ||
      (in.peek_ident("for") && !in.peek_punct("<", 1))) {
    return true;
  }
  set_error(r, in, "expected `while`, `for`, `loop` or `{` after a label");
  return false;
}

}  // namespace

void parse_match_arms(ParseInput& in, Result<Form>& r) {
  if (!in.peek_group(Delimiter::Brace)) return set_error(r, in, "expected `{`");
  ParseInput arms = in.enter_group();
  in.advance();
  skip_inner_attributes(arms);
  while (!arms.is_empty()) {
    if (!parse_arm_head(arms, r)) {
      if (!r.ok()) return;
      arms.eat_punct(",");
      continue;
    }
    parse_expr_into(arms, Prec::Lowest, kArmBody, r);
    if (!r.ok()) return;
    if (arms.peek_punct_exact(",")) {
      arms.advance();
    } else if (!ends_early(*r, Boundary::Arm) && !arms.is_empty()) {
      return set_error(r, arms, "expected `,`");
    }
  }
  r = Form::BlockLike;
}

bool peeks_control(const ParseInput& in, Context ctx) {
  const TokenTree* t = in.peek();
  if (!t || !t->is_ident()) return peek_lifetime(in);
  if (t->is_raw()) return false;  // `r#if` is an identifier
  const Text w = t->text;
  if (w == "for") return !in.peek_punct("<", 1);
  if (w == "async" || w == "gen") {
    // In a condition or scrutinee `gen {` is an identifier and a body, as an
    // edition-2021 crate means it (`match gen { … }`).
    if (peeks_gen_block(in, 0)) return !(ctx.no_struct && w == "gen");
    return w == "async" && (in.peek_group(Delimiter::Brace, 1) ||
                            (in.peek_ident("move", 1) && in.peek_group(Delimiter::Brace, 2)));
  }
  // `try` is an identifier where no block follows (edition 2015).
  if (w == "try") return in.peek_group(Delimiter::Brace, 1);
  if (w == "do") return in.peek_ident("yeet", 1);
  if (w == "const") return in.peek_group(Delimiter::Brace, 1);  // else a closure
  return w == "if" || w == "match" || w == "loop" || w == "while" || w == "unsafe" || w == "let" ||
         w == "return" || w == "break" || w == "continue" || w == "yield" || w == "become";
}

void parse_control(ParseInput& in, Context ctx, Result<Form>& r) {
  if (peek_lifetime(in)) {
    if (!parse_label(in, r)) return;
    if (in.peek_group(Delimiter::Brace)) return parse_block_as(in, Form::Block, r);
    ctx = Context{};
  }
  const Text w = in.peek()->text;
  if (w == "if") return parse_if(in, r);
  if (w == "match") return parse_match(in, r);
  if (w == "while") return parse_while(in, r);
  if (w == "for") return parse_for(in, r);
  if (w == "let") return parse_let(in, ctx, r);
  if (w == "loop" || w == "unsafe" || w == "const" || w == "try") {
    in.advance();
    return parse_block_as(in, Form::BlockLike, r);
  }
  if (w == "async" || w == "gen") {
    // `async`/`gen` blocks end no statement: an operator goes on after them.
    in.eat_ident("async");
    in.eat_ident("gen");
    in.eat_ident("move");
    return parse_block_as(in, Form::AsyncBlock, r);
  }
  parse_jump(in, ctx, r);
}

}  // namespace velmora::expr
