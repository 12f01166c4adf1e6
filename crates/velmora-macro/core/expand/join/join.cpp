#include "expand/join/join.h"

#include "error/render.h"
#include "error/syntax_error.h"
#include "quote/quote.h"
#include "syntax/parse_input.h"

namespace velmora {

Result<Join> parse_join(ParseInput& in) {
  VM_TRY(List<Expression> operands, parse_expression_list(in));
  return Join{operands};
}

FutureBindings bind_futures(Arena& arena, const List<Expression>& operands, Span span) {
  static const Template kBinding(R"(
    let mut #fut = __velmora_crate::future::maybe_done(#expr);
    let mut #fut = unsafe { __velmora_crate::Pin::new_unchecked(&mut #fut) };
  )");
  const uint32_t n = operands.size;
  FutureBindings bindings;
  bindings.statements.reserve(arena, n);
  bindings.idents.reserve(arena, n);
  bindings.locations.reserve(arena, n);
  // All statements go to one builder; each one's run is cut out of it once
  // the builder no longer grows.
  StreamBuilder built(arena);
  uint32_t* starts = arena.allocate_array<uint32_t>(n + 1);
  for (uint32_t i = 0; i < n; ++i) {
    const Ident fut = numbered_ident(arena, "_fut", i, span);
    const Span at = operands[i].tokens.location();
    starts[i] = built.size();
    kBinding.render(built, {{"fut", fut}, {"expr", operands[i].tokens}});
    built.place_at(at, starts[i]);
    bindings.idents.push(arena, fut);
    bindings.locations.push(arena, at);
  }
  starts[n] = built.size();
  for (uint32_t i = 0; i < n; ++i) {
    bindings.statements.push(arena, Piece{built.data() + starts[i], starts[i + 1] - starts[i]});
  }
  return bindings;
}

namespace {

// The operands of `join!`/`try_join!` bound and pinned, or the parse error.
Result<FutureBindings> parse_and_bind(TokenStream input, Arena& arena) {
  ParseInput in(input, arena);
  VM_TRY(Join parsed, parse_join(in));
  return bind_futures(arena, parsed.operands, Span::call_site());
}

// `piece` rendered once per operand, each at its operand.
List<Piece> per_operand(const Template& piece, const FutureBindings& bound, Arena& arena) {
  const uint32_t n = bound.idents.size;
  StreamBuilder built(arena);
  uint32_t* starts = arena.allocate_array<uint32_t>(n + 1);
  for (uint32_t i = 0; i < n; ++i) {
    starts[i] = built.size();
    piece.render(built, {{"fut", bound.idents[i]}});
    built.place_at(bound.locations[i], starts[i]);
  }
  starts[n] = built.size();
  List<Piece> out;
  out.reserve(arena, n);
  for (uint32_t i = 0; i < n; ++i) {
    out.push(arena, Piece{built.data() + starts[i], starts[i + 1] - starts[i]});
  }
  return out;
}

}  // namespace

void join(TokenStream input, StreamBuilder& out) {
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
  Arena& arena = out.arena();
  Result<FutureBindings> bound = parse_and_bind(input, arena);
  if (!bound) return render(bound.error(), out);
  const List<Piece> polls = per_operand(kPoll, *bound, arena);
  const List<Piece> takes = per_operand(kTake, *bound, arena);
  kJoin.render(out, {{"bindings", bound->statements}, {"polls", polls}, {"takes", takes}});
}

void try_join(TokenStream input, StreamBuilder& out) {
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
  Arena& arena = out.arena();
  Result<FutureBindings> bound = parse_and_bind(input, arena);
  if (!bound) return render(bound.error(), out);
  const List<Piece> polls = per_operand(kPoll, *bound, arena);
  const List<Piece> takes = per_operand(kTake, *bound, arena);
  kTryJoin.render(out, {{"bindings", bound->statements}, {"polls", polls}, {"takes", takes}});
}

}  // namespace velmora
