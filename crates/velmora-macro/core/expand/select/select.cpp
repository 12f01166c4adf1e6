// The select expansion: one block that waits for the first of its futures
// to finish and runs that case's handler.
//
//     {
//         enum __PrivResult<_0, …,> { _0(_0), …, Complete }
//         let __select_result = {
//             ⟨operand bindings⟩  ⟨poll function: one pass over the pollers⟩
//             ⟨wait: poll_fn(…).await, or one pass with a no-op waker⟩
//         };
//         match __select_result { ⟨one arm per case⟩ }
//     }
//
// Each piece of the block is one template rendered into a builder of its
// own; the pieces that depend on the input are chosen here and bound into
// the outer template.
#include "expand/select/select.h"

#include "error/render.h"
#include "expand/select/result_enum.h"
#include "quote/quote.h"

namespace velmora {

namespace {

// The panic message when every future has terminated and there is no
// `complete` case, as one string literal of 103 characters. Its backslash
// continuation drops the line feed and the twenty spaces at run time.
constexpr char kAllCompletedMessage[] =
    "\"all futures in select! were completed,\\\n"
    "                    but no `complete =>` handler was provided\"";

// A path operand stays the caller's: it is only checked, then polled in
// place through its own path.
void path_operand_binding(StreamBuilder& b, const Expression& path) {
  static const Template kAssertions(
      "__velmora_crate::async_await::assert_fused_future(&#path);"
      "__velmora_crate::async_await::assert_unpin(&#path);");
  const uint32_t from = b.size();
  kAssertions.render(b, {{"path", path.tokens}});
  b.place_at(path.tokens.location(), from);
}

// Any other operand is evaluated once into a fresh binding named after its
// case.
void fresh_operand_binding(StreamBuilder& b, const Ident& var, const Expression& expr) {
  static const Template kLet("let mut #var = #expr;");
  kLet.render(b, {{"var", var}, {"expr", expr.tokens}});
}

// The poller of one case: pins the future where it stands, skips it once it
// has terminated, else polls it once and wraps a ready output in the case's
// variant. The second statement turns it into a trait object so that all
// pollers fit one array. `fut` is the operand's path, or the fresh binding.
void poller_definition(StreamBuilder& b, const Ident& var, const Fragment& fut,
                       const Ident& result_enum, const Expression& operand) {
  static const Template kPoller(
      "let mut #var = |__cx: &mut __velmora_crate::task::Context<'_>| {"
      "    let mut #fut = unsafe { __velmora_crate::Pin::new_unchecked(&mut #fut) };"
      "    if __velmora_crate::future::FusedFuture::is_terminated(&#fut) {"
      "        __velmora_crate::None"
      "    } else {"
      "        __velmora_crate::Some(__velmora_crate::future::FutureExt::poll_unpin("
      "            &mut #fut, __cx,).map(#result_enum::#var))"
      "    }"
      "};"
      "let #var: &mut dyn FnMut(&mut __velmora_crate::task::Context<'_>)"
      "    -> __velmora_crate::Option<__velmora_crate::task::Poll<_>> = &mut #var;");
  const uint32_t from = b.size();
  kPoller.render(b, {{"var", var}, {"fut", fut}, {"result_enum", result_enum}});
  b.place_at(operand.tokens.location(), from);
}

Piece all_terminated(Arena& arena, bool has_complete, const Ident& result_enum) {
  static const Template kComplete("__velmora_crate::task::Poll::Ready(#result_enum::Complete)");
  static const Template kPanic("::core::panic!(#message)");
  StreamBuilder b(arena);
  if (has_complete) {
    kComplete.render(b, {{"result_enum", result_enum}});
  } else {
    StreamBuilder message(arena);
    message.literal(Text(kAllCompletedMessage));
    const Piece message_piece = message.piece();
    kPanic.render(b, {{"message", message_piece}});
  }
  return b.piece();
}

Piece result_arms(Arena& arena, const List<Ident>& vars, const List<FutureHandler>& handlers,
                  const Select& input, const Ident& result_enum) {
  static const Template kFutureArm("#result_enum::#var(#pattern) => #handler,");
  static const Template kCompleteArm("#result_enum::Complete => { #handler },");
  StreamBuilder arms(arena);
  for (uint32_t i = 0; i < vars.size; ++i) {
    const FutureHandler& h = handlers[i];
    const uint32_t from = arms.size();
    kFutureArm.render(arms, {{"result_enum", result_enum},
                             {"var", vars[i]},
                             {"pattern", h.pattern.tokens},
                             {"handler", h.handler.tokens}});
    arms.place_at(h.pattern.tokens.location(), from);
  }
  if (input.has_complete) {
    const uint32_t from = arms.size();
    kCompleteArm.render(arms,
                        {{"result_enum", result_enum}, {"handler", input.complete_handler.tokens}});
    arms.place_at(input.complete_handler.tokens.location(), from);
  }
  return arms.piece();
}

// Without a default case the block awaits; with one it runs a single pass
// with a waker that does nothing, and never suspends.
Piece wait_expression(Arena& arena, bool has_default) {
  static const Template kAwait("__velmora_crate::future::poll_fn(__poll_fn).await");
  static const Template kSinglePass(
      "__poll_fn(&mut __velmora_crate::task::Context::from_waker("
      "__velmora_crate::task::noop_waker_ref()))");
  StreamBuilder b(arena);
  (has_default ? kSinglePass : kAwait).render(b);
  return b.piece();
}

// Whether the trees `[first, last)` are a pattern that plainly matches every
// value: `_` or a lowercase name (`x`, `mut x`, `ref x`, `r#Name`).
bool is_plain_binding(const TokenTree* first, const TokenTree* last) {
  while (first != last && first->next() != last &&
         (first->is_ident("ref") || first->is_ident("mut"))) {
    first = first->next();
  }
  if (first == last || first->next() != last || !first->is_ident()) return false;
  // A raw name is spelled `r#…`, which begins lowercase whatever follows.
  if (first->is_raw()) return true;
  const Text name = first->text;
  return name == Text("_") || !(name[0] >= 'A' && name[0] <= 'Z');
}

// The same, or a tuple of such patterns.
bool plainly_irrefutable(const TokenStream& pattern) {
  const bool one_tree = !pattern.empty() && pattern.begin->next() == pattern.end;
  if (!one_tree || !pattern.begin->is_group(Delimiter::Parenthesis)) {
    return is_plain_binding(pattern.begin, pattern.end);
  }
  const TokenStream inner = inside(*pattern.begin);
  const TokenTree* start = inner.begin;
  for (const TokenTree* t = inner.begin;; t = t->next()) {
    const bool end = t == inner.end;
    if (!end && !t->is_punct(',')) continue;
    if (t != start && !is_plain_binding(start, t)) return false;
    if (end) return true;
    start = t->next();
  }
}

// Where rustc reports a `match` over the result that is not exhaustive: at
// the first pattern that may not match every value (the first pattern when
// all look as if they do). With no future case it stays at the call site.
const TokenStream* likely_refutable(const List<FutureHandler>& handlers) {
  for (const FutureHandler& h : handlers) {
    if (!plainly_irrefutable(h.pattern.tokens)) return &h.pattern.tokens;
  }
  return handlers.empty() ? nullptr : &handlers[0].pattern.tokens;
}

Piece dispatch(Arena& arena, const Piece& arms, const Select& input, const TokenStream* refutable) {
  static const Template kMatch("match __select_result { #arms }");
  static const Template kMatchOrDefault(
      "match __select_result {"
      "    __velmora_crate::task::Poll::Ready(result) => match result { #arms },"
      "    _ => #default_handler"
      "}");
  StreamBuilder b(arena);
  if (input.has_default) {
    kMatchOrDefault.render(b, {{"arms", arms}, {"default_handler", input.default_handler.tokens}});
  } else {
    kMatch.render(b, {{"arms", arms}});
  }
  if (refutable) b.place_at(refutable->location());
  return b.piece();
}

Piece shuffle_statement(Arena& arena, bool shuffle_pollers) {
  static const Template kShuffle("__velmora_crate::async_await::shuffle(&mut __select_arr);");
  StreamBuilder b(arena);
  if (shuffle_pollers) kShuffle.render(b);
  return b.piece();
}

void select_block(StreamBuilder& out, const Piece& declaration, const List<Piece>& bindings,
                  const List<Piece>& pollers, const List<Ident>& vars, const Piece& shuffle,
                  const Piece& all_terminated, const Piece& wait, const Piece& dispatch) {
  static const Template kBlock(
      "{"
      "    #declaration"
      "    let __select_result = {"
      "        #(#bindings)*"
      "        let mut __poll_fn = |__cx: &mut __velmora_crate::task::Context<'_>| {"
      "            let mut __any_polled = false;"
      "            #(#pollers)*"
      "            let mut __select_arr = [#(#vars),*];"
      "            #shuffle"
      "            for poller in &mut __select_arr {"
      "                let poller: &mut &mut dyn FnMut(&mut __velmora_crate::task::Context<'_>)"
      "                    -> __velmora_crate::Option<__velmora_crate::task::Poll<_>> = poller;"
      "                match poller(__cx) {"
      "                    __velmora_crate::Some(x @ __velmora_crate::task::Poll::Ready(_)) => return x,"
      "                    __velmora_crate::Some(__velmora_crate::task::Poll::Pending) => {"
      "                        __any_polled = true;"
      "                    }"
      "                    __velmora_crate::None => {}"
      "                }"
      "            }"
      "            if !__any_polled {"
      "                #all_terminated"
      "            } else {"
      "                __velmora_crate::task::Poll::Pending"
      "            }"
      "        };"
      "        #wait"
      "    };"
      "    #dispatch"
      "}");
  kBlock.render(out, {{"declaration", declaration},
                      {"bindings", bindings},
                      {"pollers", pollers},
                      {"vars", vars},
                      {"shuffle", shuffle},
                      {"all_terminated", all_terminated},
                      {"wait", wait},
                      {"dispatch", dispatch}});
}

void expand(const Select& input, bool shuffle_pollers, StreamBuilder& out) {
  Arena& arena = out.arena();
  const Ident result_enum{Text("__PrivResult"), Span::call_site()};
  const uint32_t n = input.future_exprs.size;
  const ResultEnum declared =
      declare_result_enum(arena, result_enum, n, input.has_complete, Span::call_site());
  const List<Ident>& vars = declared.variants;

  PieceList bindings(arena, n);
  PieceList pollers(arena, n);
  for (uint32_t i = 0; i < n; ++i) {
    const Expression& operand = input.future_exprs[i];
    bindings.begin(i);
    pollers.begin(i);
    if (operand.is_path()) {
      path_operand_binding(bindings.built, operand);
      poller_definition(pollers.built, vars[i], Fragment(operand.tokens), result_enum, operand);
    } else {
      fresh_operand_binding(bindings.built, vars[i], operand);
      // The fresh binding, read as a one-segment path.
      poller_definition(pollers.built, vars[i], Fragment(vars[i]), result_enum, operand);
    }
  }
  const List<Piece> binding_pieces = bindings.finish();
  const List<Piece> poller_pieces = pollers.finish();

  const Piece arms = result_arms(arena, vars, input.future_handlers, input, result_enum);
  select_block(out, declared.declaration.tokens, binding_pieces, poller_pieces, vars,
               shuffle_statement(arena, shuffle_pollers),
               all_terminated(arena, input.has_complete, result_enum),
               wait_expression(arena, input.has_default),
               dispatch(arena, arms, input, likely_refutable(input.future_handlers)));
}

}  // namespace

void select(TokenStream input, StreamBuilder& out) { select_inner(input, true, out); }

void select_biased(TokenStream input, StreamBuilder& out) { select_inner(input, false, out); }

void select_inner(TokenStream input, bool shuffle_pollers, StreamBuilder& out) {
  ParseInput in(input, out.arena());
  Result<Select> parsed = parse_select(in);
  if (!parsed) return render(parsed.error(), out);
  expand(parsed.value(), shuffle_pollers, out);
}

}  // namespace velmora
