// Items, as they may stand among the statements of a block.
//
//     #[derive(Debug)] pub(crate) struct S<T>(T) where T: Copy;
//     ^ attributes     ^ visibility ^ header, parsed far enough to find the end
//
// Function bodies are parsed as blocks; other brace bodies (fields,
// variants, trait and impl members, extern blocks) are taken as one group.
#include "syntax/expr_internal.h"
#include "syntax/function_item.h"
#include "syntax/path.h"

namespace velmora {

namespace {

Status parse_name(ParseInput& in) {
  if (!is_plain_ident(in.peek())) return expected_identifier(in);
  in.advance();
  return success();
}

// A name that may also be `_`: `const _`, `use a as _`, `extern crate a as _`.
Status parse_name_or_underscore(ParseInput& in) {
  if (in.eat_ident("_")) return success();
  return parse_name(in);
}

Status expect_semicolon(ParseInput& in) { return in.expect_punct(";"); }

// The braces of an item whose body is taken as one group: the variants or
// fields of an enum or a union, the members of a trait or an impl, the items
// of a module or an extern block, the rules of a `macro`.
Status parse_brace_body(ParseInput& in) {
  if (!in.peek_group(Delimiter::Brace)) return in.error("expected `{`");
  in.advance();
  return success();
}

// `a::b::c`, `::a`, `a::{b, c::*}`, `a as b`, `*`.
Status parse_use_tree(ParseInput& in) {
  DepthGuard guard(in);
  if (!guard) return in.error("item is nested too deeply");
  if (in.peek_punct("::")) {
    in.advance();
    in.advance();
  }
  for (;;) {
    if (in.peek() && in.peek()->is_punct('*')) {
      in.advance();
      return success();
    }
    if (in.peek_group(Delimiter::Brace)) {
      ParseInput inside = in.enter_group();
      in.advance();
      return parse_comma_separated(inside, parse_use_tree);
    }
    if (!peek_path_start(in) || !in.peek()->is_ident()) return expected_identifier(in);
    in.advance();
    if (!in.peek_punct("::")) break;
    in.advance();
    in.advance();
  }
  if (in.eat_ident("as")) return parse_name_or_underscore(in);
  return success();
}

Status parse_use(ParseInput& in) {
  in.advance();
  VM_CHECK(parse_use_tree(in));
  return expect_semicolon(in);
}

// `struct S;`, `struct S<T>(T) where …;`, `struct S<T> where … { … }`.
Status parse_struct(ParseInput& in) {
  in.advance();
  VM_CHECK(parse_name(in));
  VM_CHECK(parse_generic_params(in));
  if (in.peek_group(Delimiter::Parenthesis)) {
    in.advance();
    VM_CHECK(parse_where_clause(in));
    return expect_semicolon(in);
  }
  VM_CHECK(parse_where_clause(in));
  if (in.eat_punct(";")) return success();
  if (!in.peek_group(Delimiter::Brace)) return in.error("expected `{`, `(` or `;`");
  in.advance();
  return success();
}

// `enum E<T> where … { … }` and `union U<T> where … { … }`.
Status parse_enum_or_union(ParseInput& in) {
  in.advance();
  VM_CHECK(parse_name(in));
  VM_CHECK(parse_generic_params(in));
  VM_CHECK(parse_where_clause(in));
  return parse_brace_body(in);
}

// `const unsafe auto trait T<X>: Bounds where … { … }` or the alias
// `trait T = Bounds;`.
Status parse_trait(ParseInput& in) {
  in.eat_ident("const");
  in.eat_ident("unsafe");
  in.eat_ident("auto");
  if (!in.eat_ident("trait")) return in.error("expected `trait`");
  VM_CHECK(parse_name(in));
  VM_CHECK(parse_generic_params(in));
  if (in.peek_punct_exact("=")) {
    in.advance();
    VM_CHECK(parse_bounds(in));
    VM_CHECK(parse_where_clause(in));
    return expect_semicolon(in);
  }
  if (in.peek_punct_exact(":")) {
    in.advance();
    VM_CHECK(parse_bounds(in));
  }
  VM_CHECK(parse_where_clause(in));
  return parse_brace_body(in);
}

// After `impl`, does `<` open generic parameters (`impl<T> …`) or a
// qualified type (`impl <T as Tr>::Out { … }`)?
bool peek_impl_generics(const ParseInput& in) {
  if (!(in.peek() && in.peek()->is_punct('<'))) return false;
  const TokenTree* t = in.peek(1);
  if (!t) return false;
  if (t->is_punct('>') || t->is_punct('#') || peek_lifetime(in, 1)) return true;
  if (t->is_ident("const")) return in.peek(2) && in.peek(2)->is_ident();
  if (!is_plain_ident(t)) return false;
  const TokenTree* after = in.peek(2);
  return after && (after->is_punct('>') || after->is_punct(',') || in.peek_punct_exact(":", 2) ||
                   in.peek_punct_exact("=", 2));
}

// `const unsafe impl<T> const !Trait for Type where … { … }`, or an inherent
// `impl<T> Type { … }`.
Status parse_impl(ParseInput& in) {
  in.eat_ident("const");
  in.eat_ident("unsafe");
  in.advance();  // `impl`
  if (peek_impl_generics(in)) VM_CHECK(parse_generic_params(in));
  in.eat_ident("const");
  const ParseInput at_negation = in;
  const bool negative = in.peek() && in.peek()->is_punct('!');
  if (negative) in.advance();
  VM_CHECK(recognise_type(in));
  if (in.eat_ident("for")) {
    VM_CHECK(recognise_type(in));
  } else if (negative) {
    return at_negation.error("inherent impls cannot be negative");
  }
  VM_CHECK(parse_where_clause(in));
  return parse_brace_body(in);
}

// `mod m;` or `mod m { … }`.
Status parse_mod(ParseInput& in) {
  in.eat_ident("unsafe");
  in.advance();  // `mod`
  VM_CHECK(parse_name(in));
  if (in.eat_punct(";")) return success();
  return parse_brace_body(in);
}

// `const X: T = value;` and `static mut X: T = value;`, the value optional
// as in declarations.
Status parse_const_or_static(ParseInput& in) {
  const bool is_const = in.peek_ident("const");
  in.advance();
  if (is_const) {
    VM_CHECK(parse_name_or_underscore(in));
    VM_CHECK(parse_generic_params(in));
  } else {
    in.eat_ident("mut");
    VM_CHECK(parse_name(in));
  }
  if (!in.peek_punct_exact(":")) return in.error("expected `:`");
  in.advance();
  VM_CHECK(recognise_type(in));
  if (in.peek_punct_exact("=")) {
    in.advance();
    VM_CHECK(expr::parse_expr(in, expr::Prec::Lowest, expr::Context{}));
  }
  if (is_const) VM_CHECK(parse_where_clause(in));
  return expect_semicolon(in);
}

// `type A<T>: Bounds where … = T where …;`
Status parse_type_alias(ParseInput& in) {
  in.advance();
  VM_CHECK(parse_name(in));
  VM_CHECK(parse_generic_params(in));
  if (in.peek_punct_exact(":")) {
    in.advance();
    VM_CHECK(parse_bounds(in));
  }
  VM_CHECK(parse_where_clause(in));
  if (in.peek_punct_exact("=")) {
    in.advance();
    VM_CHECK(recognise_type(in));
    VM_CHECK(parse_where_clause(in));
  }
  return expect_semicolon(in);
}

// `extern crate a;`, `extern crate self as b;`, `extern crate a as _;`.
Status parse_extern_crate(ParseInput& in) {
  in.advance();
  in.advance();
  if (!in.eat_ident("self")) VM_CHECK(parse_name(in));
  if (in.eat_ident("as")) VM_CHECK(parse_name_or_underscore(in));
  return expect_semicolon(in);
}

// `unsafe extern "C" { … }`.
Status parse_extern_block(ParseInput& in) {
  in.eat_ident("unsafe");
  in.advance();  // `extern`
  if (peek_abi(in)) in.advance();
  return parse_brace_body(in);
}

// A function: its signature, then a body parsed as a block, or `;`.
Status parse_fn(ParseInput& in) {
  VM_CHECK(parse_function_signature(in));
  if (in.eat_punct(";")) return success();
  return expr::parse_block_group(in);
}

// `macro m($x:expr) { … }` or `macro m { (…) => { … } }`.
Status parse_macro_item(ParseInput& in) {
  in.advance();
  VM_CHECK(parse_name(in));
  if (in.peek_group(Delimiter::Parenthesis)) in.advance();
  return parse_brace_body(in);
}

// `reuse a::f;`, `reuse Tr::{f, g as h} { self.0 }`, `reuse <S as Tr>::*;`,
// `reuse impl Tr for S { … }`: a delegation, taken to its `;` or its body (a
// block). Braces after `::` are a list of names, not the body.
Status parse_reuse(ParseInput& in) {
  in.advance();
  bool after_path_separator = false;
  while (!in.is_empty()) {
    if (in.eat_punct(";")) return success();
    if (in.peek_group(Delimiter::Brace) && !after_path_separator) {
      return expr::parse_block_group(in);
    }
    after_path_separator = in.peek_punct("::");
    in.skip(after_path_separator ? 2 : 1);
  }
  return in.error("expected `;`");
}

// `macro_rules! name { … }`, or with `( … );` or `[ … ];`.
bool peek_macro_rules(const ParseInput& in, size_t n) {
  return in.peek_ident("macro_rules", n) && in.peek_punct_exact("!", n + 1) && in.peek(n + 2) &&
         in.peek(n + 2)->is_ident();
}

Status parse_macro_body(ParseInput& in) {
  const TokenTree* g = in.peek();
  if (!g || !g->is_group() || g->is_group(Delimiter::None)) {
    return in.error("expected `{`, `(` or `[`");
  }
  in.advance();
  if (g->is_group(Delimiter::Brace)) return success();
  if (!in.peek_punct(";")) {
    return in.error(
        "macros that expand to items must be delimited with braces or followed by a semicolon");
  }
  in.advance();
  return success();
}

Status parse_macro_rules(ParseInput& in) {
  in.advance();
  in.advance();
  VM_CHECK(parse_name(in));
  return parse_macro_body(in);
}

// How many tokens the path of a macro invocation `a::b!` takes before its
// `!`, or 0 when the cursor is not at one.
size_t macro_path_length(const ParseInput& in, size_t n) {
  const size_t start = n;
  if (in.peek_punct("::", n)) n += 2;
  for (;;) {
    const TokenTree* t = in.peek(n);
    if (!t || !t->is_ident() || t->is_ident("_")) return 0;
    ++n;
    if (!in.peek_punct("::", n)) break;
    n += 2;
  }
  if (!in.peek_punct_exact("!", n)) return 0;
  const TokenTree* body = in.peek(n + 1);
  if (!body || !body->is_group() || body->is_group(Delimiter::None)) return 0;
  return n - start;
}

Status parse_macro_invocation(ParseInput& in) {
  VM_CHECK(parse_path(in, PathStyle::Expression));
  in.advance();  // `!`
  return parse_macro_body(in);
}

// What the tokens after the visibility begin, decided by their keywords.
enum class ItemKind {
  Fn,
  Use,
  Struct,
  EnumOrUnion,
  Trait,
  Impl,
  Mod,
  ConstOrStatic,
  TypeAlias,
  ExternCrate,
  ExternBlock,
  MacroRules,
  Macro,
  Reuse,
  MacroCall,
  None
};

// `const`/`async`/`gen`/`unsafe`/`safe`/`extern "abi"` in front of `fn`.
bool peek_fn_after_qualifiers(const ParseInput& in, size_t n) {
  if (in.peek_ident("const", n)) ++n;
  if (in.peek_ident("async", n)) ++n;
  if (in.peek_ident("gen", n)) ++n;
  if (in.peek_ident("unsafe", n) || in.peek_ident("safe", n)) ++n;
  if (in.peek_ident("extern", n)) {
    ++n;
    if (peek_abi(in, n)) ++n;
  }
  return in.peek_ident("fn", n);
}

// `default fn`, `default impl` …: the qualifier of specialisation. Not when
// `default` is an identifier (`default()`, `default::x`, `default!{}`).
bool peek_default_qualifier(const ParseInput& in, size_t n) {
  const TokenTree* next = in.peek(n + 1);
  return in.peek_ident("default", n) && next && next->is_ident();
}

// What the tokens at `n`, after any `default` or `final`, begin.
ItemKind classify_unqualified(const ParseInput& in, size_t n) {
  const TokenTree* t = in.peek(n);
  if (!t) return ItemKind::None;
  if (peek_fn_after_qualifiers(in, n)) return ItemKind::Fn;
  if (peek_macro_rules(in, n)) return ItemKind::MacroRules;
  // A raw identifier is no keyword: only a macro path may start with it.
  if (!t->is_ident() || t->is_raw()) {
    return macro_path_length(in, n) ? ItemKind::MacroCall : ItemKind::None;
  }
  const Text w = t->text;
  const TokenTree* next = in.peek(n + 1);
  if (w == "use" && !in.peek_punct("|", n + 1)) return ItemKind::Use;  // else a closure
  if (w == "macro" && is_plain_ident(next)) return ItemKind::Macro;
  // `reuse` is a name unless a path or `impl` follows it (`reuse::x` is a path).
  if (w == "reuse" && next &&
      ((next->is_ident() && !next->is_ident("_") &&
        (next->is_raw() || !is_reserved_word(next->text) || next->is_ident("impl"))) ||
       next->is_punct('<'))) {
    return ItemKind::Reuse;
  }
  if (w == "struct") return ItemKind::Struct;
  if (w == "enum") return ItemKind::EnumOrUnion;
  if (w == "union" && is_plain_ident(next)) return ItemKind::EnumOrUnion;
  if (w == "trait") return ItemKind::Trait;
  if (w == "auto" && in.peek_ident("trait", n + 1)) return ItemKind::Trait;
  if (w == "impl") return ItemKind::Impl;
  if (w == "mod") return ItemKind::Mod;
  if (w == "type") return ItemKind::TypeAlias;
  if (w == "static" && next && next->is_ident() && !next->is_ident("move")) {
    return ItemKind::ConstOrStatic;
  }
  if (w == "const") {
    const size_t after = in.peek_ident("unsafe", n + 1) ? n + 2 : n + 1;
    if (in.peek_ident("trait", after) || in.peek_ident("auto", after)) return ItemKind::Trait;
    if (in.peek_ident("impl", after)) return ItemKind::Impl;
  }
  if (w == "const" && next && next->is_ident() && !next->is_ident("move") &&
      !next->is_ident("static") && !next->is_ident("use")) {
    return ItemKind::ConstOrStatic;
  }
  if (w == "extern") {
    if (in.peek_ident("crate", n + 1)) return ItemKind::ExternCrate;
    return ItemKind::ExternBlock;
  }
  if (w == "unsafe") {
    if (in.peek_ident("impl", n + 1)) return ItemKind::Impl;
    if (in.peek_ident("trait", n + 1) || in.peek_ident("auto", n + 1)) return ItemKind::Trait;
    if (in.peek_ident("mod", n + 1)) return ItemKind::Mod;
    if (in.peek_ident("extern", n + 1)) return ItemKind::ExternBlock;
  }
  return macro_path_length(in, n) ? ItemKind::MacroCall : ItemKind::None;
}

// `final fn`, `final const`, `final type`, `final impl` (rustc takes the
// qualifier on these, and reports the others as no final items).
bool peek_final_qualifier(const ParseInput& in, size_t n) {
  const TokenTree* next = in.peek(n + 1);
  return in.peek_ident("final", n) && next && next->is_ident();
}

ItemKind classify(const ParseInput& in, size_t n) {
  if (peek_default_qualifier(in, n)) ++n;
  if (!peek_final_qualifier(in, n)) return classify_unqualified(in, n);
  const ItemKind kind = classify_unqualified(in, n + 1);
  const bool may_be_final = kind == ItemKind::Fn || kind == ItemKind::Impl ||
                            kind == ItemKind::TypeAlias ||
                            (kind == ItemKind::ConstOrStatic && in.peek_ident("const", n + 1));
  return may_be_final ? kind : ItemKind::None;
}

}  // namespace

bool peek_outer_attribute(const ParseInput& in, size_t n) {
  const TokenTree* t = in.peek(n);
  return t && t->is_punct('#') && in.peek_group(Delimiter::Bracket, n + 1);
}

bool peek_inner_attribute(const ParseInput& in, size_t n) {
  const TokenTree* t = in.peek(n);
  return t && t->is_punct('#') && in.peek_punct("!", n + 1) &&
         in.peek_group(Delimiter::Bracket, n + 2);
}

Status parse_outer_attributes(ParseInput& in) {
  while (peek_outer_attribute(in)) {
    in.advance();
    in.advance();
  }
  return success();
}

Status parse_visibility(ParseInput& in) {
  if (!in.eat_ident("pub")) return success();
  if (!in.peek_group(Delimiter::Parenthesis)) return success();
  ParseInput inside = in.enter_group();
  const TokenTree* first = inside.peek();
  if (first && first->is_ident("in")) {
    ParseInput restricted = inside;
    restricted.advance();
    VM_CHECK(parse_path(restricted, PathStyle::Expression));
    if (!restricted.is_empty()) return restricted.error("unexpected token");
    in.advance();
    return success();
  }
  // `pub(crate)`, `pub(self)`, `pub(super)`; anything else in parentheses
  // belongs to what follows (`pub (u8)` in a tuple struct).
  if (first && !inside.peek(1) &&
      (first->is_ident("crate") || first->is_ident("self") || first->is_ident("super"))) {
    in.advance();
  }
  return success();
}

bool peek_item(const ParseInput& in) {
  size_t n = 0;
  while (peek_outer_attribute(in, n)) n += 2;
  if (in.peek_ident("pub", n)) return true;
  switch (classify(in, n)) {
    case ItemKind::None: return false;
    case ItemKind::MacroCall: {
      // A brace macro is a statement unless `.` or `?` continues it as an
      // expression; `m!(…)` and `m![…]` are items only before `;`.
      // `classify` looks past a `default` qualifier; so does this.
      const size_t path = peek_default_qualifier(in, n) ? n + 1 : n;
      const size_t body = path + macro_path_length(in, path) + 1;
      const TokenTree* g = in.peek(body);
      const TokenTree* after = in.peek(body + 1);
      if (g->is_group(Delimiter::Brace)) {
        return !(after && (after->is_punct('.') || after->is_punct('?')));
      }
      return after && after->is_punct(';');
    }
    default: return true;
  }
}

Status parse_item(ParseInput& in) {
  DepthGuard guard(in);
  if (!guard) return in.error("item is nested too deeply");
  VM_CHECK(parse_outer_attributes(in));
  const TokenTree* before_visibility = in.position();
  VM_CHECK(parse_visibility(in));
  const bool has_visibility = in.position() != before_visibility;

  const ItemKind kind = classify(in, 0);
  if (kind != ItemKind::None && peek_default_qualifier(in, 0)) in.advance();
  if (kind != ItemKind::None && peek_final_qualifier(in, 0)) in.advance();
  switch (kind) {
    case ItemKind::Fn: return parse_fn(in);
    case ItemKind::Use: return parse_use(in);
    case ItemKind::Struct: return parse_struct(in);
    case ItemKind::EnumOrUnion: return parse_enum_or_union(in);
    case ItemKind::Trait: return parse_trait(in);
    case ItemKind::Impl: return parse_impl(in);
    case ItemKind::Mod: return parse_mod(in);
    case ItemKind::ConstOrStatic: return parse_const_or_static(in);
    case ItemKind::TypeAlias: return parse_type_alias(in);
    case ItemKind::ExternCrate: return parse_extern_crate(in);
    case ItemKind::ExternBlock: return parse_extern_block(in);
    case ItemKind::MacroRules:
      if (has_visibility) break;
      return parse_macro_rules(in);
    case ItemKind::Macro: return parse_macro_item(in);
    case ItemKind::Reuse: return parse_reuse(in);
    case ItemKind::MacroCall:
      if (has_visibility) break;
      return parse_macro_invocation(in);
    case ItemKind::None: break;
  }
  if (has_visibility) return in.error("visibility `pub` is not followed by an item");
  return in.error("expected an item");
}

}  // namespace velmora
