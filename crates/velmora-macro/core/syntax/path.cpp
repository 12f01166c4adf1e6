// Paths and generic arguments.
//
//     <Vec<T> as IntoIterator>::Item::clone
//     ^ qualified self, `as` trait  ^ segments, each with optional arguments
//
// Generic arguments close on a single `>`: the compiler hands `>>` and `>=`
// over as joint single-character punctuation, so `Vec<Vec<u8>>` closes its
// two lists with one `>` each and `x as Vec<u8>>=y` leaves `>=` behind.
#include "syntax/path.h"

#include "syntax/expr_internal.h"

namespace velmora {

namespace {

// The words no identifier may be in any edition. `async`, `await`, `dyn` and
// `try` (from 2018) and `gen` (from 2024) are keywords only in newer
// editions: the core is not told the edition, so they are identifiers where
// the newer grammar gives them no meaning of their own (`let async = 1;`,
// `try!(x)`), and a newer crate gets rustc's own error on the expansion.
constexpr Text kReservedWords[] = {
#define VM_KEYWORD(word, reserved, starts, spaced) VM_KEYWORD_IF_##reserved(word)
#include "token/keywords.def"
#undef VM_KEYWORD
};
constexpr uint32_t kReservedCount = sizeof(kReservedWords) / sizeof(kReservedWords[0]);

// Where the words of each first letter start in kReservedWords: the table is
// in alphabetical order, so they are one run per letter, and an identifier is
// compared only with the few words that share its first letter.
struct LetterRuns {
  uint8_t start[27];
};
constexpr LetterRuns letter_runs() {
  LetterRuns runs{};
  uint32_t i = 0;
  for (uint32_t letter = 0; letter <= 26; ++letter) {
    while (i < kReservedCount && static_cast<uint32_t>(kReservedWords[i][0] - 'a') < letter) ++i;
    runs.start[letter] = static_cast<uint8_t>(i);
  }
  return runs;
}
constexpr bool in_letter_order() {
  for (uint32_t i = 1; i < kReservedCount; ++i) {
    if (kReservedWords[i - 1][0] > kReservedWords[i][0]) return false;
  }
  return true;
}
constexpr LetterRuns kLetterRuns = letter_runs();
static_assert(in_letter_order() && kLetterRuns.start[26] == kReservedCount,
              "the reserved words start with a to z, in alphabetical order");

bool is_path_keyword(Text text) {
  return text == "self" || text == "Self" || text == "super" || text == "crate" || text == "$crate";
}

// An identifier that may stand as a path segment.
bool is_segment_ident(const TokenTree* t) {
  if (!t || !t->is_ident()) return false;
  if (t->is_raw()) return true;
  return !t->is_ident("_") && !is_reserved_word(t->text);
}

Status expect_segment_ident(ParseInput& in) {
  if (!is_segment_ident(in.peek())) return expected_identifier(in);
  in.advance();
  return success();
}

bool peek_open_angle(const ParseInput& in) {
  const TokenTree* t = in.peek();
  // `<=` is a comparison (`x as u8 <= y`), `<<=` an assignment (`x as T <<= y`);
  // `<-` may open arguments (`Foo<-1>`).
  return t && t->is_punct('<') && !in.peek_punct("<=") && !in.peek_punct("<<=");
}

bool peek_close_angle(const ParseInput& in) {
  const TokenTree* t = in.peek();
  return t && t->is_punct('>');
}

// `(A, B) -> C` after `Fn`, `FnMut`, `FnOnce` or any other type-style
// segment. The return type stops before `+`: `dyn Fn() -> u8 + Send` has
// two bounds.
[[gnu::noinline]] Status parse_parenthesized_args(ParseInput& in) {
  ParseInput inside = in.enter_group();
  in.advance();
  // Return type notation, `T::method(..)`, has no return type.
  if (inside.peek_punct("..") && !inside.peek(2)) return success();
  VM_CHECK(parse_comma_separated(inside, recognise_element_type));
  if (in.peek_punct("->")) {
    // A nesting of its own (`impl Fn() -> impl Fn() -> …`), and a costly one
    // on the stack, so it counts.
    DepthGuard guard(in);
    if (!guard) return in.error("type is nested too deeply");
    in.advance();
    in.advance();
    VM_CHECK(recognise_type(in, false));
  }
  return success();
}

// The arguments of a segment whose identifier is consumed. In expression
// style they need a turbofish; in type style `<` directly and `(…) -> R`
// also start them.
Status parse_segment_args(ParseInput& in, PathStyle style) {
  if (in.peek_punct("::") && in.peek(2) && in.peek(2)->is_punct('<')) {
    in.advance();
    in.advance();
    return parse_generic_args(in);
  }
  if (style == PathStyle::Type) {
    if (peek_open_angle(in)) return parse_generic_args(in);
    if (in.peek_group(Delimiter::Parenthesis)) return parse_parenthesized_args(in);
  }
  return success();
}

// `(:: seg)*` after a first segment.
Status parse_more_segments(ParseInput& in, PathStyle style) {
  while (in.peek_punct("::")) {
    in.advance();
    in.advance();
    VM_CHECK(expect_segment_ident(in));
    VM_CHECK(parse_segment_args(in, style));
  }
  return success();
}

// `<T>::x` or `<T as Trait>::x`, at the `<`.
Status parse_qualified_path(ParseInput& in, PathStyle style) {
  in.advance();
  VM_CHECK(recognise_type(in));
  if (in.eat_ident("as")) {
    // The trait may itself be qualified, through no type rule's guard.
    DepthGuard guard(in);
    if (!guard) return in.error("type is nested too deeply");
    VM_CHECK(parse_path(in, PathStyle::Type));
  }
  if (!peek_close_angle(in)) return in.error("expected `>`");
  in.advance();
  if (!in.peek_punct("::")) return in.error("expected `::`");
  return parse_more_segments(in, style);
}

// Whether a generic argument that starts at `t` may be a binding `t = T` or
// a constraint `t: Bound`. `dyn Trait` is a type like `impl Trait`, though
// `dyn` alone may be a name. Out of line: the argument rule nests.
[[gnu::noinline]] bool may_name_a_binding(const TokenTree* t) {
  return is_plain_ident(t) && !t->is_ident("dyn");
}

// A generic argument that starts with a name: a binding `Item = T` or
// constraint `Item: Bound` starts like a type (`Item<'a>`, `Item`), so that
// segment is parsed once and, when no `=` or `:` follows, the type goes on
// from there. Out of line, so that the frame of the argument list, which
// every nested argument repeats, holds no result of its own.
[[gnu::noinline]] Status parse_named_generic_arg(ParseInput& in) {
  in.advance();
  VM_CHECK(parse_segment_args(in, PathStyle::Type));
  if (in.peek_punct_exact("=")) {
    in.advance();
    if (peek_const_value(in)) return parse_const_value(in);
    return recognise_type(in);
  }
  if (in.peek_punct_exact(":")) {
    in.advance();
    return parse_bounds(in);
  }
  VM_CHECK(parse_more_segments(in, PathStyle::Type));
  return recognise_type_after_path(in, true);
}

// One generic argument.
Status parse_generic_arg(ParseInput& in) {
  const TokenTree* t = in.peek();
  if (!t) return in.error("expected a generic argument");
  if (peek_lifetime(in)) return parse_lifetime(in);
  if (peek_const_value(in)) return parse_const_value(in);
  if (!may_name_a_binding(t)) return recognise_type(in);
  return parse_named_generic_arg(in);
}

}  // namespace

bool is_reserved_word(Text text) {
  // Every reserved word is 2 to 8 lowercase letters: most identifiers are
  // told apart without a comparison.
  if (text.size < 2 || text.size > 8 || text[0] < 'a' || text[0] > 'z') return false;
  const uint32_t letter = static_cast<uint32_t>(text[0] - 'a');
  for (uint32_t i = kLetterRuns.start[letter]; i < kLetterRuns.start[letter + 1]; ++i) {
    if (kReservedWords[i] == text) return true;
  }
  return false;
}

bool is_plain_ident(const TokenTree* t) {
  if (!t || !t->is_ident()) return false;
  if (t->is_raw()) return true;
  return !t->is_ident("_") && !is_reserved_word(t->text) && !is_path_keyword(t->text);
}

const SyntaxError& expected_identifier(const ParseInput& in) {
  const TokenTree* t = in.peek();
  if (!t || !t->is_ident()) return in.error("expected identifier");
  if (t->is_ident("_")) return in.error("expected identifier, found reserved identifier `_`");
  // The identifier as written: a raw one with its `r#`.
  const Text raw_prefix = t->is_raw() ? Text("r#") : Text();
  return in.error(
      in.arena().concat("expected identifier, found keyword `", raw_prefix, t->text, "`"));
}

bool peek_abi(const ParseInput& in, size_t n) {
  const TokenTree* t = in.peek(n);
  if (!t || !t->is_literal() || t->text.empty()) return false;
  const Text s = t->text;
  return s[0] == '"' || (s.size > 1 && s[0] == 'r' && (s[1] == '"' || s[1] == '#'));
}

bool peek_path_start(const ParseInput& in) {
  const TokenTree* t = in.peek();
  if (!t) return false;
  if (in.peek_punct("::")) return true;
  if (peek_open_angle(in)) return true;
  return is_segment_ident(t);
}

Status parse_path(ParseInput& in, PathStyle style) {
  if (peek_open_angle(in)) return parse_qualified_path(in, style);
  if (in.peek_punct("::")) {
    in.advance();
    in.advance();
  }
  VM_CHECK(expect_segment_ident(in));
  VM_CHECK(parse_segment_args(in, style));
  return parse_more_segments(in, style);
}

Status parse_generic_args(ParseInput& in) {
  DepthGuard guard(in);
  if (!guard) return in.error("type is nested too deeply");
  if (!peek_open_angle(in)) return in.error("expected `<`");
  in.advance();
  while (!peek_close_angle(in)) {
    VM_CHECK(parse_generic_arg(in));
    if (peek_close_angle(in)) break;
    if (!in.peek_punct(",")) return in.error("expected `,` or `>`");
    in.advance();
  }
  in.advance();
  return success();
}

bool peek_const_value(const ParseInput& in) {
  const TokenTree* t = in.peek();
  if (!t) return false;
  if (t->is_literal() || t->is_ident("true") || t->is_ident("false")) return true;
  if (in.peek_group(Delimiter::Brace)) return true;
  return t->is_punct('-') && in.peek(1) && in.peek(1)->is_literal();
}

Status parse_const_value(ParseInput& in) {
  if (in.peek_group(Delimiter::Brace)) return expr::parse_block_group(in);
  if (in.peek()->is_punct('-')) in.advance();
  in.advance();
  return success();
}

bool peek_lifetime(const ParseInput& in, size_t n) {
  const TokenTree* quote = in.peek(n);
  const TokenTree* name = in.peek(n + 1);
  return quote && quote->is_punct('\'') && name && name->is_ident();
}

Status parse_lifetime(ParseInput& in) {
  if (!peek_lifetime(in)) return in.error("expected lifetime");
  in.advance();
  in.advance();
  return success();
}

Status parse_for_lifetimes(ParseInput& in) {
  if (!in.eat_ident("for")) return in.error("expected `for`");
  if (!peek_open_angle(in)) return in.error("expected `<`");
  return parse_generic_params(in);
}

}  // namespace velmora
