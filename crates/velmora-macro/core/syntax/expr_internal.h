// Private interface of the expression and statement parser (expr_*.cpp,
// block.cpp). The parser recognises: each rule advances the cursor over its
// construct and reports only the `Form` of what it consumed, so no tokens are
// copied below the public entry points.
#pragma once

#include <cstdint>

#include "error/syntax_error.h"
#include "syntax/parse_input.h"
#include "syntax/syntax.h"
#include "token/text.h"

namespace velmora::expr {

// Binding strength, weakest first. An operator of level L takes operands of
// the next level up (right-associative assignments loop at their own level).
enum class Prec : uint8_t {
  Lowest,   // closures, `return`, `break`: their operand takes the rest
  Assign,   // `=` `+=` `-=` … (right-associative)
  Range,    // `..` `..=` (non-associative, ends optional)
  Or,       // `||`
  And,      // `&&`
  Compare,  // `==` `!=` `<` `>` `<=` `>=` (non-associative)
  BitOr,    // `|`
  BitXor,   // `^`
  BitAnd,   // `&`
  Shift,    // `<<` `>>`
  Sum,      // `+` `-`
  Product,  // `*` `/` `%`
  Cast,     // `as`
  Prefix,   // unary `-` `*` `!` `&` `&mut` `&raw const` `&raw mut`
};

// What an operand turned out to be, as far as the expression kind and the
// statement boundary care.
enum class Form : uint8_t {
  Path,        // a path and nothing else
  Block,       // `{ … }`, maybe labelled
  BlockLike,   // `unsafe`/`const` blocks, `if`, `match`, loops
  AsyncBlock,  // `async { … }`: block-like kind, but an operator continues it
  BraceMacro,  // `m! { … }`: ends a statement, not an arm body
  Let,         // `let P = e` in a condition: no operand of `||`
  Other,
};

// Where an expression may end early after a block-like construct.
enum class Boundary : uint8_t {
  None,       // full grammar
  Arm,        // a `match` arm body
  Statement,  // an expression statement (also ends after `m! { … }`)
};

// The restrictions in force for one operand; groups reset them.
struct Context {
  bool no_struct = false;  // in an `if`/`while`/`match`/`for` head: `S {` is not a literal
  bool allow_let = false;  // in a condition: `let P = e` may stand between `&&`
  Boundary boundary = Boundary::None;

  Context operand() const { return {no_struct, false, Boundary::None}; }
};

// True when `form`, just parsed under `boundary`, ends the expression unless
// `.` or `?` continues it.
bool ends_early(Form form, Boundary boundary);
ExprKind kind_of(Form form);

// The rules on the path of every nesting write their outcome into one
// `Result<Form>` that the outermost caller owns, `r`: its form when they
// succeed, the first error when not. `r` holds a form on entry. So a level
// of nesting keeps no result temporaries in its frames, and the 1 MiB the
// compiler's thread may give us holds the deepest nesting the bound allows.

// One expression whose operators bind at least as tightly as `min`. It is
// the one rule that counts a level of nesting (see DepthGuard).
void parse_expr_into(ParseInput& in, Prec min, Context ctx, Result<Form>& r);
Result<Form> parse_expr(ParseInput& in, Prec min, Context ctx);
// A primary expression other than a group or a control-flow construct:
// literal, path, macro invocation, struct literal, closure, `..b`.
void parse_atom(ParseInput& in, Context ctx, Result<Form>& r);
// `..` / `..=` with no start: the cursor is at the operator.
void parse_prefix_range(ParseInput& in, Context ctx, Result<Form>& r);
// A group at the cursor as an operand: parenthesised, tuple, array, block.
void parse_group_atom(ParseInput& in, Result<Form>& r);
// A range end or a `return`/`break` value may follow here.
bool starts_expression(const ParseInput& in, Context ctx);

// Constructs with a keyword or label in front, each at its first token.
void parse_control(ParseInput& in, Context ctx, Result<Form>& r);
bool peeks_control(const ParseInput& in, Context ctx);
// A closure, from its first token (`|`, `||`, `move`, `async`, `static`, `for<…>`).
void parse_closure(ParseInput& in, Context ctx, Result<Form>& r);

// A `{ … }` block at the cursor, its statements recognised.
Status parse_block_group(ParseInput& in);
// The same, as an operand of form `form` (a block, a loop, …).
void parse_block_as(ParseInput& in, Form form, Result<Form>& r);
// The statements inside braces, to the end of `inside`; `out` may be null
// when only recognising. Sets `r` to `form` when they parse.
void parse_statements(ParseInput& inside, Form form, BlockContents* out, Result<Form>& r);

// The errors and statuses met on the nesting path, handled out of line so
// that the recursive frames stay small.
// Stores the error `message` at the cursor in `r`.
[[gnu::noinline]] void set_error(Result<Form>& r, const ParseInput& at, Text message);
// Stores the error of `s`, if any, in `r`; true when there was one.
[[gnu::noinline]] bool failed(const Status& s, Result<Form>& r);
// The status of a parse whose form is not needed.
Status unit_of(const Result<Form>& r);

// The braces of a `match`, at the cursor: its arms.
void parse_match_arms(ParseInput& in, Result<Form>& r);

// `0` or `0.1` after a `.`: one or two tuple indices.
bool is_tuple_index(Text text);

// A `:` that is not the start of `::`.
bool peek_single_colon(const ParseInput& in);

}  // namespace velmora::expr
