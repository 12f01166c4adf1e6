// Primary expressions: literals, paths, macro invocations, struct literals,
// parenthesised expressions and tuples, arrays, blocks, closures, and the
// small lexical helpers the rest of the expression parser shares.
#include "syntax/expr_internal.h"
#include "syntax/path.h"

namespace velmora::expr {
namespace {

// One field of `Path { a, b: 1, 0: x }`, with its attributes, up to the
// `:` of its value (or the end of a shorthand field); false at `..base`.
// Out of line: kept out of parse_struct_fields' frame, which field values nest through.
[[gnu::noinline]] Result<bool> parse_field_name(ParseInput& inside) {
  VM_CHECK(parse_outer_attributes(inside));
  if (inside.peek_punct("..")) return false;
  const TokenTree* member = inside.peek();
  bool named = is_plain_ident(member);
  bool numbered = member && member->is_literal();
  for (uint32_t i = 0; numbered && i < member->text.size; ++i) {
    numbered = member->text[i] >= '0' && member->text[i] <= '9';
  }
  if (!named && !numbered) return inside.error("expected identifier or integer");
  inside.advance();
  if (peek_single_colon(inside)) return true;
  if (numbered) return inside.error("expected `:`");
  return true;
}

// The braces of `Path { a, b: 1, 0: x, ..base }`.
// Out of line: its group cursor stays out of parse_path_based's frame.
[[gnu::noinline]] Result<Form> parse_struct_fields(ParseInput& in) {
  ParseInput inside = in.enter_group();
  in.advance();
  // Its own loop: through parse_comma_separated this nesting takes 16 bytes more a level at -Og.
  while (!inside.is_empty()) {
    VM_TRY(const bool field, parse_field_name(inside));
    if (!field) {
      inside.skip(2);  // `..`
      if (!inside.is_empty()) VM_CHECK(parse_expr(inside, Prec::Lowest, Context{}));
      if (!inside.is_empty()) return inside.error("unexpected token");
      break;
    }
    if (peek_single_colon(inside)) {
      inside.advance();
      VM_CHECK(parse_expr(inside, Prec::Lowest, Context{}));
    }
    if (!inside.is_empty()) VM_CHECK(inside.expect_punct(","));
  }
  return Form::Other;
}

// A path, then perhaps `!` and a group (a macro invocation) or, where struct
// literals are allowed, the braces of one.
// Out of line: kept out of parse_atom's frame, which closures and `builtin #` nest through.
[[gnu::noinline]] Result<Form> parse_path_based(ParseInput& in, Context ctx) {
  VM_CHECK(parse_path(in, PathStyle::Expression));
  if (in.peek_punct_exact("!")) {
    // A macro invocation: its group must follow.
    in.advance();
    if (!in.peek() || !in.peek()->is_group()) return in.error("expected one of `(`, `[`, or `{`");
    const bool braces = in.peek_group(Delimiter::Brace);
    in.advance();
    return braces ? Form::BraceMacro : Form::Other;
  }
  if (!ctx.no_struct && in.peek_group(Delimiter::Brace)) return parse_struct_fields(in);
  return Form::Path;
}

// The keywords that may stand before a closure's parameters, in order:
// [const] [static] [async] [gen] [move | use]. As in rustc, `gen` needs
// `static` or `async` before it (`gen ||` is no closure), and `const` one of
// `static`, `move`, `use` or the parameters after it.
size_t closure_keywords(const ParseInput& in) {
  size_t n = 0;
  if (in.peek_ident("const") && (in.peek_punct("|", 1) || in.peek_ident("static", 1) ||
                                 in.peek_ident("move", 1) || in.peek_ident("use", 1))) {
    ++n;
  }
  const size_t before_coroutine = n;
  if (in.peek_ident("static", n)) ++n;
  if (in.peek_ident("async", n)) ++n;
  if (n > before_coroutine && in.peek_ident("gen", n)) ++n;
  if (in.peek_ident("move", n) || in.peek_ident("use", n)) ++n;
  return n;
}

// The constructs of `builtin # name(…)`, the compiler's built-in syntax
// behind macros of the standard library.
enum class Builtin : uint8_t {
  Unknown,
  OffsetOf,     // offset_of(T, a.0,)
  TypeAscribe,  // type_ascribe(e, T)
  Binder,       // wrap_binder(e), unwrap_binder(e, T): the type optional
};

Builtin builtin_at(const ParseInput& in) {
  if (in.peek_ident("offset_of")) return Builtin::OffsetOf;
  if (in.peek_ident("type_ascribe")) return Builtin::TypeAscribe;
  if (in.peek_ident("wrap_binder") || in.peek_ident("unwrap_binder")) return Builtin::Binder;
  return Builtin::Unknown;
}

// rustc names the construct unknown at `builtin`, two tokens before `at_name`.
const SyntaxError& unknown_builtin(const ParseInput& at_name) {
  const ParseInput at_builtin({at_name.position() - 2, at_name.end()}, at_name.arena(),
                              at_name.end_span(), at_name.depth());
  return at_builtin.error("unknown `builtin #` construct");
}

// `T, a.b.0` with an optional trailing comma, to the end of `inside`.
// Out of line: kept out of parse_builtin's frame, which its expression argument nests through.
[[gnu::noinline]] Status parse_offset_of_arguments(ParseInput& inside) {
  VM_CHECK(recognise_type(inside));
  VM_CHECK(inside.expect_punct(","));
  do {
    const TokenTree* t = inside.peek();
    if (!t || !(t->is_ident() || (t->is_literal() && is_tuple_index(t->text)))) {
      return inside.error("expected identifier or integer");
    }
    inside.advance();
  } while (inside.eat_punct("."));
  inside.eat_punct(",");
  return success();
}

// After the expression of `type_ascribe(e, T)` or `wrap_binder(e)`: the type,
// which only `type_ascribe` requires.
Status parse_builtin_type_argument(ParseInput& inside, bool required) {
  if (!required && inside.is_empty()) return success();
  VM_CHECK(inside.expect_punct(","));
  return recognise_type(inside);
}

// `builtin # offset_of(T, a.0)`, `type_ascribe(e, T)`, `wrap_binder(e)`,
// `unwrap_binder(e, T)`.
// Out of line: its group cursor stays out of parse_atom's frame.
[[gnu::noinline]] Result<Form> parse_builtin(ParseInput& in) {
  in.skip(2);
  const Builtin kind = builtin_at(in);
  if (kind == Builtin::Unknown) return unknown_builtin(in);
  in.advance();
  if (!in.peek_group(Delimiter::Parenthesis)) return in.error("expected `(`");
  ParseInput inside = in.enter_group();
  in.advance();
  if (kind == Builtin::OffsetOf) {
    VM_CHECK(parse_offset_of_arguments(inside));
  } else {
    VM_CHECK(parse_expr(inside, Prec::Lowest, Context{}));
    VM_CHECK(parse_builtin_type_argument(inside, kind == Builtin::TypeAscribe));
  }
  if (!inside.is_empty()) return inside.error("unexpected token");
  return Form::Other;
}

bool peek_closure(const ParseInput& in) {
  if (in.peek_punct("|")) return true;
  const size_t n = closure_keywords(in);
  return n > 0 && in.peek_punct("|", n);
}

// After the first element of `(a, b, …)`, `[a, b, …]` or `[x; n]`.
Status parse_group_rest(ParseInput& inside, Delimiter delimiter) {
  if (delimiter == Delimiter::None) return inside.error("unexpected token");
  if (delimiter == Delimiter::Bracket && inside.eat_punct(";")) {
    VM_CHECK(parse_expr(inside, Prec::Lowest, Context{}));
    if (!inside.is_empty()) return inside.error("unexpected token");
    return success();
  }
  VM_CHECK(inside.expect_punct(","));
  return parse_comma_separated(inside, parse_element);
}

}  // namespace

bool peek_single_colon(const ParseInput& in) { return in.peek_punct(":") && !in.peek_punct("::"); }

bool starts_expression(const ParseInput& in, Context ctx) {
  const TokenTree* t = in.peek();
  if (!t) return false;
  if (t->is_literal()) return true;
  if (t->is_group()) return t->delimiter() != Delimiter::Brace || !ctx.no_struct;
  if (t->is_ident()) {
    static constexpr Text kStarters[] = {
#define VM_KEYWORD(word, reserved, starts, spaced) VM_KEYWORD_IF_##starts(word)
#include "token/keywords.def"
#undef VM_KEYWORD
    };
    if (peek_path_start(in)) return true;
    for (const Text& starter : kStarters) {
      if (t->is_ident(starter)) return true;
    }
    return false;
  }
  const char c = t->ch;
  if (c == ':') return in.peek_punct("::");
  if (c == '.') return in.peek_punct("..");
  if (c == '\'') return peek_lifetime(in);
  return c == '!' || c == '-' || c == '*' || c == '&' || c == '|' || c == '<' || c == '#';
}

// `( )`, `(e)`, `(a, b,)`, `[ ]`, `[a, b]`, `[x; n]`, `{ … }`, and an
// invisible group holding one expression (a declarative macro's `$e`).
Result<Form> parse_group_atom(ParseInput& in) {
  const Delimiter delimiter = in.peek()->delimiter();
  ParseInput inside = in.enter_group();
  in.advance();
  if (delimiter == Delimiter::Brace) return parse_statements(inside, Form::Block, nullptr);
  if (!inside.is_empty() || delimiter == Delimiter::None) {
    VM_CHECK(parse_expr(inside, Prec::Lowest, Context{}));
    if (!inside.is_empty()) VM_CHECK(parse_group_rest(inside, delimiter));
  }
  return Form::Other;
}

Result<Form> parse_atom(ParseInput& in, Context ctx) {
  const TokenTree* t = in.peek();
  if (!t) return in.error("expected an expression");
  if (t->is_literal()) {
    in.advance();
    return Form::Other;
  }
  if (peek_closure(in) || (in.peek_ident("for") && in.peek_punct("<", 1))) {
    return parse_closure(in, ctx);
  }
  if (in.peek_punct("..") && !in.peek_punct("...")) return parse_prefix_range(in, ctx);
  if (t->is_ident("true") || t->is_ident("false") || t->is_ident("_")) {
    in.advance();
    return Form::Other;
  }
  if (in.peek_ident("builtin") && in.peek_punct("#", 1)) return parse_builtin(in);
  if (peek_path_start(in)) return parse_path_based(in, ctx);
  return in.error("expected an expression");
}

// The closure up to its body: binder, keywords, parameters; true when a
// return type (and so a block body) follows.
namespace {
// Out of line: kept out of parse_closure's frame, which the body nests through.
[[gnu::noinline]] Result<bool> parse_closure_head(ParseInput& in) {
  if (in.peek_ident("for")) VM_CHECK(parse_for_lifetimes(in));
  in.skip(closure_keywords(in));
  if (in.peek_punct("||")) {
    in.skip(2);
  } else {
    VM_CHECK(in.expect_punct("|"));
    while (!in.eat_punct("|")) {
      VM_CHECK(parse_outer_attributes(in));
      VM_CHECK(recognise_pattern(in, false));
      if (peek_single_colon(in)) {
        in.advance();
        VM_CHECK(recognise_type(in));
      }
      if (!in.peek_punct("|")) VM_CHECK(in.expect_punct(","));
    }
  }
  if (!in.peek_punct("->")) return false;
  in.skip(2);
  VM_CHECK(recognise_type(in));
  if (!in.peek_group(Delimiter::Brace)) return in.error("expected `{`");
  return true;
}
}  // namespace

// [for<'a, …>] [const] [static] [async] [gen] [move | use] |params| body
//                                      |params| -> Type { … }
Result<Form> parse_closure(ParseInput& in, Context ctx) {
  VM_TRY(const bool block_body, parse_closure_head(in));
  if (block_body) return parse_block_as(in, Form::Other);
  VM_CHECK(parse_expr(in, Prec::Lowest, ctx.operand()));
  return Form::Other;
}

}  // namespace velmora::expr
