// Types and trait bounds.
//
//     &'a mut [Box<dyn Fn(u8) -> u8 + Send>; N]
//     ^ reference ^ array  ^ bounds          ^ length: an expression
//
// `allow_plus` is false where a `+` would be ambiguous: the target of a
// reference or pointer, a cast, the return type of a `fn` pointer or of
// `Fn(…)`. There the type stops before `+`, and a `+` after a type that
// cannot take bounds is an error, as in the compiler.
#include "syntax/expr_internal.h"
#include "syntax/path.h"

namespace velmora {

namespace {

bool peek_plus(const ParseInput& in) { return in.peek_punct_exact("+"); }

// `[const]`: the modifier of a bound that holds where the item is const.
bool peek_bracketed_const(const ParseInput& in) {
  if (!in.peek_group(Delimiter::Bracket)) return false;
  const ParseInput inside = in.enter_group();
  return inside.peek_ident("const") && !inside.peek(1);
}

bool peek_bound_start(const ParseInput& in) {
  const TokenTree* t = in.peek();
  if (!t) return false;
  if (peek_lifetime(in) || in.peek_group(Delimiter::Parenthesis)) return true;
  if (t->is_punct('?') || t->is_punct('~') || peek_bracketed_const(in)) return true;
  if (t->is_ident("for") || t->is_ident("const") || t->is_ident("async") || t->is_ident("use")) {
    return true;
  }
  return peek_path_start(in) && !t->is_punct('<');
}

// `use<'a, T>`: the precise capturing list of an `impl` type.
Status parse_use_bound(ParseInput& in) {
  in.advance();
  return parse_generic_args(in);
}

// `for<…>` of a bound: its parameters take bounds, through no other guarded rule.
Status parse_bound_binder(ParseInput& in) {
  DepthGuard guard(in);
  if (!guard) return in.error("type is nested too deeply");
  return parse_for_lifetimes(in);
}

// What stands before a bound's path: `for<'a>`, before the modifiers
// (`for<'a> async Fn(&'a u8)`) or after them (`?for<'a> Tr`), and the
// modifiers `~const`, `[const]` or `const`, `async`, `?`. Out of line: its
// frame is gone when the path nests.
[[gnu::noinline]] Status parse_bound_modifiers(ParseInput& in) {
  if (in.peek_ident("for")) VM_CHECK(parse_bound_binder(in));
  bool conditionally_const = true;
  if (in.peek() && in.peek()->is_punct('~')) {
    in.advance();
    if (!in.eat_ident("const")) return in.error("expected `const`");
  } else if (peek_bracketed_const(in)) {
    in.advance();
  } else {
    conditionally_const = in.eat_ident("const");
  }
  in.eat_ident("async");
  if (in.peek() && in.peek()->is_punct('?')) {
    if (conditionally_const) {
      return in.error("`[const]` trait not allowed with `?` trait polarity modifier");
    }
    in.advance();
  }
  if (in.peek_ident("for")) VM_CHECK(parse_bound_binder(in));
  return success();
}

// One bound: `'a`, `?Sized`, `for<'a> Fn(&'a u8)`, `~const Tr`, `[const] Tr`, `async Fn()`,
// `(Tr)`, `use<…>`.
// Only the parenthesised form and `for<…>` (whose parameters take bounds)
// nest through no other guarded rule.
Status parse_bound(ParseInput& in) {
  if (peek_lifetime(in)) return parse_lifetime(in);
  if (in.peek_ident("use")) return parse_use_bound(in);
  if (in.peek_group(Delimiter::Parenthesis)) {
    DepthGuard guard(in);
    if (!guard) return in.error("type is nested too deeply");
    ParseInput inside = in.enter_group();
    in.advance();
    VM_CHECK(parse_bound(inside));
    if (!inside.is_empty()) return inside.error("unexpected token");
    return success();
  }
  VM_CHECK(parse_bound_modifiers(in));
  if (!peek_path_start(in) || in.peek()->is_punct('<')) return in.error("expected a trait bound");
  return parse_path(in, PathStyle::Type);
}

// Bounds after one that is already consumed.
Status parse_more_bounds(ParseInput& in, bool allow_plus) {
  while (allow_plus && peek_plus(in)) {
    in.advance();
    if (!peek_bound_start(in)) break;
    VM_CHECK(parse_bound(in));
  }
  return success();
}

// A type that takes no bounds must not be followed by `+` where bounds
// would be allowed: `fn() -> A + Send` is an error, not `fn() -> A`.
Status reject_plus(const ParseInput& in, bool allow_plus) {
  if (allow_plus && peek_plus(in)) {
    return in.error("expected a path on the left-hand side of `+`");
  }
  return success();
}

// `( … )`: the unit type, a parenthesised type, a tuple, or the first bound
// of a trait object `(Tr) + Send`.
[[gnu::noinline]] Status parse_parenthesized_type(ParseInput& in, bool allow_plus) {
  ParseInput inside = in.enter_group();
  in.advance();
  if (inside.is_empty()) return success();
  VM_CHECK(recognise_type(inside));
  if (inside.is_empty()) {
    if (allow_plus && peek_plus(in)) return parse_more_bounds(in, allow_plus);
    return success();
  }
  VM_CHECK(inside.expect_punct(","));
  VM_CHECK(parse_comma_separated(inside, recognise_element_type));
  return reject_plus(in, allow_plus);
}

// `[T]` or `[T; N]`.
[[gnu::noinline]] Status parse_bracketed_type(ParseInput& in) {
  ParseInput inside = in.enter_group();
  in.advance();
  VM_CHECK(recognise_type(inside));
  if (inside.eat_punct(";")) {
    VM_CHECK(expr::parse_expr(inside, expr::Prec::Lowest, expr::Context{}));
  }
  if (!inside.is_empty()) return inside.error("unexpected token");
  return success();
}

// One parameter of a `fn` pointer type: `u8`, `name: u16`, `_: T`, `...`,
// with its attributes. Inlined: parameter types nest through it.
constexpr auto parse_bare_fn_param = [](ParseInput& in) VM_INLINE_LAMBDA -> Status {
  VM_CHECK(parse_outer_attributes(in));
  const TokenTree* t = in.peek();
  if (t && t->is_ident() && (is_plain_ident(t) || t->is_ident("_")) &&
      in.peek_punct_exact(":", 1)) {
    in.advance();
    in.advance();
  }
  if (in.eat_punct("...")) return success();
  return recognise_type(in);
};

// The parameters of a `fn` pointer type: `(u8, name: u16, _: T, ...)`.
[[gnu::noinline]] Status parse_bare_fn_params(ParseInput& in) {
  if (!in.peek_group(Delimiter::Parenthesis)) return in.error("expected `(`");
  ParseInput inside = in.enter_group();
  in.advance();
  return parse_comma_separated(inside, parse_bare_fn_param);
}

// `unsafe extern "C" fn(u8) -> u8`, after any `for<…>`.
Status parse_bare_fn(ParseInput& in) {
  in.eat_ident("unsafe");
  if (in.eat_ident("extern") && peek_abi(in)) in.advance();
  if (!in.eat_ident("fn")) return in.error("expected `fn`");
  VM_CHECK(parse_bare_fn_params(in));
  if (in.peek_punct("->")) {
    in.advance();
    in.advance();
    VM_CHECK(recognise_type(in, false));
  }
  return success();
}

// A type that a `macro_rules!` matcher captured arrives wrapped.
[[gnu::noinline]] Status parse_invisible_type(ParseInput& in) {
  ParseInput inside = in.enter_group();
  in.advance();
  VM_CHECK(recognise_type(inside));
  if (!inside.is_empty()) return inside.error("unexpected token");
  return success();
}

// `for<'a> fn(&'a u8)` or `for<'a> Tr<'a> + …`.
[[gnu::noinline]] Status parse_for_type(ParseInput& in, bool allow_plus) {
  VM_CHECK(parse_for_lifetimes(in));
  if (in.peek_ident("fn") || in.peek_ident("unsafe") || in.peek_ident("extern")) {
    VM_CHECK(parse_bare_fn(in));
    return reject_plus(in, allow_plus);
  }
  VM_CHECK(parse_path(in, PathStyle::Type));
  return parse_more_bounds(in, allow_plus);
}

// `impl A + B`, `dyn A + B`.
// Where no `+` may follow (a cast, a reference's target, a return type of
// `fn` or `Fn`), a `+` after one is ambiguous, as rustc says at the keyword.
[[gnu::noinline]] Status parse_trait_object(ParseInput& in, bool allow_plus) {
  // The keyword's span, where that error points: a copy of the cursor
  // would hold more of this frame, which a nesting of trait objects repeats.
  const Span keyword = in.span();
  in.advance();
  if (peek_bound_start(in)) {
    VM_CHECK(parse_bound(in));
    VM_CHECK(parse_more_bounds(in, allow_plus));
  } else if (allow_plus && peek_plus(in)) {
    return in.error("expected a path on the left-hand side of `+`");
  }
  if (!allow_plus && peek_plus(in)) return in.error_at("ambiguous `+` in a type", keyword, keyword);
  return success();
}

// `unsafe<'a>` of an unsafe binder type `unsafe<'a> &'a T`.
[[gnu::noinline]] Status parse_unsafe_binder(ParseInput& in) {
  in.advance();
  return parse_generic_params(in);
}

// `mut`, `pin mut`, `pin const` or nothing, after the `&` of a reference.
[[gnu::noinline]] void skip_reference_mutability(ParseInput& in) {
  if (in.peek_ident("pin") && (in.peek_ident("mut", 1) || in.peek_ident("const", 1))) {
    in.skip(2);
  } else {
    in.eat_ident("mut");
  }
}

// Every nested type passes through this rule, so its branches with more
// to hold are out of line.
Status parse_type_rule(ParseInput& in, bool allow_plus) {
  DepthGuard guard(in);
  if (!guard) return in.error("type is nested too deeply");
  const TokenTree* t = in.peek();
  if (!t) return in.error("expected a type");

  if (t->is_group()) {
    switch (t->delimiter()) {
      case Delimiter::Parenthesis: return parse_parenthesized_type(in, allow_plus);
      case Delimiter::Bracket:
        VM_CHECK(parse_bracketed_type(in));
        return reject_plus(in, allow_plus);
      case Delimiter::None: return parse_invisible_type(in);
      case Delimiter::Brace: return in.error("expected a type");
    }
  }
  if (t->is_punct('!')) {
    in.advance();
    return reject_plus(in, allow_plus);
  }
  if (t->is_punct('&')) {
    in.advance();
    if (peek_lifetime(in)) VM_CHECK(parse_lifetime(in));
    skip_reference_mutability(in);
    VM_CHECK(parse_type_rule(in, false));
    if (allow_plus && peek_plus(in)) return in.error("ambiguous `+` in a type");
    return success();
  }
  if (t->is_punct('*')) {
    in.advance();
    if (!in.eat_ident("const") && !in.eat_ident("mut")) {
      return in.error("expected `mut` or `const` keyword in raw pointer type");
    }
    VM_CHECK(parse_type_rule(in, false));
    if (allow_plus && peek_plus(in)) return in.error("ambiguous `+` in a type");
    return success();
  }
  // A bare trait object that starts with a lifetime or `?`: `'a + Tr`. A
  // lifetime alone is no type.
  if (peek_lifetime(in) && !in.peek_punct_exact("+", 2))
    return in.error("expected type, found lifetime");
  if (peek_lifetime(in) || t->is_punct('?')) {
    VM_CHECK(parse_bound(in));
    return parse_more_bounds(in, allow_plus);
  }
  if (t->is_ident("_")) {
    in.advance();
    return reject_plus(in, allow_plus);
  }
  if (t->is_ident("unsafe") && in.peek(1) && in.peek(1)->is_punct('<')) {
    VM_CHECK(parse_unsafe_binder(in));
    return parse_type_rule(in, allow_plus);
  }
  if (t->is_ident("fn") || t->is_ident("unsafe") || t->is_ident("extern")) {
    VM_CHECK(parse_bare_fn(in));
    return reject_plus(in, allow_plus);
  }
  if (t->is_ident("for")) return parse_for_type(in, allow_plus);
  // `dyn<T>` is a path (a 2015 type named `dyn`); `dyn::a` reads the same
  // tokens as a path and as a trait object.
  if (t->is_ident("impl") || (t->is_ident("dyn") && !(in.peek(1) && in.peek(1)->is_punct('<')))) {
    return parse_trait_object(in, allow_plus);
  }
  if (peek_path_start(in)) {
    VM_CHECK(parse_path(in, PathStyle::Type));
    return recognise_type_after_path(in, allow_plus);
  }
  return in.error("expected a type");
}

}  // namespace

Status recognise_type(ParseInput& in, bool allow_plus) { return parse_type_rule(in, allow_plus); }

Status recognise_type_after_path(ParseInput& in, bool allow_plus) {
  if (in.peek_punct_exact("!") && in.peek(1) && in.peek(1)->is_group()) {
    in.advance();
    in.advance();
    return reject_plus(in, allow_plus);
  }
  return parse_more_bounds(in, allow_plus);
}

Status parse_bounds(ParseInput& in, bool allow_plus) {
  if (!peek_bound_start(in)) return success();
  VM_CHECK(parse_bound(in));
  return parse_more_bounds(in, allow_plus);
}

Result<Type> parse_type(ParseInput& in) {
  const TokenTree* mark = in.position();
  VM_CHECK(parse_type_rule(in, true));
  return Type{in.since(mark)};
}

Result<Type> parse_type_no_plus(ParseInput& in) {
  const TokenTree* mark = in.position();
  VM_CHECK(parse_type_rule(in, false));
  return Type{in.since(mark)};
}

}  // namespace velmora
