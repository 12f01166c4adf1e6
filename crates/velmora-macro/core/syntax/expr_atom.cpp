// Primary expressions: literals, paths, macro invocations, struct literals,
// parenthesised expressions and tuples, arrays, blocks, closures, and the
// small lexical helpers the rest of the expression parser shares.
#include "syntax/expr_internal.h"
#include "syntax/path.h"

namespace velmora::expr {
namespace {

// One field of `Path { a, b: 1, 0: x }`, with its attributes, up to the
// `:` of its value (or the end of a shorthand field); false at `..base`.
[[gnu::noinline]] Result<bool> parse_field_name(ParseInput& inside) {
  Status attributes = parse_outer_attributes(inside);
  if (!attributes.ok()) return attributes.error();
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

[[gnu::noinline]] void parse_field_name_into(ParseInput& inside, Result<bool>& field) {
  field = parse_field_name(inside);
}

[[gnu::noinline]] void after_field(ParseInput& inside, Result<Form>& r) {
  if (!inside.is_empty()) failed(inside.expect_punct(","), r);
}

// The braces of `Path { a, b: 1, 0: x, ..base }`.
[[gnu::noinline]] void parse_struct_fields(ParseInput& in, Result<Form>& r) {
  ParseInput inside = in.enter_group();
  in.advance();
  while (!inside.is_empty()) {
    Result<bool> field = true;
    parse_field_name_into(inside, field);
    if (!field.ok()) {
      r = field.error();
      return;
    }
    if (!*field) {
      inside.advance();
      inside.advance();
      if (!inside.is_empty()) parse_expr_into(inside, Prec::Lowest, Context{}, r);
      if (r.ok() && !inside.is_empty()) set_error(r, inside, "unexpected token");
      break;
    }
    if (peek_single_colon(inside)) {
      inside.advance();
      parse_expr_into(inside, Prec::Lowest, Context{}, r);
    }
    if (r.ok()) after_field(inside, r);
    if (!r.ok()) return;
  }
  if (r.ok()) r = Form::Other;
}

[[gnu::noinline]] void parse_path_into(ParseInput& in, Result<Form>& r) {
  failed(parse_path(in, PathStyle::Expression), r);
}

// A path, then perhaps `!` and a group (a macro invocation) or, where struct
// literals are allowed, the braces of one.
[[gnu::noinline]] void parse_path_based(ParseInput& in, Context ctx, Result<Form>& r) {
  parse_path_into(in, r);
  if (!r.ok()) return;
  if (in.peek_punct_exact("!")) {
    // A macro invocation: its group must follow.
    in.advance();
    if (!in.peek() || !in.peek()->is_group())
      return set_error(r, in, "expected one of `(`, `[`, or `{`");
    bool braces = in.peek_group(Delimiter::Brace);
    in.advance();
    r = braces ? Form::BraceMacro : Form::Other;
  } else if (!ctx.no_struct && in.peek_group(Delimiter::Brace)) {
    parse_struct_fields(in, r);
  } else {
    r = Form::Path;
  }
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

[[gnu::noinline]] Builtin builtin_at(const ParseInput& in) {
  if (in.peek_ident("offset_of")) return Builtin::OffsetOf;
  if (in.peek_ident("type_ascribe")) return Builtin::TypeAscribe;
  if (in.peek_ident("wrap_binder") || in.peek_ident("unwrap_binder")) return Builtin::Binder;
  return Builtin::Unknown;
}

// rustc names the construct unknown at `builtin`, two tokens before `at_name`.
[[gnu::noinline]] void unknown_builtin(const ParseInput& at_name, Result<Form>& r) {
  const ParseInput at_builtin({at_name.position() - 2, at_name.end()}, at_name.arena(),
                              at_name.end_span(), at_name.depth());
  set_error(r, at_builtin, "unknown `builtin #` construct");
}

// `T, a.b.0` with an optional trailing comma, to the end of `inside`.
[[gnu::noinline]] void parse_offset_of_arguments(ParseInput& inside, Result<Form>& r) {
  if (failed(recognise_type(inside), r) || failed(inside.expect_punct(","), r)) return;
  do {
    const TokenTree* t = inside.peek();
    if (!t || !(t->is_ident() || (t->is_literal() && is_tuple_index(t->text)))) {
      return set_error(r, inside, "expected identifier or integer");
    }
    inside.advance();
  } while (inside.eat_punct("."));
  inside.eat_punct(",");
}

// After the expression of `type_ascribe(e, T)` or `wrap_binder(e)`: the type,
// and the end of the arguments.
[[gnu::noinline]] void parse_builtin_type_argument(ParseInput& inside, bool required,
                                                   Result<Form>& r) {
  if (required || !inside.is_empty()) {
    if (failed(inside.expect_punct(","), r) || failed(recognise_type(inside), r)) return;
  }
}

// `builtin # offset_of(T, a.0)`, `type_ascribe(e, T)`, `wrap_binder(e)`,
// `unwrap_binder(e, T)`. Every nesting through the expression argument passes
// here, so the rest is out of line.
[[gnu::noinline]] void parse_builtin(ParseInput& in, Result<Form>& r) {
  in.skip(2);
  const Builtin kind = builtin_at(in);
  if (kind == Builtin::Unknown) return unknown_builtin(in, r);
  in.advance();
  if (!in.peek_group(Delimiter::Parenthesis)) return set_error(r, in, "expected `(`");
  ParseInput inside = in.enter_group();
  in.advance();
  if (kind == Builtin::OffsetOf) {
    parse_offset_of_arguments(inside, r);
  } else {
    parse_expr_into(inside, Prec::Lowest, Context{}, r);
    if (r.ok()) parse_builtin_type_argument(inside, kind == Builtin::TypeAscribe, r);
  }
  if (r.ok() && !inside.is_empty()) set_error(r, inside, "unexpected token");
  if (r.ok()) r = Form::Other;
}

bool peek_closure(const ParseInput& in) {
  if (in.peek_punct("|")) return true;
  const size_t n = closure_keywords(in);
  return n > 0 && in.peek_punct("|", n);
}

// After the first element of `(a, b, …)`, `[a, b, …]` or `[x; n]`.
[[gnu::noinline]] void parse_group_rest(ParseInput& inside, Delimiter delimiter, Result<Form>& r) {
  if (delimiter == Delimiter::None) {
    set_error(r, inside, "unexpected token");
  } else if (delimiter == Delimiter::Bracket && inside.eat_punct(";")) {
    parse_expr_into(inside, Prec::Lowest, Context{}, r);
    if (r.ok() && !inside.is_empty()) set_error(r, inside, "unexpected token");
  } else {
    while (r.ok() && !inside.is_empty()) {
      if (!inside.eat_punct(",")) return set_error(r, inside, "expected `,`");
      if (!inside.is_empty()) parse_expr_into(inside, Prec::Lowest, Context{}, r);
    }
  }
}

}  // namespace

bool peek_single_colon(const ParseInput& in) { return in.peek_punct(":") && !in.peek_punct("::"); }

bool starts_expression(const ParseInput& in, Context ctx) {
  const TokenTree* t = in.peek();
  if (!t) return false;
  if (t->is_literal()) return true;
  if (t->is_group()) return t->delimiter() != Delimiter::Brace || !ctx.no_struct;
  if (t->is_ident()) {
    static constexpr Text kStarters[] = {"async",  "break",  "const", "continue", "do",    "false",
                                         "for",    "if",     "let",   "loop",     "match", "move",
                                         "return", "static", "true",  "unsafe",   "while", "yield"};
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
void parse_group_atom(ParseInput& in, Result<Form>& r) {
  const Delimiter delimiter = in.peek()->delimiter();
  ParseInput inside = in.enter_group();
  in.advance();
  if (delimiter == Delimiter::Brace) {
    parse_statements(inside, Form::Block, nullptr, r);
    return;
  }
  if (!inside.is_empty() || delimiter == Delimiter::None) {
    parse_expr_into(inside, Prec::Lowest, Context{}, r);
    if (r.ok() && !inside.is_empty()) parse_group_rest(inside, delimiter, r);
  }
  if (r.ok()) r = Form::Other;
}

void parse_atom(ParseInput& in, Context ctx, Result<Form>& r) {
  const TokenTree* t = in.peek();
  if (!t) return set_error(r, in, "expected an expression");
  if (t->is_literal()) {
    in.advance();
    r = Form::Other;
    return;
  }
  if (peek_closure(in) || (in.peek_ident("for") && in.peek_punct("<", 1))) {
    return parse_closure(in, ctx, r);
  }
  if (in.peek_punct("..") && !in.peek_punct("...")) return parse_prefix_range(in, ctx, r);
  if (t->is_ident("true") || t->is_ident("false") || t->is_ident("_")) {
    in.advance();
    r = Form::Other;
    return;
  }
  if (in.peek_ident("builtin") && in.peek_punct("#", 1)) return parse_builtin(in, r);
  if (peek_path_start(in)) return parse_path_based(in, ctx, r);
  set_error(r, in, "expected an expression");
}

// The closure up to its body: binder, keywords, parameters; true when a
// return type (and so a block body) follows.
namespace {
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

[[gnu::noinline]] void parse_closure_head_into(ParseInput& in, Result<bool>& head) {
  head = parse_closure_head(in);
}
}  // namespace

// [for<'a, …>] [const] [static] [async] [gen] [move | use] |params| body
//                                      |params| -> Type { … }
void parse_closure(ParseInput& in, Context ctx, Result<Form>& r) {
  Result<bool> head = false;
  parse_closure_head_into(in, head);
  if (!head.ok()) {
    r = head.error();
    return;
  }
  if (*head) {
    parse_block_as(in, Form::Other, r);
  } else {
    parse_expr_into(in, Prec::Lowest, ctx.operand(), r);
  }
  if (r.ok()) r = Form::Other;
}

}  // namespace velmora::expr
