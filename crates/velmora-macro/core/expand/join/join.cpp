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
  for (size_t i = 0; i < operands.size(); ++i) {
    Ident fut = numbered_ident("_fut", i, span);
    bindings.statements.push_back(kBinding.render({{"fut", fut}, {"expr", operands[i]}}));
    bindings.idents.push_back(std::move(fut));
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

}  // namespace

TokenStream join(const TokenStream& input) {
  static const Template kJoin(R"({
    #(#bindings)*
    __velmora_crate::future::poll_fn(move |__cx: &mut __velmora_crate::task::Context<'_>| {
        let mut __all_done = true;
        #(__all_done &= __velmora_crate::future::Future::poll(#futs.as_mut(), __cx).is_ready();)*
        if __all_done {
            __velmora_crate::task::Poll::Ready((#(#futs.as_mut().take_output().unwrap(),)*))
        } else {
            __velmora_crate::task::Poll::Pending
        }
    }).await
  })");
  Result<FutureBindings> bound = parse_and_bind(input);
  if (!bound) return render(bound.error());
  return kJoin.render({{"bindings", bound->statements}, {"futs", bound->idents}});
}

TokenStream try_join(const TokenStream& input) {
  static const Template kTryJoin(R"({
    #(#bindings)*
    #[allow(clippy::diverging_sub_expression)]
    __velmora_crate::future::poll_fn(move |__cx: &mut __velmora_crate::task::Context<'_>| {
        let mut __all_done = true;
        #(
        if __velmora_crate::future::Future::poll(#futs.as_mut(), __cx).is_pending() {
            __all_done = false;
        } else if #futs.as_mut().output_mut().unwrap().is_err() {
            #[allow(unreachable_code)]
            return __velmora_crate::task::Poll::Ready(__velmora_crate::Err(#futs.as_mut().take_output().unwrap().err().unwrap()));
        }
        )*
        if __all_done {
            __velmora_crate::task::Poll::Ready(__velmora_crate::Ok((#(
                #[allow(unreachable_code)] #futs.as_mut().take_output().unwrap().ok().unwrap(),
            )*)))
        } else {
            __velmora_crate::task::Poll::Pending
        }
    }).await
  })");
  Result<FutureBindings> bound = parse_and_bind(input);
  if (!bound) return render(bound.error());
  return kTryJoin.render({{"bindings", bound->statements}, {"futs", bound->idents}});
}

}  // namespace velmora
