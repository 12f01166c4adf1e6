// The host-language syntax the macros parse: expressions, patterns, types,
// paths, blocks and function items, over the token model.
//
// The parser is a recogniser: a node is the run of input trees it was parsed
// from (never a copy) and the few facts the expanders ask about it, not a
// full tree. Every rule consumes exactly its construct and leaves the cursor
// on the first token after it; on failure it returns the first error met,
// at the token that breaks the rule, worded as Rust parsers word it
// (lowercase, no period, tokens in backticks: "expected an expression",
// "expected `,`", "unexpected token").
#pragma once

#include "error/syntax_error.h"
#include "syntax/parse_input.h"
#include "token/arena.h"
#include "token/token.h"

namespace velmora {

// The top-level form of an expression, as far as the expanders care.
enum class ExprKind : uint8_t {
  Path,       // `a`, `a::b`, `<T as U>::x`, `a::<T>` (outer attributes allowed)
  Block,      // `{ … }`, with an optional label and outer attributes
  BlockLike,  // `unsafe`/`async`/`const` blocks, `if`, `match`, `loop`, `while`, `for`
  Other,
};

struct Expression {
  TokenStream tokens;
  ExprKind kind = ExprKind::Other;

  bool is_path() const { return kind == ExprKind::Path; }
  bool is_block() const { return kind == ExprKind::Block; }
};

struct Pattern {
  TokenStream tokens;
};

struct Type {
  TokenStream tokens;
};

// The contents of a brace-delimited block: inner attributes (`#![…]`), held
// apart, then the statements in order, each as its tokens (a statement's
// trailing `;` belongs to it).
struct BlockContents {
  TokenStream inner_attributes;
  List<TokenStream> statements;
};

// One expression of the full grammar, struct literals allowed.
Result<Expression> parse_expression(ParseInput& in);

// One expression as the body of a `match` arm (or an expression statement)
// is parsed: an expression that starts with a block-like construct ends at
// its closing brace, unless `.` or `?` continues it.
Result<Expression> parse_arm_body(ParseInput& in);

// Expressions separated by commas, with an optional trailing comma, to the
// end of `in` (the operands of `join!`, `try_join!` and `stream_select!`).
Result<List<Expression>> parse_expression_list(ParseInput& in);

// A pattern with an optional leading `|` and `|` alternatives.
Result<Pattern> parse_pattern(ParseInput& in);
// A pattern without top-level alternatives, as closure parameters and
// function parameters take it.
Result<Pattern> parse_pattern_no_top_alt(ParseInput& in);

Result<Type> parse_type(ParseInput& in);

// The statements of a block, from a cursor over the inside of its braces,
// to the end of that cursor.
Result<BlockContents> parse_block_contents(ParseInput& inside);

// Recognises one item (fn, struct, enum, union, trait, impl, mod, use,
// const, static, type, extern, macro_rules!, macro invocation …) with its
// outer attributes, as it may stand in a block.
Status parse_item(ParseInput& in);
// True when the next tokens begin an item rather than an expression or a
// `let` statement.
bool peek_item(const ParseInput& in);

}  // namespace velmora
