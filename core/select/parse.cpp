// Select input: cases up to the end of the input.
//
//     pat = fut => handler, complete => a, default => { b } pat2 = fut2 => c
//     ^ case head           ^ keyword      ^ block handler: comma optional
//
// The keyword tests look only at the first token of a case, before any
// pattern is tried, so a future case cannot begin with `complete` or
// `default`.
#include <utility>
#include <variant>

#include "select/keyword.h"
#include "select/select.h"

namespace velmora {

namespace {

struct CompleteCase {};
struct DefaultCase {};
struct FutureCase {
  Pattern pattern;
  Expression future;
};
using CaseKind = std::variant<CompleteCase, DefaultCase, FutureCase>;

Result<CaseKind> parse_case_head(ParseInput& in, const Select& so_far) {
  if (kw::complete::peek(in)) {
    if (so_far.complete_handler) {
      return in.error("multiple `complete` cases found, only one allowed");
    }
    VM_CHECK(kw::complete::parse(in));
    return CaseKind(CompleteCase{});
  }
  if (in.peek_ident("default")) {
    if (so_far.default_handler) {
      return in.error("multiple `default` cases found, only one allowed");
    }
    in.advance();
    return CaseKind(DefaultCase{});
  }
  VM_TRY(Pattern pattern, parse_pattern(in));
  // `=` exactly: the `=` of a `=>` or `==` does not count.
  if (!in.peek_punct_exact("=")) return in.error("expected `=`");
  in.advance();
  VM_TRY(Expression future, parse_expression(in));
  return CaseKind(FutureCase{std::move(pattern), std::move(future)});
}

// A declarative macro's `$b:block` or `$e:expr` arrives as an invisible
// group; rustc lets one that holds a block end a match arm without a comma,
// as it does a written block.
bool is_block_handler(const Expression& handler) {
  if (handler.is_block()) return true;
  const TokenStream* tokens = &handler.tokens;
  while (tokens->size() == 1 && tokens->front().group() &&
         tokens->front().group()->delimiter == Delimiter::None) {
    tokens = &tokens->front().group()->tokens();
  }
  if (tokens == &handler.tokens) return false;
  ParseInput inside(*tokens);
  Result<Expression> expr = parse_expression(inside);
  return expr.ok() && inside.is_empty() && expr.value().is_block();
}

// A `,` is required after a handler unless the handler is a plain block or
// the input ends with it.
Status parse_separator(ParseInput& in, const Expression& handler) {
  if (is_block_handler(handler) || in.is_empty()) {
    in.eat_punct(",");
    return success();
  }
  return in.expect_punct(",");
}

}  // namespace

Result<Select> parse_select(ParseInput& in) {
  Select select;
  while (!in.is_empty()) {
    VM_TRY(CaseKind kind, parse_case_head(in, select));
    VM_CHECK(in.expect_punct("=>"));
    VM_TRY(Expression handler, parse_arm_body(in));
    VM_CHECK(parse_separator(in, handler));

    if (std::holds_alternative<CompleteCase>(kind)) {
      select.complete_handler = std::move(handler);
    } else if (std::holds_alternative<DefaultCase>(kind)) {
      select.default_handler = std::move(handler);
    } else {
      FutureCase& future = std::get<FutureCase>(kind);
      select.future_exprs.push_back(std::move(future.future));
      select.future_handlers.emplace_back(std::move(future.pattern), std::move(handler));
    }
  }
  return select;
}

}  // namespace velmora
