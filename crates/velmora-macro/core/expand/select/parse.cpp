// Select input: cases up to the end of the input.
//
//     pat = fut => handler, complete => a, default => { b } pat2 = fut2 => c
//     ^ case head           ^ keyword      ^ block handler: comma optional
//
// The keyword tests look only at the first token of a case, before any
// pattern is tried, so a future case cannot begin with `complete` or
// `default`.
#include "expand/select/keyword.h"
#include "expand/select/select.h"

namespace velmora {

namespace {

// What comes before a case's `=>`: `complete`, `default`, or a pattern and
// the future it is matched against.
struct CaseHead {
  enum class Kind : uint8_t { Complete, Default, Future } kind = Kind::Future;
  Pattern pattern;
  Expression future;
};

Result<CaseHead> parse_case_head(ParseInput& in, const Select& so_far) {
  if (kw::complete::peek(in)) {
    if (so_far.has_complete) {
      return in.error("multiple `complete` cases found, only one allowed");
    }
    VM_CHECK(kw::complete::parse(in));
    return CaseHead{CaseHead::Kind::Complete, {}, {}};
  }
  if (in.peek_ident("default")) {
    if (so_far.has_default) {
      return in.error("multiple `default` cases found, only one allowed");
    }
    in.advance();
    return CaseHead{CaseHead::Kind::Default, {}, {}};
  }
  VM_TRY(Pattern pattern, parse_pattern(in));
  // `=` exactly: the `=` of a `=>` or `==` does not count.
  if (!in.peek_punct_exact("=")) return in.error("expected `=`");
  in.advance();
  VM_TRY(Expression future, parse_expression(in));
  return CaseHead{CaseHead::Kind::Future, pattern, future};
}

// A declarative macro's `$b:block` or `$e:expr` arrives as an invisible
// group; rustc lets one that holds a block end a match arm without a comma,
// as it does a written block.
bool is_block_handler(const Expression& handler, Arena& arena) {
  if (handler.is_block()) return true;
  TokenStream tokens = handler.tokens;
  while (!tokens.empty() && tokens.begin->next() == tokens.end &&
         tokens.begin->is_group(Delimiter::None)) {
    tokens = inside(*tokens.begin);
  }
  if (tokens.begin == handler.tokens.begin) return false;
  ParseInput contents(tokens, arena);
  Result<Expression> expr = parse_expression(contents);
  return expr.ok() && contents.is_empty() && expr.value().is_block();
}

// A `,` is required after a handler unless the handler is a plain block or
// the input ends with it.
Status parse_separator(ParseInput& in, const Expression& handler) {
  if (is_block_handler(handler, in.arena()) || in.is_empty()) {
    in.eat_punct(",");
    return success();
  }
  return in.expect_punct(",");
}

}  // namespace

Result<Select> parse_select(ParseInput& in) {
  Select select;
  while (!in.is_empty()) {
    VM_TRY(CaseHead head, parse_case_head(in, select));
    VM_CHECK(in.expect_punct("=>"));
    VM_TRY(Expression handler, parse_arm_body(in));
    VM_CHECK(parse_separator(in, handler));

    switch (head.kind) {
      case CaseHead::Kind::Complete:
        select.has_complete = true;
        select.complete_handler = handler;
        break;
      case CaseHead::Kind::Default:
        select.has_default = true;
        select.default_handler = handler;
        break;
      case CaseHead::Kind::Future:
        select.future_exprs.push(in.arena(), head.future);
        select.future_handlers.push(in.arena(), FutureHandler{head.pattern, handler});
        break;
    }
  }
  return select;
}

}  // namespace velmora
