#include "expand/join/join.h"

#include "error/syntax_error.h"
#include "quote/quote.h"

namespace velmora {

Result<Join> parse_join(ParseInput& in) {
  VM_TRY(std::vector<Expression> operands, parse_expression_list(in));
  return Join{std::move(operands)};
}

FutureBindings bind_futures(std::vector<Expression> operands, Span span) {
  static const Template kBinding(R"(
    let mut #fut = __velmora_crate::future::maybe_done(#expr);
    let mut #fut = unsafe { __velmora_crate::Pin::new_unchecked(&mut #fut) };
  )");
  FutureBindings bindings;
  bindings.statements.reserve(operands.size());
  bindings.idents.reserve(operands.size());
  bindings.locations.reserve(operands.size());
  for (size_t i = 0; i < operands.size(); ++i) {
    Ident fut = numbered_ident("_fut", i, span);
    const Span at = location_of(operands[i].tokens);
    bindings.statements.push_back(
        placed_at(kBinding.render({{"fut", fut}, {"expr", operands[i]}}), at));
    bindings.idents.push_back(std::move(fut));
    bindings.locations.push_back(at);
  }
  return bindings;
}

namespace {

// The operands of `join!`/`try_join!` bound and pinned, or the rendered
// parse error.
Result<FutureBindings> parse_and_bind(const TokenStream& input) {
  ParseInput in(input);
  VM_TRY(Join parsed, parse_join(in));
  return bind_futures(std::move(parsed.operands), Span::call_site());
}

// `piece` rendered once per operand, each at its operand.
std::vector<TokenStream> per_operand(const Template& piece, const FutureBindings& bound) {
  std::vector<TokenStream> out;
  out.reserve(bound.idents.size());
  for (size_t i = 0; i < bound.idents.size(); ++i) {
    out.push_back(placed_at(piece.render({{"fut", bound.idents[i]}}), bound.locations[i]));
  }
  return out;
}

}  // namespace

TokenStream join(const TokenStream& input) {
  static const Template kJoin(R"({
    #(#bindings)*
    __velmora_crate::future::poll_fn(move |__cx: &mut __velmora_crate::task::Context<'_>| {
        let mut __all_done = true;
        #(#polls)*
        if __all_done {
            __velmora_crate::task::Poll::Ready((#(#takes,)*))
        } else {
            __velmora_crate::task::Poll::Pending
        }
    }).await
  })");
  static const Template kPoll(
      "__all_done &= __velmora_crate::future::Future::poll(#fut.as_mut(), __cx).is_ready();");
  static const Template kTake("#fut.as_mut().take_output().unwrap()");
  Result<FutureBindings> bound = parse_and_bind(input);
  if (!bound) return render(bound.error());
  return kJoin.render({{"bindings", bound->statements},
                       {"polls", per_operand(kPoll, *bound)},
                       {"takes", per_operand(kTake, *bound)}});
}

TokenStream try_join(const TokenStream& input) {
  static const Template kTryJoin(R"({
    #(#bindings)*
    #[allow(clippy::diverging_sub_expression)]
    __velmora_crate::future::poll_fn(move |__cx: &mut __velmora_crate::task::Context<'_>| {
        let mut __all_done = true;
        #(#polls)*
        if __all_done {
            __velmora_crate::task::Poll::Ready(__velmora_crate::Ok((#(#takes,)*)))
        } else {
            __velmora_crate::task::Poll::Pending
        }
    }).await
  })");
  static const Template kPoll(R"(
    if __velmora_crate::future::Future::poll(#fut.as_mut(), __cx).is_pending() {
        __all_done = false;
    } else if #fut.as_mut().output_mut().unwrap().is_err() {
        #[allow(unreachable_code)]
        return __velmora_crate::task::Poll::Ready(__velmora_crate::Err(#fut.as_mut().take_output().unwrap().err().unwrap()));
    }
  )");
  static const Template kTake(
      "#[allow(unreachable_code)] #fut.as_mut().take_output().unwrap().ok().unwrap()");
  Result<FutureBindings> bound = parse_and_bind(input);
  if (!bound) return render(bound.error());
  return kTryJoin.render({{"bindings", bound->statements},
                          {"polls", per_operand(kPoll, *bound)},
                          {"takes", per_operand(kTake, *bound)}});
}

}  // namespace velmora
