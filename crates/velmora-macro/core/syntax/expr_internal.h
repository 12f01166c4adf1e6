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

// Each rule returns what it consumed by value: a `Result<Form>` is a form
// and a pointer to an error in the call's arena, two registers, so a level
// of nesting keeps no result in memory and the 1 MiB the compiler's thread
// may give us holds the deepest nesting the bound allows.

// One expression whose operators bind at least as tightly as `min`. It is
// the one rule that counts a level of nesting (see DepthGuard).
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
bool peek_control(const ParseInput& in, Context ctx);
// A closure, from its first token (`|`, `||`, `move`, `async`, `static`, `for<…>`).
Result<Form> parse_closure(ParseInput& in, Context ctx);

// A `{ … }` block at the cursor, its statements recognised.
Status parse_block_group(ParseInput& in);
// The same, as an operand of form `form` (a block, a loop, …).
Result<Form> parse_block_as(ParseInput& in, Form form);
// The statements inside braces, to the end of `inside`, then `form`; `out`
// may be null when only recognising.
Result<Form> parse_statements(ParseInput& inside, Form form, BlockContents* out);

// The status of a parse whose form is not needed.
Status unit_of(const Result<Form>& r);

// An element of a call's arguments, a tuple or an array, as the rule of
// `parse_comma_separated`; inlined, as a frame of its own would be one more
// on every level of such nesting.
inline constexpr auto parse_element = [](ParseInput& in) VM_INLINE_LAMBDA {
  return parse_expr(in, Prec::Lowest, Context{});
};

// The braces of a `match`, at the cursor: its arms.
Result<Form> parse_match_arms(ParseInput& in);

// `0` or `0.1` after a `.`: one or two tuple indices.
bool is_tuple_index(Text text);

// A `:` that is not the start of `::`.
bool peek_single_colon(const ParseInput& in);

}  // namespace velmora::expr
