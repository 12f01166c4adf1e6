// Primary expressions: literals, paths, macro invocations, struct literals,
// parenthesised expressions and tuples, arrays, blocks, closures, and the
// small lexical helpers the rest of the expression parser shares.
#include <algorithm>
#include <iterator>

#include "syntax/expr_internal.h"
#include "syntax/path.h"

namespace velmora::expr {
namespace {

// Each punctuation token holds one character, so an operator such as `->` or `||` takes two
// advances.
void skip(ParseInput& in, size_t n) {
  for (size_t i = 0; i < n; ++i) in.advance();
}

// The elements of `(a, b, …)` or `[a, b, …]` after the first.
Status parse_rest_of_list(ParseInput& inside) {
  // The caller has parsed the first element, so the cursor stands at a comma or at the end. In
  // `(a, b,)` the second comma leaves nothing behind it and the break accepts it as a trailing
  // comma.
  while (!inside.is_empty()) {
    VM_CHECK(inside.expect_punct(","));
    if (inside.is_empty()) break;
    VM_CHECK(parse_expr(inside, Prec::Lowest, Context{}));
  }
  return success();
}

// The braces of `Path { a, b: 1, 0: x, ..base }`.
[[gnu::noinline]] Status parse_struct_fields(ParseInput& in) {
  // Field values go back through parse_expr and may hold further struct literals, so the depth is
  // bounded here before descending.
  DepthGuard guard(in);
  if (!guard) return nested_too_deeply(in);
  ParseInput inside = in.enter_group();
  in.advance();
  while (!inside.is_empty()) {
    VM_CHECK(parse_outer_attributes(inside));
    // A base ends the list: once it is parsed even a trailing comma is an error. A bare `..` with
    // no expression after it is accepted.
    if (inside.eat_punct("..")) {
      if (!inside.is_empty()) VM_CHECK(parse_expr(inside, Prec::Lowest, Context{}));
      if (!inside.is_empty()) return inside.error("unexpected token");
      break;
    }
    const TokenTree* member = inside.peek();
    const Literal* index = member ? member->literal() : nullptr;
    bool named = is_plain_ident(member);
    // Only plain decimal digits name a tuple field: `0` passes, while `0u8` and `1.5` are refused.
    bool numbered = index && std::all_of(index->text.begin(), index->text.end(),
                                         [](char c) { return c >= '0' && c <= '9'; });
    if (!named && !numbered) return inside.error("expected identifier or integer");
    inside.advance();
    // A named field may stand alone, as `a` does in `S { a, b: 1 }`; a numbered one has no such
    // shorthand and needs its value.
    if (peek_single_colon(inside)) {
      inside.advance();
      VM_CHECK(parse_expr(inside, Prec::Lowest, Context{}));
    } else if (numbered) {
      return inside.error("expected `:`");
    }
    if (inside.is_empty()) break;
    VM_CHECK(inside.expect_punct(","));
  }
  return success();
}

// A path, then perhaps `!` and a group (a macro invocation) or, where struct
// literals are allowed, the braces of one.
[[gnu::noinline]] Result<Form> parse_path_based(ParseInput& in, Context ctx) {
  VM_CHECK(parse_path(in, PathStyle::Expression));
  // The token after `!` must be a group, so in `a != b` the path ends before the `!` and the
  // operator is left to the caller.
  if (in.peek_punct_exact("!") && in.peek(1) && in.peek(1)->group()) {
    in.advance();
    // The delimiter has to be read before the cursor passes the group. The macro's tokens are
    // stepped over unparsed, since they need not be expressions.
    bool braces = in.peek_group(Delimiter::Brace);
    in.advance();
    return braces ? Form::BraceMacro : Form::Other;
  }
  // In `if x { … }` the head forbids struct literals, so the brace stays unread for the body and
  // `x` is reported as a bare path.
  if (!ctx.no_struct && in.peek_group(Delimiter::Brace)) {
    VM_CHECK(parse_struct_fields(in));
    return Form::Other;
  }
  return Form::Path;
}

bool peek_closure(const ParseInput& in) {
  if (in.peek_punct("|")) return true;
  // `n` counts the modifiers seen, which must come in this order. `async move |x|` gives 2 and
  // finds the bar there; `async move { … }` also gives 2 but finds a brace, so it is no closure.
  size_t n = 0;
  if (in.peek_ident("static")) ++n;
  if (in.peek_ident("async", n)) ++n;
  if (in.peek_ident("move", n)) ++n;
  return n > 0 && in.peek_punct("|", n);
}

}  // namespace

// Looking for `:` alone also matches the first half of `::`, hence the second test.
bool peek_single_colon(const ParseInput& in) { return in.peek_punct(":") && !in.peek_punct("::"); }

bool starts_expression(const ParseInput& in, Context ctx) {
  const TokenTree* t = in.peek();
  if (!t) return false;
  if (t->literal()) return true;
  // Where struct literals are barred, a brace belongs to the enclosing construct: in `for i in 0..
  // { … }` it opens the loop body and is not the end of the range.
  if (const Group* g = t->group()) return g->delimiter != Delimiter::Brace || !ctx.no_struct;
  if (const Ident* id = t->ident()) {
    static constexpr std::string_view kStarters[] = {
        "async", "break", "const", "continue", "false", "for",    "if",   "let",
        "loop",  "match", "move",  "return",   "static", "true",  "unsafe", "while"};
    if (peek_path_start(in)) return true;
    return std::find(std::begin(kStarters), std::end(kStarters), id->text) != std::end(kStarters);
  }
  const char c = t->punct()->ch;
  // A lone `:` or `.` cannot begin an expression; only the doubled forms, a global path or a range
  // without a start, can.
  if (c == ':') return in.peek_punct("::");
  if (c == '.') return in.peek_punct("..");
  if (c == '\'') return peek_lifetime(in);
  return c == '!' || c == '-' || c == '*' || c == '&' || c == '|' || c == '<' || c == '#';
}

// `( )`, `(e)`, `(a, b,)`, `[ ]`, `[a, b]`, `[x; n]`, `{ … }`, and an
// invisible group holding one expression (a declarative macro's `$e`).
Result<Form> parse_group_atom(ParseInput& in) {
  // The cursor must already be at a group, as neither pointer is checked.
  const Delimiter delimiter = in.peek()->group()->delimiter;
  if (delimiter == Delimiter::Brace) {
    VM_CHECK(parse_block_group(in));
    return Form::Block;
  }
  ParseInput inside = in.enter_group();
  in.advance();
  // `()` and `[]` are complete here. An empty invisible group goes on to parse_expr instead,
  // because it has to hold an expression.
  if (inside.is_empty() && delimiter != Delimiter::None) return Form::Other;
  {
    // The fresh Context lifts the outer restrictions, so `if (S { a: 1 }) == s { … }` may hold a
    // struct literal inside its parentheses.
    Result<Form> first = parse_expr(inside, Prec::Lowest, Context{});
    if (!first.ok()) return std::move(first).error();
  }
  if (inside.is_empty()) return Form::Other;
  if (delimiter == Delimiter::None) return inside.error("unexpected token");
  // Only brackets have the repeat form; in `(x; n)` the `;` reaches parse_rest_of_list, which
  // wants a comma.
  if (delimiter == Delimiter::Bracket && inside.eat_punct(";")) {
    VM_CHECK(parse_expr(inside, Prec::Lowest, Context{}));
    if (!inside.is_empty()) return inside.error("unexpected token");
    return Form::Other;
  }
  VM_CHECK(parse_rest_of_list(inside));
  return Form::Other;
}

Result<Form> parse_atom(ParseInput& in, Context ctx) {
  const TokenTree* t = in.peek();
  if (!t) return in.error("expected an expression");
  if (t->literal()) {
    in.advance();
    return Form::Other;
  }
  // Closures are tried before paths because they may begin with a word. `for` counts only with `<`
  // after it, which marks a lifetime binder and not a loop.
  if (peek_closure(in) || (in.peek_ident("for") && in.peek_punct("<", 1))) {
    return parse_closure(in, ctx);
  }
  if (in.peek_punct("..") && !in.peek_punct("...")) return parse_prefix_range(in, ctx);
  if (const Ident* id = t->ident()) {
    if (id->text == "true" || id->text == "false" || id->text == "_") {
      in.advance();
      return Form::Other;
    }
  }
  if (peek_path_start(in)) return parse_path_based(in, ctx);
  return in.error("expected an expression");
}

// [for<'a, …>] [static] [async] [move] |params| body
//                                      |params| -> Type { … }
Result<Form> parse_closure(ParseInput& in, Context ctx) {
  // A closure body can be another closure, as in `|| || || x`, so the nesting can grow without any
  // group and needs its own guard.
  DepthGuard guard(in);
  if (!guard) return nested_too_deeply(in);
  if (in.peek_ident("for")) VM_CHECK(parse_for_lifetimes(in));
  in.eat_ident("static");
  in.eat_ident("async");
  in.eat_ident("move");
  if (in.peek_punct("||")) {
    skip(in, 2);
  } else {
    VM_CHECK(in.expect_punct("|"));
    while (!in.eat_punct("|")) {
      VM_CHECK(parse_outer_attributes(in));
      VM_CHECK(recognise_pattern(in, false));
      if (peek_single_colon(in)) {
        in.advance();
        VM_CHECK(recognise_type(in));
      }
      // A comma may be left out only before the closing bar. In `|a, b,|` the last comma is taken
      // here and the loop condition then eats the bar.
      if (!in.peek_punct("|")) VM_CHECK(in.expect_punct(","));
    }
  }
  if (in.peek_punct("->")) {
    skip(in, 2);
    VM_CHECK(recognise_type(in));
    // With a written return type the body must be a block; without one, any expression will do.
    VM_CHECK(parse_block_group(in));
    return Form::Other;
  }
  // The body takes everything that follows, so `|x| x + 1` returns the sum. operand() keeps the
  // ban on struct literals but drops `let` and the early end at a boundary.
  VM_CHECK(parse_expr(in, Prec::Lowest, ctx.operand()));
  return Form::Other;
}

}  // namespace velmora::expr
