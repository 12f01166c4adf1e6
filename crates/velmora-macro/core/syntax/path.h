// Paths, and the pieces of the type grammar that expressions, patterns,
// types and items share: lifetimes, generic arguments and parameters,
// bounds, where clauses, attributes and visibility.
//
// Like the rest of the parser these are recognisers: each consumes exactly
// its construct and leaves the cursor after it, or returns the first error.
//
//     std::collections::HashMap::<K, V>::new      expression style
//     Vec<u8>   Fn(u8) -> bool   <T as Tr>::Out   type style
#pragma once

#include "error/syntax_error.h"
#include "syntax/parse_input.h"
#include "syntax/syntax.h"

namespace velmora {

// Expression style (also patterns): generic arguments need the turbofish
// `::<`, and `a < b` is left alone. Type style: `Vec<u8>`, `a::<b>` and the
// parenthesised sugar `Fn(A, B) -> C`.
enum class PathStyle { Expression, Type };

// True when the next tokens begin a path: `::`, `<` (a qualified path), or
// an identifier that can be a path segment (`self`, `Self`, `super`,
// `crate`, `$crate`, raw and contextual identifiers, not other keywords).
bool peek_path_start(const ParseInput& in);

// One path: `a`, `::a::b`, `a::<T>::f`, `Vec<u8>`, `Fn(A) -> B`, and the
// qualified paths `<T>::x` and `<T as Trait>::x` (a path that starts with
// `<` is always qualified).
Status parse_path(ParseInput& in, PathStyle style);

// A generic argument list `<…>` at the cursor (the `::` of a turbofish
// already consumed): lifetimes, types, const arguments (`3`, `-1`, `{N}`),
// bindings `Item = T` and constraints `Item: Bound`. The closing `>` may be
// the first of a joint run (`>>`, `>=`, `>>=`); only that one is consumed.
Status parse_generic_args(ParseInput& in);

// A const argument or default that cannot be read as a type: a literal,
// `-1`, `true`, or a block `{ N + 1 }`.
bool peek_const_value(const ParseInput& in);
Status parse_const_value(ParseInput& in);

// A type that stops before a `+`, as casts (`x as u8 + 1`) and reference
// targets take it; `parse_type` lets `impl A + B` and `dyn A + B` go on.
Result<Type> parse_type_no_plus(ParseInput& in);

// The recognisers behind `parse_type`, `parse_pattern` and
// `parse_pattern_no_top_alt`: the same rules without copying the consumed
// tokens, for rules that nest them (a copy at every level of nesting would
// make deep inputs quadratic).
Status recognise_type(ParseInput& in, bool allow_plus = true);
Status recognise_pattern(ParseInput& in, bool top_alternatives = true);
// `recognise_type` as the rule of `parse_comma_separated`, for the types of
// a tuple or of `Fn(A, B)`; inlined, as the types nest through it.
inline constexpr auto recognise_element_type = [](ParseInput& in)
                                                   VM_INLINE_LAMBDA { return recognise_type(in); };
// The rest of a type whose path has been consumed: a macro type `m!(…)`,
// or more bounds of a bare trait object `Trait + Send`.
Status recognise_type_after_path(ParseInput& in, bool allow_plus);

// `'a`, `'static`, `'_`: a joint `'` followed by an identifier.
bool peek_lifetime(const ParseInput& in, size_t n = 0);
Status parse_lifetime(ParseInput& in);

// `for<'a, 'b>` (higher-ranked lifetimes), as on closures, bounds and
// `fn` pointer types. The compiler's parser takes any generic parameters
// there (`for<T>`), and so does this.
Status parse_for_lifetimes(ParseInput& in);

// Bounds `A + 'a + ?Sized + for<'b> Fn(&'b u8)`, possibly none and
// possibly with a trailing `+`. Without `allow_plus`, at most one bound.
Status parse_bounds(ParseInput& in, bool allow_plus = true);

// Generic parameters `<'a: 'b, T: Bound = Default, const N: usize = 3>`;
// nothing when the cursor is not at `<`.
Status parse_generic_params(ParseInput& in);

// `where T: A, 'a: 'b, for<'c> &'c T: B`; nothing without `where`. Ends
// before the `{`, `;` or `=` that follows it.
Status parse_where_clause(ParseInput& in);

// Outer attributes `#[…]` (doc comments arrive as `#[doc = "…"]`), and
// inner attributes `#![…]`.
bool peek_outer_attribute(const ParseInput& in, size_t n = 0);
Status parse_outer_attributes(ParseInput& in);
bool peek_inner_attribute(const ParseInput& in, size_t n = 0);

// `pub`, `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in a::b)`, or
// nothing. `pub (u8)` in a tuple struct field is `pub` then a type.
Status parse_visibility(ParseInput& in);

// The words that cannot be identifiers (`fn`, `match`, `async`, `dyn` …);
// contextual keywords (`union`, `auto`, `default`, `macro_rules`, `safe`,
// `raw`) and the path keywords (`self`, `Self`, `super`, `crate`) are not
// among them.
bool is_reserved_word(Text text);

// An identifier that may name a binding, field or item: not reserved, not
// a path keyword, not `_` (raw identifiers always are).
bool is_plain_ident(const TokenTree* t);

// The error at a token that should have been such an identifier: "expected
// identifier, found keyword `fn`" at a keyword, "expected identifier"
// at anything else.
const SyntaxError& expected_identifier(const ParseInput& in);

// The ABI string of `extern "C"`: a string literal, raw or not.
bool peek_abi(const ParseInput& in, size_t n = 0);

}  // namespace velmora
