#include "expand/stream_select/stream_select.h"

#include "quote/quote.h"
#include "syntax/parse_input.h"
#include "syntax/syntax.h"

namespace velmora {

namespace {

// Fewer than two operands: this is the whole (successful) output.
void too_few_operands(StreamBuilder& out) {
  static const Template kTooFew(
      R"(compile_error!("stream select macro needs at least two arguments."))");
  kTooFew.render(out);
}

// The merged stream. Two places are written for soundness rather than the
// shortest code:
//  - `size_hint` adds lower bounds saturating and upper bounds checked (an
//    endless operand reports `usize::MAX`, so a plain `+` would overflow);
//  - an operand that returned `Ready(None)` is retired in the same call even
//    when another operand then yields, since a stream polled after its end
//    may panic. The item is kept in `ready`, leaves the loop and the block
//    (so the array of references is gone), and is returned only after the
//    retirement statements.
// The operand types are never looked at here; rustc checks them against the
// where clauses when it compiles the block.
void merged_stream(const List<Ident>& params, const List<Ident>& slots, const List<Ident>& dones,
                   const List<Piece>& indices, const List<TokenStream>& operands,
                   StreamBuilder& out) {
  static const Template kBlock(R"({
    #[derive(Debug)]
    struct StreamSelect<#(#param),*>(#(__velmora_crate::Option<#param>),*);

    enum StreamEnum<#(#param),*> {
        #(#param(#param),)*
        None,
    }

    impl<ITEM, #(#param),*> __velmora_crate::stream::Stream for StreamEnum<#(#param),*>
    where
        #(#param: __velmora_crate::stream::Stream<Item = ITEM> + ::std::marker::Unpin,)*
    {
        type Item = ITEM;

        fn poll_next(mut self: ::std::pin::Pin<&mut Self>, cx: &mut __velmora_crate::task::Context<'_>) -> __velmora_crate::task::Poll<__velmora_crate::Option<Self::Item>> {
            match self.get_mut() {
                #(Self::#param(#param) => ::std::pin::Pin::new(#param).poll_next(cx),)*
                Self::None => ::core::panic!("StreamEnum::None should never be polled!"),
            }
        }
    }

    impl<ITEM, #(#param),*> __velmora_crate::stream::Stream for StreamSelect<#(#param),*>
    where
        #(#param: __velmora_crate::stream::Stream<Item = ITEM> + ::std::marker::Unpin,)*
    {
        type Item = ITEM;

        #[allow(clippy::needless_continue)]
        fn poll_next(mut self: ::std::pin::Pin<&mut Self>, cx: &mut __velmora_crate::task::Context<'_>) -> __velmora_crate::task::Poll<__velmora_crate::Option<Self::Item>> {
            let Self(#(ref mut #slot),*) = self.get_mut();
            #(let mut #done = false;)*
            let mut any_pending = false;
            let mut ready = __velmora_crate::None;
            {
                let mut stream_array = [#(#slot.as_mut().map(|f| StreamEnum::#param(f)).unwrap_or(StreamEnum::None)),*];
                __velmora_crate::async_await::shuffle(&mut stream_array);
                for mut s in stream_array {
                    if let StreamEnum::None = s {
                        continue;
                    } else {
                        match __velmora_crate::stream::Stream::poll_next(::std::pin::Pin::new(&mut s), cx) {
                            r @ __velmora_crate::task::Poll::Ready(__velmora_crate::Some(_)) => {
                                ready = __velmora_crate::Some(r);
                                break;
                            },
                            __velmora_crate::task::Poll::Pending => {
                                any_pending = true;
                            },
                            __velmora_crate::task::Poll::Ready(__velmora_crate::None) => {
                                match s {
                                    #(StreamEnum::#param(_) => {
                                        #done = true;
                                    },)*
                                    StreamEnum::None => ::core::panic!("StreamEnum::None should never be polled!"),
                                }
                            },
                        }
                    }
                }
            }
            #(if #done {
                *#slot = __velmora_crate::None;
            })*
            if let __velmora_crate::Some(r) = ready {
                return r;
            }
            if any_pending {
                __velmora_crate::task::Poll::Pending
            } else {
                __velmora_crate::task::Poll::Ready(__velmora_crate::None)
            }
        }

        fn size_hint(&self) -> (usize, __velmora_crate::Option<usize>) {
            let mut s = (0, __velmora_crate::Some(0));
            #(if let __velmora_crate::Some(new_hint) = self.#index.as_ref().map(|s| s.size_hint()) {
                s.0 = usize::saturating_add(s.0, new_hint.0);
                s.1 = s.1.and_then(|a| new_hint.1.and_then(|b| usize::checked_add(a, b)));
            })*
            s
        }
    }

    StreamSelect(#(__velmora_crate::Some(#expr)),*)
})");
  kBlock.render(out, {{"param", params},
                      {"slot", slots},
                      {"done", dones},
                      {"index", indices},
                      {"expr", operands}});
}

}  // namespace

Status stream_select(TokenStream input, StreamBuilder& out) {
  Arena& arena = out.arena();
  ParseInput in(input, arena);
  VM_TRY(const List<Expression> operands, parse_expression_list(in));
  const uint32_t n = operands.size;
  if (n < 2) {
    too_few_operands(out);
    return success();
  }

  List<Ident> params, slots, dones;
  List<TokenStream> exprs;
  params.reserve(arena, n);
  slots.reserve(arena, n);
  dones.reserve(arena, n);
  exprs.reserve(arena, n);
  for (uint32_t i = 0; i < n; ++i) params.push(arena, numbered_ident(arena, "_", i));
  for (uint32_t i = 0; i < n; ++i) slots.push(arena, numbered_ident(arena, "__", i));
  for (uint32_t i = 0; i < n; ++i) dones.push(arena, numbered_ident(arena, "___", i));
  // The tuple-field indices, unsuffixed integer literals.
  PieceList indices(arena, n);
  for (uint32_t i = 0; i < n; ++i) {
    indices.begin(i);
    indices.built.literal(arena.numbered("", i));
  }
  for (const Expression& e : operands) exprs.push(arena, e.tokens);
  merged_stream(params, slots, dones, indices.finish(), exprs, out);
  return success();
}

}  // namespace velmora
