// Patterns.
//
//     | Some(ref mut x @ 1..=5) | S { a, b: [first, .., last], .. } | &&(-1, _)
//     ^ leading `|`, then alternatives, each a pattern without top-level `|`
//
// An identifier is a binding unless what follows makes it a path: `::`,
// `(`, `{`, `!` (a macro) or a range operator (`A..=B` has path bounds).
#include "syntax/expr_internal.h"
#include "syntax/path.h"

namespace velmora {

namespace {

bool peek_alternative_bar(const ParseInput& in) {
  // `|` alone: `||` and `|=` are other operators.
  return in.peek_punct_exact("|");
}

bool peek_range_operator(const ParseInput& in) {
  return in.peek_punct("..=") || in.peek_punct("...") || in.peek_punct("..");
}

bool peek_numeric_literal(const ParseInput& in, size_t n = 0) {
  const TokenTree* t = in.peek(n);
  return t && t->is_literal() && !t->text.empty() && t->text[0] >= '0' && t->text[0] <= '9';
}

// What may stand after `..` as the end of a range: a literal, `-` and a
// number, a path (and a const block, which is rejected as a bound).
bool peek_range_end(const ParseInput& in) {
  const TokenTree* t = in.peek();
  if (!t) return false;
  if (t->is_literal()) return true;
  if (t->is_punct('-')) return peek_numeric_literal(in, 1);
  if (t->is_ident("const")) return in.peek_group(Delimiter::Brace, 1);
  return peek_path_start(in);
}

Status parse_range_bound(ParseInput& in) {
  const TokenTree* t = in.peek();
  if (t && t->is_literal()) {
    in.advance();
    return success();
  }
  if (t && t->is_punct('-')) {
    if (!peek_numeric_literal(in, 1)) return in.error("expected a pattern range bound");
    in.advance();
    in.advance();
    return success();
  }
  if (t && t->is_ident("const") && in.peek_group(Delimiter::Brace, 1)) {
    return in.error("const blocks cannot be used as patterns");
  }
  if (peek_path_start(in)) return parse_path(in, PathStyle::Expression);
  return in.error("expected a pattern range bound");
}

// After a range start: `..=b`, `...b`, `..b` or `..`.
Status parse_range_rest(ParseInput& in) {
  if (in.peek_punct("..=") || in.peek_punct("...")) {
    const bool inclusive = in.peek_punct("..=");
    ParseInput at_operator = in;
    in.advance();
    in.advance();
    in.advance();
    if (!peek_range_end(in)) {
      return inclusive ? at_operator.error("inclusive range with no end")
                       : in.error("expected a pattern range bound");
    }
    return parse_range_bound(in);
  }
  in.advance();
  in.advance();
  if (peek_range_end(in)) return parse_range_bound(in);
  return success();
}

// The guard after an element of a tuple, slice or tuple struct, or after a
// struct field's pattern: `(x | y if c)` (guard patterns). The cursor is at `if`.
[[gnu::noinline]] Status parse_pattern_guard(ParseInput& in) {
  in.advance();
  return expr::unit_of(expr::parse_expr(in, expr::Prec::Lowest, expr::Context{}));
}

// A pattern with alternatives and perhaps a guard: an element of a tuple, a
// slice or a tuple struct, or the pattern of a struct field.
Status parse_guarded_pattern(ParseInput& in) {
  VM_CHECK(recognise_pattern(in, true));
  if (in.peek_ident("if")) return parse_pattern_guard(in);
  return success();
}

// The elements of a tuple, a slice or a tuple struct.
[[gnu::noinline]] Status parse_group_elements(ParseInput& in) {
  ParseInput inside = in.enter_group();
  in.advance();
  return parse_comma_separated(inside, parse_guarded_pattern);
}

// The name of a binding or a shorthand field.
Status parse_binding_name(ParseInput& in) {
  if (!is_plain_ident(in.peek())) return expected_identifier(in);
  in.advance();
  return success();
}

// One field of a struct pattern: `a`, `ref mut b`, `c: pat`, `0: pat`, with
// its attributes, or the `..` that ends the fields.
Status parse_field_pattern(ParseInput& inside) {
  VM_CHECK(parse_outer_attributes(inside));
  if (inside.peek_punct_exact("..")) {
    inside.advance();
    inside.advance();
    if (!inside.is_empty()) return inside.error("expected `}`");
    return success();
  }
  const TokenTree* t = inside.peek();
  const bool named = t && (t->is_ident() || peek_numeric_literal(inside));
  if (named && inside.peek_punct_exact(":", 1)) {
    if (t->is_ident())
      VM_CHECK(parse_binding_name(inside));
    else
      inside.advance();
    inside.advance();
    return parse_guarded_pattern(inside);
  }
  // Shorthand, with a binding mode (`S { box mut ref a }`); the compiler's
  // parser also takes a tuple field `S { 0 }`.
  inside.eat_ident("box");
  if (inside.peek_ident("mut") && inside.peek_ident("ref", 1)) inside.advance();
  inside.eat_ident("ref");
  inside.eat_ident("mut");
  if (!peek_numeric_literal(inside)) return parse_binding_name(inside);
  inside.advance();
  return success();
}

// The fields of a struct pattern.
[[gnu::noinline]] Status parse_struct_fields(ParseInput& in) {
  ParseInput inside = in.enter_group();
  in.advance();
  return parse_comma_separated(inside, parse_field_pattern);
}

// A range directly after `&` is ambiguous: `&1..=2` could mean `&(1..=2)`.
const SyntaxError& ambiguous_range(const ParseInput& at_start) {
  return at_start.error("the range pattern here has ambiguous interpretation");
}

// A path, then what the path begins: a tuple struct, a struct, a macro, a
// range, or the path alone. This part stops before the fields of a tuple
// struct or a struct, which the caller parses: its frame is then gone.
[[gnu::noinline]] Status parse_path_pattern(ParseInput& in, bool allow_range) {
  const TokenTree* start = in.position();
  VM_CHECK(parse_path(in, PathStyle::Expression));
  if (in.peek_group(Delimiter::Parenthesis) || in.peek_group(Delimiter::Brace)) return success();
  if (in.peek_punct_exact("!") && in.peek(1) && in.peek(1)->is_group()) {
    in.advance();
    in.advance();
    return success();
  }
  if (peek_range_operator(in)) {
    if (!allow_range)
      return ambiguous_range(ParseInput({start, in.end()}, in.arena(), in.end_span(), in.depth()));
    return parse_range_rest(in);
  }
  return success();
}

// An identifier pattern: binding mode (`ref`, `mut`, `ref mut`, `mut ref`,
// `mut ref mut`), name, and an `@` subpattern.
[[gnu::noinline]] Status parse_binding(ParseInput& in) {
  const bool mut_ref = in.peek_ident("mut") && in.peek_ident("ref", 1);
  if (mut_ref) in.advance();
  const bool by_ref = in.eat_ident("ref");
  const bool by_mut = in.eat_ident("mut") && !mut_ref;
  if ((by_ref || by_mut) && !is_plain_ident(in.peek())) {
    if (by_mut && !by_ref) return in.error("`mut` must be followed by a named binding");
    return parse_binding_name(in);
  }
  in.advance();
  if (in.peek_punct_exact("@")) {
    in.advance();
    return recognise_pattern(in, false);
  }
  return success();
}

bool peek_binding(const ParseInput& in) {
  const TokenTree* t = in.peek();
  if (t->is_ident("ref") || t->is_ident("mut")) return true;
  if (!is_plain_ident(t)) return false;
  if (in.peek_punct("::", 1) || in.peek_group(Delimiter::Parenthesis, 1) ||
      in.peek_group(Delimiter::Brace, 1)) {
    return false;
  }
  if (in.peek_punct_exact("!", 1) && in.peek(2) && in.peek(2)->is_group()) return false;
  ParseInput after = in;
  after.advance();
  return !peek_range_operator(after);
}

Status parse_pattern_rule(ParseInput& in, bool allow_range = true);

// A literal or `-` and a number, perhaps starting a range.
[[gnu::noinline]] Status parse_literal_pattern(ParseInput& in, bool allow_range) {
  const ParseInput at_start = in;
  if (in.peek()->is_punct('-')) in.advance();
  in.advance();
  if (peek_range_operator(in)) {
    if (!allow_range) return ambiguous_range(at_start);
    return parse_range_rest(in);
  }
  return success();
}

// `..=b`, `...b` (rejected), `..b` or the rest pattern `..`.
[[gnu::noinline]] Status parse_leading_range(ParseInput& in, bool allow_range) {
  if (in.peek_punct("..=")) {
    if (!allow_range) return ambiguous_range(in);
    in.advance();
    in.advance();
    in.advance();
    return parse_range_bound(in);
  }
  if (in.peek_punct("...")) return in.error("range-to patterns with `...` are not allowed");
  // The rest pattern `..`, or an exclusive range with no start `..5`.
  const ParseInput at_start = in;
  in.advance();
  in.advance();
  if (!peek_range_end(in)) return success();
  if (!allow_range) return ambiguous_range(at_start);
  return parse_range_bound(in);
}

// `builtin # deref(p)`, what `deref!(p)` stands for.
[[gnu::noinline]] Status parse_builtin_pattern(ParseInput& in) {
  const Span builtin = in.span();
  in.skip(2);
  if (!in.eat_ident("deref")) return in.error_at("unknown `builtin #` construct", builtin, builtin);
  if (!in.peek_group(Delimiter::Parenthesis)) return in.error("expected `(`");
  ParseInput inside = in.enter_group();
  in.advance();
  VM_CHECK(recognise_pattern(inside, true));
  if (!inside.is_empty()) return inside.error("unexpected token");
  return success();
}

// A pattern that a `macro_rules!` matcher captured arrives wrapped.
[[gnu::noinline]] Status parse_invisible_pattern(ParseInput& in) {
  ParseInput inside = in.enter_group();
  in.advance();
  VM_CHECK(recognise_pattern(inside, true));
  if (!inside.is_empty()) return inside.error("unexpected token");
  return success();
}

// `allow_range` is false right after `&`. Every nested pattern passes
// through this rule, so its branches with more to hold are out of line.
Status parse_pattern_rule(ParseInput& in, bool allow_range) {
  DepthGuard guard(in);
  if (!guard) return in.error("pattern is nested too deeply");
  const TokenTree* t = in.peek();
  if (!t) return in.error("expected a pattern");

  if (t->is_group()) {
    switch (t->delimiter()) {
      case Delimiter::Parenthesis:
      case Delimiter::Bracket: return parse_group_elements(in);
      case Delimiter::None: return parse_invisible_pattern(in);
      case Delimiter::Brace: return in.error("expected a pattern");
    }
  }
  if (t->is_literal() || (t->is_punct('-') && peek_numeric_literal(in, 1))) {
    return parse_literal_pattern(in, allow_range);
  }
  if (t->is_punct('&')) {
    in.advance();
    if (in.peek_ident("pin") && (in.peek_ident("mut", 1) || in.peek_ident("const", 1))) {
      in.advance();
      in.advance();
    } else {
      in.eat_ident("mut");
    }
    return parse_pattern_rule(in, false);
  }
  if (in.peek_punct_exact("!")) {
    // The never pattern.
    in.advance();
    return success();
  }
  if (in.peek_punct("..")) return parse_leading_range(in, allow_range);
  if (t->is_ident("_") || t->is_ident("true") || t->is_ident("false")) {
    in.advance();
    return success();
  }
  if (t->is_ident("box")) {
    // As after `&`, a range here would be ambiguous: `box 1..=2`.
    in.advance();
    return parse_pattern_rule(in, false);
  }
  if (t->is_ident("const") && in.peek_group(Delimiter::Brace, 1)) {
    return in.error("const blocks cannot be used as patterns");
  }
  if (t->is_ident("builtin") && in.peek_punct("#", 1)) return parse_builtin_pattern(in);
  if (peek_binding(in)) return parse_binding(in);
  if (!peek_path_start(in)) return in.error("expected a pattern");
  VM_CHECK(parse_path_pattern(in, allow_range));
  if (in.peek_group(Delimiter::Parenthesis)) return parse_group_elements(in);
  if (in.peek_group(Delimiter::Brace)) return parse_struct_fields(in);
  return success();
}

// The alternatives after the first, each after its `|`.
[[gnu::noinline]] Status parse_more_alternatives(ParseInput& in) {
  while (peek_alternative_bar(in)) {
    in.advance();
    VM_CHECK(parse_pattern_rule(in));
  }
  return success();
}

// Every nested pattern passes through here too.
Status parse_alternatives(ParseInput& in) {
  if (peek_alternative_bar(in)) in.advance();
  VM_CHECK(parse_pattern_rule(in));
  if (peek_alternative_bar(in)) return parse_more_alternatives(in);
  return success();
}

}  // namespace

Status recognise_pattern(ParseInput& in, bool top_alternatives) {
  return top_alternatives ? parse_alternatives(in) : parse_pattern_rule(in);
}

Result<Pattern> parse_pattern(ParseInput& in) {
  const TokenTree* mark = in.position();
  VM_CHECK(parse_alternatives(in));
  return Pattern{in.since(mark)};
}

Result<Pattern> parse_pattern_no_top_alt(ParseInput& in) {
  const TokenTree* mark = in.position();
  VM_CHECK(parse_pattern_rule(in));
  return Pattern{in.since(mark)};
}

}  // namespace velmora
