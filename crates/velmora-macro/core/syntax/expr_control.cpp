// Expressions that begin with a keyword or a label: `if`, `match`, the
// loops, `unsafe`/`async`/`const`/`try`/`gen` blocks, labelled blocks, `let`
// in conditions, and the jumps `return`/`break`/`continue`/`yield`/`do yeet`/
// `become`.
//
//     'outer: while let Some(x) = it.next() { … }
//     ^ label  ^ head: no struct literal, `let` allowed  ^ body
//
// These rules lie on the path of every nesting through them; what they
// return is a form and an error pointer, in registers.
#include "syntax/expr_internal.h"
#include "syntax/path.h"

namespace velmora::expr {
namespace {

constexpr Context kHead{/*no_struct=*/true, /*allow_let=*/false, Boundary::None};
constexpr Context kCondition{/*no_struct=*/true, /*allow_let=*/true, Boundary::None};
constexpr Context kGuard{/*no_struct=*/false, /*allow_let=*/true, Boundary::None};
constexpr Context kArmBody{/*no_struct=*/false, /*allow_let=*/false, Boundary::Arm};

// if c { … } else if let P = e { … } else { … }; an `else if` chain is a
// loop, and its last block is parsed after this frame's work is done.
// Out of line: kept out of parse_control's frame, which every construct in it nests through.
[[gnu::noinline]] Result<Form> parse_if(ParseInput& in) {
  for (;;) {
    in.advance();  // `if`
    VM_CHECK(parse_expr(in, Prec::Lowest, kCondition));
    if (!in.peek_ident("else", 1)) break;
    VM_CHECK(parse_block_as(in, Form::Block));
    in.advance();  // `else`
    if (!in.peek_ident("if")) break;
  }
  return parse_block_as(in, Form::BlockLike);
}

Status parse_arm_pattern(ParseInput& arms) {
  VM_CHECK(parse_outer_attributes(arms));
  return recognise_pattern(arms);
}

// `#[…]* P (if guard)? =>` of one arm; false when the arm has no body:
// `P,` or `P }`, as a never pattern's arm may be (`Err(!),`). rustc's
// parser takes any arm so; what is no never pattern it rejects later.
// Out of line: kept out of parse_match_arms' frame, which every arm body nests through.
[[gnu::noinline]] Result<bool> parse_arm_head(ParseInput& arms) {
  VM_CHECK(parse_arm_pattern(arms));
  if (arms.eat_ident("if")) VM_CHECK(parse_expr(arms, Prec::Lowest, kGuard));
  if (arms.eat_punct("=>")) return true;
  if (!arms.is_empty() && !arms.peek_punct_exact(",")) return arms.error("expected `=>`");
  return false;
}

void skip_inner_attributes(ParseInput& in) {
  while (peek_inner_attribute(in)) {
    in.advance();
    in.advance();
    in.advance();
  }
}

// match e { #![…] #[…] P if guard => body, … }
// Out of line: kept out of parse_control's frame, which every construct in it nests through.
[[gnu::noinline]] Result<Form> parse_match(ParseInput& in) {
  in.advance();  // `match`
  VM_CHECK(parse_expr(in, Prec::Lowest, kHead));
  return parse_match_arms(in);
}

// while c { … }
// Out of line: kept out of parse_control's frame, which every construct in it nests through.
[[gnu::noinline]] Result<Form> parse_while(ParseInput& in) {
  in.advance();  // `while`
  VM_CHECK(parse_expr(in, Prec::Lowest, kCondition));
  return parse_block_as(in, Form::BlockLike);
}

Status parse_for_pattern(ParseInput& in) {
  VM_CHECK(recognise_pattern(in));
  if (!in.eat_ident("in")) return in.error("expected `in`");
  return success();
}

// for P in e { … }
// Out of line: kept out of parse_control's frame, which every construct in it nests through.
[[gnu::noinline]] Result<Form> parse_for(ParseInput& in) {
  in.advance();  // `for`
  VM_CHECK(parse_for_pattern(in));
  VM_CHECK(parse_expr(in, Prec::Lowest, kHead));
  return parse_block_as(in, Form::BlockLike);
}

// `let P =`, inside a condition, up to its scrutinee.
Status parse_let_head(ParseInput& in, Context ctx) {
  if (!ctx.allow_let) return in.error("expected expression, found `let` statement");
  in.advance();  // `let`
  VM_CHECK(recognise_pattern(in));
  if (!in.peek_punct_exact("=")) return in.error("expected `=`");
  in.advance();
  return success();
}

// let P = e, inside a condition. The scrutinee binds tighter than `&&`, so
// `let A = b && c` chains `c` onto the condition.
Result<Form> parse_let(ParseInput& in, Context ctx) {
  VM_CHECK(parse_let_head(in, ctx));
  VM_CHECK(parse_expr(in, Prec::Compare, ctx.operand()));
  return Form::Let;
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
Result<Form> parse_jump(ParseInput& in, Context ctx) {
  const bool is_continue = in.peek_ident("continue");
  const bool is_break = in.peek_ident("break");
  const bool is_become = in.peek_ident("become");
  in.skip(in.peek_ident("do") ? 2 : 1);
  if (is_break || is_continue) eat_label(in);
  const Context operand{/*no_struct=*/false, /*allow_let=*/false, Boundary::None};
  if (is_become || (!is_continue && starts_expression(in, is_break ? ctx : operand))) {
    VM_CHECK(parse_expr(in, Prec::Lowest, operand));
  }
  return Form::Other;
}

// `gen {`, `gen move {`, with `async` in front or not, at token `n`.
bool peek_gen_block(const ParseInput& in, size_t n) {
  if (in.peek_ident("async", n)) ++n;
  if (!in.peek_ident("gen", n)) return false;
  return in.peek_group(Delimiter::Brace, n + 1) ||
         (in.peek_ident("move", n + 1) && in.peek_group(Delimiter::Brace, n + 2));
}

// A label and its `:`, before a loop or a block. The construct that follows
// is parsed in the caller's frame, so that a level of labelled nesting
// costs no more stack than an unlabelled one.
Status parse_label(ParseInput& in) {
  eat_label(in);
  if (!peek_single_colon(in)) return in.error("expected `:`");
  in.advance();
  if (in.peek_group(Delimiter::Brace) || in.peek_ident("loop") || in.peek_ident("while") ||
      (in.peek_ident("for") && !in.peek_punct("<", 1))) {
    return success();
  }
  return in.error("expected `while`, `for`, `loop` or `{` after a label");
}

// After an arm's body: its `,`, which only a block-like body or the last
// arm goes without.
// Out of line: else the arm loop keeps `,` and the form in registers every `match` saves.
[[gnu::noinline]] Status parse_arm_end(ParseInput& arms, Form body) {
  if (arms.peek_punct_exact(",")) {
    arms.advance();
    return success();
  }
  if (ends_early(body, Boundary::Arm) || arms.is_empty()) return success();
  return arms.error("expected `,`");
}

}  // namespace

Result<Form> parse_match_arms(ParseInput& in) {
  if (!in.peek_group(Delimiter::Brace)) return in.error("expected `{`");
  ParseInput arms = in.enter_group();
  in.advance();
  skip_inner_attributes(arms);
  while (!arms.is_empty()) {
    VM_TRY(const bool has_body, parse_arm_head(arms));
    if (!has_body) {
      arms.eat_punct(",");
      continue;
    }
    VM_TRY(const Form body, parse_expr(arms, Prec::Lowest, kArmBody));
    VM_CHECK(parse_arm_end(arms, body));
  }
  return Form::BlockLike;
}

bool peek_control(const ParseInput& in, Context ctx) {
  const TokenTree* t = in.peek();
  if (!t || !t->is_ident()) return peek_lifetime(in);
  if (t->is_raw()) return false;  // `r#if` is an identifier
  const Text w = t->text;
  if (w == "for") return !in.peek_punct("<", 1);
  if (w == "async" || w == "gen") {
    // In a condition or scrutinee `gen {` is an identifier and a body, as an
    // edition-2021 crate means it (`match gen { … }`).
    if (peek_gen_block(in, 0)) return !(ctx.no_struct && w == "gen");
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

Result<Form> parse_control(ParseInput& in, Context ctx) {
  if (peek_lifetime(in)) {
    VM_CHECK(parse_label(in));
    if (in.peek_group(Delimiter::Brace)) return parse_block_as(in, Form::Block);
    ctx = Context{};
  }
  const Text w = in.peek()->text;
  if (w == "if") return parse_if(in);
  if (w == "match") return parse_match(in);
  if (w == "while") return parse_while(in);
  if (w == "for") return parse_for(in);
  if (w == "let") return parse_let(in, ctx);
  if (w == "loop" || w == "unsafe" || w == "const" || w == "try") {
    in.advance();
    return parse_block_as(in, Form::BlockLike);
  }
  if (w == "async" || w == "gen") {
    // `async`/`gen` blocks end no statement: an operator goes on after them.
    in.eat_ident("async");
    in.eat_ident("gen");
    in.eat_ident("move");
    return parse_block_as(in, Form::AsyncBlock);
  }
  return parse_jump(in, ctx);
}

}  // namespace velmora::expr
