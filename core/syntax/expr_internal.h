// Private interface of the expression and statement parser (expr_*.cpp,
// block.cpp). The parser recognises: each rule advances the cursor over its
// construct and reports only the `Form` of what it consumed, so no tokens are
// copied below the public entry points.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/syntax_error.h"
#include "syntax/parse_input.h"
#include "syntax/syntax.h"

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
// The error at the nesting bound (out of line: the recursive frames stay small).
[[gnu::noinline]] SyntaxError nested_too_deeply(const ParseInput& in);

// One expression whose operators bind at least as tightly as `min`.
Result<Form> parse_expr(ParseInput& in, Prec min, Context ctx);
// A primary expression other than a group or a control-flow construct:
// literal, path, macro invocation, struct literal, closure, `..b`.
Result<Form> parse_atom(ParseInput& in, Context ctx);
// `..` / `..=` with no start: the cursor is at the operator.
Result<Form> parse_prefix_range(ParseInput& in, Context ctx);
// A group at the cursor as an operand: parenthesised, tuple, array, block.
Result<Form> parse_group_atom(ParseInput& in);
// A range end or a `return`/`break` value may follow here.
bool starts_expression(const ParseInput& in, Context ctx);

// Constructs with a keyword or label in front, each at its first token.
Result<Form> parse_control(ParseInput& in, Context ctx);
bool peeks_control(const ParseInput& in);
// A closure, from its first token (`|`, `||`, `move`, `async`, `static`, `for<…>`).
Result<Form> parse_closure(ParseInput& in, Context ctx);

// A `{ … }` block at the cursor, its statements recognised.
Status parse_block_group(ParseInput& in);
// The statements inside braces; `out` may be null when only recognising.
Status parse_statements(ParseInput& inside, BlockContents* out);

// A `:` that is not the start of `::`.
bool peek_single_colon(const ParseInput& in);

}  // namespace velmora::expr
