/*
 * Turns a list of operand expressions into one block that polls them together and yields their
 * outputs as a tuple. Both macros take the same path: operands are parsed, bound to pinned
 * variables, then rendered as poll pieces and take pieces that fill the macro's own block
 * template. Take pieces run only in a pass that found all operands done, so they can rely on the
 * outputs being there.
 */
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
  // The second `let` shadows the first, so the unpinned future can no longer be named or moved,
  // which `new_unchecked` depends on.
  static const Template kBinding(R"(
    let mut #fut = __velmora_crate::future::maybe_done(#expr);
    let mut #fut = unsafe { __velmora_crate::Pin::new_unchecked(&mut #fut) };
  )");
  const uint32_t n = operands.size;
  FutureBindings bindings;
  bindings.idents.reserve(arena, n);
  bindings.locations.reserve(arena, n);
  PieceList statements(arena, n);
  for (uint32_t i = 0; i < n; ++i) {
    const Ident fut = numbered_ident(arena, "_fut", i, span);
    const Span at = operands[i].tokens.location();
    // `from` marks where this operand's statements begin, so `place_at` leaves those of earlier
    // operands at their own locations.
    const uint32_t from = statements.begin(i);
    kBinding.render(statements.built, {{"fut", fut}, {"expr", operands[i].tokens}});
    statements.built.place_at(at, from);
    bindings.idents.push(arena, fut);
    bindings.locations.push(arena, at);
  }
  bindings.statements = statements.finish();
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
  PieceList pieces(arena, n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t from = pieces.begin(i);
    piece.render(pieces.built, {{"fut", bound.idents[i]}});
    pieces.built.place_at(bound.locations[i], from);
  }
  return pieces.finish();
}

// The block of `join!` or `try_join!`: `block` with the operands' bindings,
// a `poll` piece and a `take` piece per operand, or the parse error.
void expand_join(TokenStream input, const Template& block, const Template& poll,
                 const Template& take, StreamBuilder& out) {
  Arena& arena = out.arena();
  Result<FutureBindings> bound = parse_and_bind(input, arena);
  if (!bound) return render(bound.error(), out);
  const List<Piece> polls = per_operand(poll, *bound, arena);
  const List<Piece> takes = per_operand(take, *bound, arena);
  block.render(out, {{"bindings", bound->statements}, {"polls", polls}, {"takes", takes}});
}

}  // namespace

void join(TokenStream input, StreamBuilder& out) {
  // The comma inside the repetition makes a single operand a one-element tuple, `(a,)`; no
  // operands give `()`.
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
  // `&=` does not short-circuit, so a pending operand never keeps later ones from being polled.
  // Finished operands are polled again too and must keep reporting ready.
  static const Template kPoll(
      "__all_done &= __velmora_crate::future::Future::poll(#fut.as_mut(), __cx).is_ready();");
  static const Template kTake("#fut.as_mut().take_output().unwrap()");
  expand_join(input, kJoin, kPoll, kTake, out);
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
  // The output is inspected in place, so an `Ok` stays for the take piece. With operand 0 pending
  // and operand 1 failed, the pass returns operand 1's error at once and does not poll operand 2.
  // `.err().unwrap()` needs no `Debug` on the success type, as `unwrap_err` would.
  static const Template kPoll(R"(
    if __velmora_crate::future::Future::poll(#fut.as_mut(), __cx).is_pending() {
        __all_done = false;
    } else if #fut.as_mut().output_mut().unwrap().is_err() {
        #[allow(unreachable_code)]
        return __velmora_crate::task::Poll::Ready(__velmora_crate::Err(#fut.as_mut().take_output().unwrap().err().unwrap()));
    }
  )");
  // An `Err` has already returned from the poll piece, so `.ok()` holds a value here; this form
  // needs no `Debug` on the error type.
  static const Template kTake(
      "#[allow(unreachable_code)] #fut.as_mut().take_output().unwrap().ok().unwrap()");
  expand_join(input, kTryJoin, kPoll, kTake, out);
}

}  // namespace velmora
