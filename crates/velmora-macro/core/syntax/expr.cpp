// Expressions: the binary-operator table, the precedence-climbing loop, the
// unary prefixes and the postfix chain (`?`, `.field`, `.method()`, `.await`,
// calls, indexing). Primary expressions live in expr_atom.cpp, control flow
// in expr_control.cpp.
//
//     a + b * c as u8 , rest
//     ^^^^^^^^^^^^^^^ one expression; the cursor is left at `,`
#include "syntax/expr_internal.h"
#include "syntax/path.h"

namespace velmora::expr {
namespace {

struct BinaryOp {
  Text text;  // punctuation, or the keyword `as`
  Prec prec;
};

// Every binary operator, weakest first.
constexpr BinaryOp kBinaryOps[] = {
    {"=", Prec::Assign},   {"+=", Prec::Assign},  {"-=", Prec::Assign},  {"*=", Prec::Assign},
    {"/=", Prec::Assign},  {"%=", Prec::Assign},  {"^=", Prec::Assign},  {"&=", Prec::Assign},
    {"|=", Prec::Assign},  {"<<=", Prec::Assign}, {">>=", Prec::Assign}, {"..", Prec::Range},
    {"..=", Prec::Range},  {"||", Prec::Or},      {"&&", Prec::And},     {"==", Prec::Compare},
    {"!=", Prec::Compare}, {"<", Prec::Compare},  {">", Prec::Compare},  {"<=", Prec::Compare},
    {">=", Prec::Compare}, {"|", Prec::BitOr},    {"^", Prec::BitXor},   {"&", Prec::BitAnd},
    {"<<", Prec::Shift},   {">>", Prec::Shift},   {"+", Prec::Sum},      {"-", Prec::Sum},
    {"*", Prec::Product},  {"/", Prec::Product},  {"%", Prec::Product},  {"as", Prec::Cast},
};
constexpr const BinaryOp& kCast = kBinaryOps[sizeof(kBinaryOps) / sizeof(kBinaryOps[0]) - 1];
static_assert(kCast.text.size == 2 && kCast.text[0] == 'a' && kCast.text[1] == 's');

// The punctuation operators by their first character: for each, the
// indices of its operators in kBinaryOps, each plus one, ended by 0. After
// most operands comes `,`, `;` or a close, whose list is empty.
struct OperatorsByStart {
  uint8_t ops[128][5];
};
constexpr OperatorsByStart operators_by_start() {
  OperatorsByStart table{};
  for (uint32_t i = 0; &kBinaryOps[i] != &kCast; ++i) {
    uint8_t* list = table.ops[static_cast<unsigned char>(kBinaryOps[i].text[0])];
    uint32_t n = 0;
    while (list[n]) ++n;
    list[n] = static_cast<uint8_t>(i + 1);
  }
  return table;
}
constexpr OperatorsByStart kOperatorsByStart = operators_by_start();
constexpr bool every_list_ended() {
  for (const auto& list : kOperatorsByStart.ops) {
    if (list[4] != 0) return false;
  }
  return true;
}
static_assert(every_list_ended(), "at most four operators start with one character");

Prec next_level(Prec p) { return static_cast<Prec>(static_cast<uint8_t>(p) + 1); }

// The binary operator at the cursor: the longest entry spelled there, unless
// the punctuation goes on into a token that is no binary operator (`=>`,
// `->`, `...`).
const BinaryOp* peek_binary_op(const ParseInput& in) {
  if (in.peek_ident("as")) return &kCast;
  // Runs after every operand: only the operators that start with the next
  // character are tried.
  const TokenTree* first = in.peek();
  if (!first || !first->is_punct() || static_cast<unsigned char>(first->ch) >= 128) return nullptr;
  const BinaryOp* best = nullptr;
  for (const uint8_t* i = kOperatorsByStart.ops[static_cast<unsigned char>(first->ch)]; *i; ++i) {
    const BinaryOp& op = kBinaryOps[*i - 1];
    if (!in.peek_punct(op.text)) continue;
    if (!best || op.text.size > best->text.size) best = &op;
  }
  if (!best) return nullptr;
  if ((best->text == "=" && in.peek_punct("=>")) || (best->text == "-" && in.peek_punct("->")) ||
      (best->text == ".." && in.peek_punct("..."))) {
    return nullptr;
  }
  return best;
}

// The path `a::b` of identifiers and `::` that the cursor `in` has moved
// over since `from`, as written (a raw identifier with its `r#`).
Text path_text(ParseInput from, const ParseInput& in) {
  uint32_t size = 0;
  for (ParseInput at = from; at.position() != in.position(); at.advance()) {
    const TokenTree* t = at.peek();
    size += t->is_punct() ? 1 : t->text.size + (t->is_raw() ? 2 : 0);
  }
  char* text = in.arena().allocate_array<char>(size);
  char* out = text;
  for (; from.position() != in.position(); from.advance()) {
    const TokenTree* t = from.peek();
    if (t->is_punct()) {
      *out++ = t->ch;
      continue;
    }
    if (t->is_raw()) {
      *out++ = 'r';
      *out++ = '#';
    }
    __builtin_memcpy(out, t->text.data, t->text.size);
    out += t->text.size;
  }
  return {text, size};
}

// After a failed cast type: rustc reads `x as u8 < y` as `u8<y…` and says so.
const SyntaxError& cast_generics_error(ParseInput in, const SyntaxError& type_error) {
  const ParseInput start = in;
  bool empty = true;
  bool after_ident = false;  // the path so far ends in an identifier
  for (;;) {
    if (in.peek_punct("::")) {
      empty = false;
      after_ident = false;
      in.skip(2);
      continue;
    }
    const TokenTree* t = in.peek();
    if (!t || !t->is_ident() || after_ident) break;
    empty = false;
    after_ident = true;
    in.advance();
  }
  if (empty || !after_ident) return type_error;
  if (in.peek_punct("<<") && !in.peek_punct("<<=")) {
    return in.error(in.arena().concat("`<<` is interpreted as a start of generic arguments for `",
                                      path_text(start, in), "`, not a shift"));
  }
  if (in.peek_punct_exact("<")) {
    return in.error(in.arena().concat("`<` is interpreted as a start of generic arguments for `",
                                      path_text(start, in), "`, not a comparison"));
  }
  return type_error;
}

// Out of line: the cursor copy kept for its error stays out of parse_binary's frame.
[[gnu::noinline]] Status parse_cast_type(ParseInput& in) {
  const ParseInput start = in;
  Status type = recognise_type(in, /*allow_plus=*/false);
  if (type.ok()) return type;
  return cast_generics_error(start, type.error());
}

// After the range operator at `op` (`..` or `..=`, already consumed): the
// end, when one can start here. A `..=` without one is an error at the
// operator, as rustc reports it.
Result<Form> parse_range_end(ParseInput& in, const ParseInput& op, Context ctx) {
  if (starts_expression(in, ctx)) {
    VM_CHECK(parse_expr(in, next_level(Prec::Range), ctx.operand()));
  } else if (op.peek_punct("..=")) {
    return op.error_at("inclusive range with no end", op.span(), op.peek(2)->span());
  }
  return Form::Other;
}

// `1e2`: rustc's parser takes a float literal without a dot after `.` too
// (and leaves the error to name resolution).
bool is_exponent_index(Text text) {
  uint32_t i = 0;
  while (i < text.size && ((text[i] >= '0' && text[i] <= '9') || text[i] == '_')) ++i;
  if (i == 0 || i == text.size || (text[i] != 'e' && text[i] != 'E')) return false;
  ++i;
  if (i < text.size && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size) return false;
  for (; i < text.size; ++i) {
    if (!((text[i] >= '0' && text[i] <= '9') || text[i] == '_')) return false;
  }
  return true;
}

// `0u8`, `1_usize`: an integer with a type suffix.
bool has_integer_suffix(Text text) {
  uint32_t digits = 0;
  while (digits < text.size && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits == text.size) return false;
  for (char c : text.sub(digits)) {
    if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return text[digits] == 'u' || text[digits] == 'i' || text[digits] == '_';
}

// What follows a `.`: `await`, `use`, `yield`, a field, a method (maybe
// with turbofish), or a tuple index.
Status parse_member(ParseInput& in) {
  const TokenTree* t = in.peek();
  const bool keyword = t && (t->is_ident("await") || t->is_ident("use") || t->is_ident("yield"));
  if (keyword || is_plain_ident(t)) {
    in.advance();
    if (!keyword && in.peek_punct("::")) {
      in.skip(2);
      VM_CHECK(parse_generic_args(in));
      if (!in.peek_group(Delimiter::Parenthesis)) {
        return in.error("field expressions cannot have generic arguments");
      }
    }
    return success();
  }
  if (t && t->is_literal()) {
    if (is_tuple_index(t->text) || is_exponent_index(t->text)) {
      in.advance();
      return success();
    }
    if (has_integer_suffix(t->text)) return in.error("suffixes on a tuple index are invalid");
  }
  return in.error("expected identifier or integer");
}

// `&`, `&&` (two references), `&mut`, `&raw const`, `&raw mut`, `&pin const`,
// `&pin mut`.
void skip_reference(ParseInput& in) {
  in.skip(in.peek_punct("&&") ? 2 : 1);
  if ((in.peek_ident("raw") || in.peek_ident("pin")) &&
      (in.peek_ident("const", 1) || in.peek_ident("mut", 1))) {
    in.skip(2);
  } else {
    in.eat_ident("mut");
  }
}

bool peek_dot(const ParseInput& in) { return in.peek_punct(".") && !in.peek_punct(".."); }

// A call `f(a, b)` or an index `x[i]` at the cursor.
// Out of line: its group cursor stays out of parse_postfix's frame.
[[gnu::noinline]] Status parse_call_or_index(ParseInput& in) {
  ParseInput inside = in.enter_group();
  const bool call = in.peek_group(Delimiter::Parenthesis);
  in.advance();
  if (!call) {
    VM_CHECK(parse_expr(inside, Prec::Lowest, Context{}));
    if (!inside.is_empty()) return inside.error("unexpected token");
    return success();
  }
  return parse_comma_separated(inside, parse_element);
}

// Outer attributes and prefix operators, maybe none; true when an operator
// was among them.
// Out of line: kept out of parse_expr's frame, which every level passes.
[[gnu::noinline]] Result<bool> parse_prefixes(ParseInput& in) {
  bool prefixed = false;
  for (;;) {
    if (peek_outer_attribute(in)) {
      VM_CHECK(parse_outer_attributes(in));
    } else if ((in.peek_punct("-") && !in.peek_punct("->")) || in.peek_punct("*") ||
               (in.peek_punct("!") && !in.peek_punct("!="))) {
      in.advance();
      prefixed = true;
    } else if (in.peek_punct("&")) {
      skip_reference(in);
      prefixed = true;
    } else {
      return prefixed;
    }
  }
}

bool peek_prefix(const ParseInput& in) {
  const TokenTree* p = in.peek();
  return p && p->is_punct() &&
         (p->ch == '#' || p->ch == '-' || p->ch == '*' || p->ch == '!' || p->ch == '&');
}

bool peek_postfix(const ParseInput& in) {
  return in.peek_punct("?") || peek_dot(in) || in.peek_group(Delimiter::Parenthesis) ||
         in.peek_group(Delimiter::Bracket);
}

// The postfix chain after an operand of form `form`: `?`, `.field`, `.m()`,
// `.await`, `.match { … }`, calls and indexing.
// Out of line: kept out of parse_expr's frame, which every level passes.
[[gnu::noinline]] Result<Form> parse_postfix(ParseInput& in, Context ctx, Form form) {
  for (;;) {
    if (peek_dot(in) && in.peek_ident("match", 1)) {
      // Block-like, as a `match` in front is: it may end a statement or an arm.
      in.skip(2);
      VM_CHECK(parse_match_arms(in));
      form = Form::BlockLike;
      continue;
    }
    if (in.peek_punct("?")) {
      in.advance();
    } else if (peek_dot(in)) {
      in.advance();
      VM_CHECK(parse_member(in));
    } else if (ends_early(form, ctx.boundary)) {
      break;
    } else if (in.peek_group(Delimiter::Parenthesis) || in.peek_group(Delimiter::Bracket)) {
      VM_CHECK(parse_call_or_index(in));
    } else {
      break;
    }
    form = Form::Other;
  }
  return form;
}

// The climbing loop, after an operand of form `form`. Left-associative
// operators loop at the caller's level and parse their right operand one
// level up; assignments do the same, which accepts exactly what right
// association accepts, without recursing once per `=` of a long chain.
// Out of line: kept out of parse_expr's frame, which every level passes.
[[gnu::noinline]] Result<Form> parse_binary(ParseInput& in, Prec min, Context ctx, Form form) {
  bool after_comparison = false;
  bool let_chain = form == Form::Let;
  while (const BinaryOp* op = peek_binary_op(in)) {
    if (op->prec < min) break;
    if (op->prec == Prec::Compare && after_comparison) {
      return in.error("comparison operators cannot be chained");
    }
    // rustc takes `a <- b` for the old placement operator, not `a < -b`.
    if (op->text == "<" && in.peek_punct("<-")) return in.error("unexpected token: `<-`");
    if (op->text == "||" && ctx.allow_let && let_chain) {
      return in.error("`||` operators are not supported in let chain conditions");
    }
    after_comparison = op->prec == Prec::Compare;
    const ParseInput at_operator = in;
    in.skip(op->text == "as" ? 1 : op->text.size);
    // `a..b..c` is not one range.
    if (op->prec == Prec::Range) return parse_range_end(in, at_operator, ctx);
    if (op->prec == Prec::Cast) {
      VM_CHECK(parse_cast_type(in));
    } else {
      Context rhs = ctx.operand();
      rhs.allow_let = ctx.allow_let && (op->prec == Prec::And || op->prec == Prec::Or);
      VM_TRY(const Form right, parse_expr(in, next_level(op->prec), rhs));
      if (right == Form::Let && op->prec == Prec::Or) {
        return in.error("`||` operators are not supported in let chain conditions");
      }
      if (right == Form::Let) let_chain = true;
    }
    form = Form::Other;
  }
  return form;
}

}  // namespace

// `x.0`, or `x.0.1`, which the lexer hands over as the literal `0.1`.
bool is_tuple_index(Text text) {
  uint32_t dot = 0;
  while (dot < text.size && text[dot] != '.') ++dot;
  const Text first = text.sub(0, dot);
  const Text second = dot == text.size ? Text("0") : text.sub(dot + 1);
  auto digits = [](Text s) {
    if (s.empty()) return false;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  };
  return digits(first) && digits(second);
}

bool ends_early(Form form, Boundary boundary) {
  switch (boundary) {
    case Boundary::None: return false;
    case Boundary::Arm: return form == Form::Block || form == Form::BlockLike;
    case Boundary::Statement:
      return form == Form::Block || form == Form::BlockLike || form == Form::BraceMacro;
  }
  return false;
}

ExprKind kind_of(Form form) {
  switch (form) {
    case Form::Path: return ExprKind::Path;
    case Form::Block: return ExprKind::Block;
    case Form::BlockLike:
    case Form::AsyncBlock: return ExprKind::BlockLike;
    case Form::BraceMacro:
    case Form::Let:
    case Form::Other: return ExprKind::Other;
  }
  return ExprKind::Other;
}

Result<Form> parse_prefix_range(ParseInput& in, Context ctx) {
  const ParseInput at_operator = in;
  in.skip(in.peek_punct("..=") ? 3 : 2);
  return parse_range_end(in, at_operator, ctx);
}

Status unit_of(const Result<Form>& r) {
  if (!r.ok()) return r.error();
  return success();
}

Result<Form> parse_expr(ParseInput& in, Prec min, Context ctx) {
  DepthGuard guard(in);
  if (!guard) return in.error("expression is nested too deeply");
  // Like rustc, a range without a start is not an operand of anything after it.
  if (in.peek_punct("..") && !in.peek_punct("...")) return parse_prefix_range(in, ctx);
  bool prefixed = false;
  if (peek_prefix(in)) {
    VM_TRY(prefixed, parse_prefixes(in));
  }
  VM_TRY(Form form, in.peek() && in.peek()->is_group() ? parse_group_atom(in)
                    : peek_control(in, ctx)            ? parse_control(in, ctx)
                                                       : parse_atom(in, ctx));
  if (peek_postfix(in)) {
    VM_TRY(form, parse_postfix(in, ctx, form));
  }
  if (prefixed) form = Form::Other;
  if (!ends_early(form, ctx.boundary) && peek_binary_op(in))
    return parse_binary(in, min, ctx, form);
  return form;
}

}  // namespace velmora::expr

namespace velmora {

namespace {
Result<Expression> parse_top(ParseInput& in, expr::Boundary boundary) {
  const TokenTree* mark = in.position();
  VM_TRY(expr::Form form, expr::parse_expr(in, expr::Prec::Lowest, {false, false, boundary}));
  return Expression{in.since(mark), expr::kind_of(form)};
}
}  // namespace

Result<Expression> parse_expression(ParseInput& in) { return parse_top(in, expr::Boundary::None); }

Result<Expression> parse_arm_body(ParseInput& in) { return parse_top(in, expr::Boundary::Arm); }

Result<List<Expression>> parse_expression_list(ParseInput& in) {
  List<Expression> list;
  VM_CHECK(parse_comma_separated(in, [&list](ParseInput& cursor) -> Status {
    VM_TRY(Expression operand, parse_expression(cursor));
    list.push(cursor.arena(), operand);
    return success();
  }));
  return list;
}

}  // namespace velmora
