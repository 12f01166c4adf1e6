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
// Each piece of the block is one template; the pieces that depend on the
// input are chosen here and bound into the outer template.
#include <utility>
#include <vector>

#include "expand/select/result_enum.h"
#include "expand/select/select.h"
#include "quote/quote.h"

namespace velmora {

namespace {

// The panic message when every future has terminated and there is no
// `complete` case, as one string literal of 103 characters. Its backslash
// continuation drops the line feed and the twenty spaces at run time.
constexpr std::string_view kAllCompletedMessage =
    "\"all futures in select! were completed,\\\n"
    "                    but no `complete =>` handler was provided\"";

// A path operand stays the caller's: it is only checked, then polled in
// place through its own path.
TokenStream path_operand_binding(const Expression& path) {
  static const Template kAssertions(
      "__velmora_crate::async_await::assert_fused_future(&#path);"
      "__velmora_crate::async_await::assert_unpin(&#path);");
  return placed_at(kAssertions.render({{"path", path}}), location_of(path.tokens));
}

// Any other operand is evaluated once into a fresh binding named after its
// case.
TokenStream fresh_operand_binding(const Ident& var, const Expression& expr) {
  static const Template kLet("let mut #var = #expr;");
  return kLet.render({{"var", var}, {"expr", expr}});
}

// The poller of one case: pins the future where it stands, skips it once it
// has terminated, else polls it once and wraps a ready output in the case's
// variant. The second statement turns it into a trait object so that all
// pollers fit one array.
TokenStream poller_definition(const Ident& var, const Expression& fut, const Ident& result_enum,
                              const Expression& operand) {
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
  return placed_at(kPoller.render({{"var", var}, {"fut", fut}, {"result_enum", result_enum}}),
                   location_of(operand.tokens));
}

TokenStream all_terminated(bool has_complete, const Ident& result_enum) {
  static const Template kComplete("__velmora_crate::task::Poll::Ready(#result_enum::Complete)");
  static const Template kPanic("::core::panic!(#message)");
  if (has_complete) return kComplete.render({{"result_enum", result_enum}});
  const Literal message = make_literal(kAllCompletedMessage);
  const TokenTree message_tree(message);
  return kPanic.render({{"message", message_tree}});
}

TokenStream result_arms(const std::vector<Ident>& vars, const std::vector<Pattern>& patterns,
                        const std::vector<Expression>& handlers,
                        const std::optional<Expression>& complete_handler,
                        const Ident& result_enum) {
  static const Template kFutureArm("#result_enum::#var(#pattern) => #handler,");
  static const Template kCompleteArm("#result_enum::Complete => { #handler },");
  TokenStream arms;
  for (size_t i = 0; i < vars.size(); ++i) {
    append(arms, placed_at(kFutureArm.render({{"result_enum", result_enum},
                                              {"var", vars[i]},
                                              {"pattern", patterns[i]},
                                              {"handler", handlers[i]}}),
                           location_of(patterns[i].tokens)));
  }
  if (complete_handler) {
    append(arms, placed_at(kCompleteArm.render(
                               {{"result_enum", result_enum}, {"handler", *complete_handler}}),
                           location_of(complete_handler->tokens)));
  }
  return arms;
}

// Without a default case the block awaits; with one it runs a single pass
// with a waker that does nothing, and never suspends.
TokenStream wait_expression(bool has_default) {
  static const Template kAwait("__velmora_crate::future::poll_fn(__poll_fn).await");
  static const Template kSinglePass(
      "__poll_fn(&mut __velmora_crate::task::Context::from_waker("
      "__velmora_crate::task::noop_waker_ref()))");
  return has_default ? kSinglePass.render() : kAwait.render();
}

// Whether `[first, last)` is a pattern that plainly matches every value: `_`
// or a lowercase name (`x`, `mut x`, `ref x`).
bool is_plain_binding(const TokenTree* first, const TokenTree* last) {
  while (last - first > 1 && (first->is_ident("ref") || first->is_ident("mut"))) ++first;
  const Ident* name = last - first == 1 ? first->ident() : nullptr;
  return name && (name->text == "_" || !(name->text[0] >= 'A' && name->text[0] <= 'Z'));
}

// The same, or a tuple of such patterns.
bool plainly_irrefutable(const TokenStream& pattern) {
  const Group* tuple = pattern.size() == 1 ? pattern[0].group() : nullptr;
  if (!tuple || tuple->delimiter != Delimiter::Parenthesis) {
    return is_plain_binding(pattern.data(), pattern.data() + pattern.size());
  }
  const TokenStream& inner = tuple->tokens();
  const TokenTree* start = inner.data();
  for (const TokenTree* t = inner.data();; ++t) {
    const bool end = t == inner.data() + inner.size();
    if (!end && !t->is_punct(',')) continue;
    if (t != start && !is_plain_binding(start, t)) return false;
    if (end) return true;
    start = t + 1;
  }
}

// Where rustc reports a `match` over the result that is not exhaustive: at
// the first pattern that may not match every value (the first pattern when
// all look as if they do). With no future case it stays at the call site.
const TokenStream* likely_refutable(const std::vector<Pattern>& patterns) {
  for (const Pattern& p : patterns) {
    if (!plainly_irrefutable(p.tokens)) return &p.tokens;
  }
  return patterns.empty() ? nullptr : &patterns.front().tokens;
}

TokenStream dispatch(const TokenStream& arms, const std::optional<Expression>& default_handler,
                     const TokenStream* refutable) {
  static const Template kMatch("match __select_result { #arms }");
  static const Template kMatchOrDefault(
      "match __select_result {"
      "    __velmora_crate::task::Poll::Ready(result) => match result { #arms },"
      "    _ => #default_handler"
      "}");
  TokenStream out =
      default_handler
          ? kMatchOrDefault.render({{"arms", arms}, {"default_handler", *default_handler}})
          : kMatch.render({{"arms", arms}});
  if (refutable) place_at(out, location_of(*refutable));
  return out;
}

TokenStream shuffle_statement(bool shuffle_pollers) {
  static const Template kShuffle("__velmora_crate::async_await::shuffle(&mut __select_arr);");
  return shuffle_pollers ? kShuffle.render() : TokenStream{};
}

TokenStream select_block(const EnumItem& declaration, const std::vector<TokenStream>& bindings,
                         const std::vector<TokenStream>& pollers, const std::vector<Ident>& vars,
                         const TokenStream& shuffle, const TokenStream& all_terminated,
                         const TokenStream& wait, const TokenStream& dispatch) {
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
  return kBlock.render({{"declaration", declaration},
                        {"bindings", bindings},
                        {"pollers", pollers},
                        {"vars", vars},
                        {"shuffle", shuffle},
                        {"all_terminated", all_terminated},
                        {"wait", wait},
                        {"dispatch", dispatch}});
}

TokenStream expand(Select input, bool shuffle_pollers) {
  const Ident result_enum = make_ident("__PrivResult");
  const size_t n = input.future_exprs.size();
  ResultEnum declared =
      declare_result_enum(result_enum, n, input.complete_handler.has_value(), Span::call_site());
  const std::vector<Ident>& vars = declared.variants;

  std::vector<TokenStream> bindings;
  std::vector<TokenStream> pollers;
  bindings.reserve(n);
  pollers.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    Expression& operand = input.future_exprs[i];
    if (operand.is_path()) {
      bindings.push_back(path_operand_binding(operand));
      pollers.push_back(poller_definition(vars[i], operand, result_enum, operand));
    } else {
      bindings.push_back(fresh_operand_binding(vars[i], operand));
      const Expression fresh_path{{vars[i]}, ExprKind::Path};
      pollers.push_back(poller_definition(vars[i], fresh_path, result_enum, operand));
    }
  }

  std::vector<Pattern> patterns;
  std::vector<Expression> handlers;
  patterns.reserve(n);
  handlers.reserve(n);
  for (auto& [pattern, handler] : input.future_handlers) {
    patterns.push_back(std::move(pattern));
    handlers.push_back(std::move(handler));
  }

  const TokenStream arms =
      result_arms(vars, patterns, handlers, input.complete_handler, result_enum);
  return select_block(declared.declaration, bindings, pollers, vars,
                      shuffle_statement(shuffle_pollers),
                      all_terminated(input.complete_handler.has_value(), result_enum),
                      wait_expression(input.default_handler.has_value()),
                      dispatch(arms, input.default_handler, likely_refutable(patterns)));
}

}  // namespace

TokenStream select(const TokenStream& input) { return select_inner(input, true); }

TokenStream select_biased(const TokenStream& input) { return select_inner(input, false); }

TokenStream select_inner(const TokenStream& input, bool shuffle_pollers) {
  ParseInput in(input);
  Result<Select> parsed = parse_select(in);
  if (!parsed) return render(parsed.error());
  return expand(std::move(parsed).value(), shuffle_pollers);
}

}  // namespace velmora
