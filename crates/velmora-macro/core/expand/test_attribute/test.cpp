#include "expand/test_attribute/test.h"

#include "error/render.h"
#include "error/syntax_error.h"
#include "quote/quote.h"
#include "syntax/function_item.h"
#include "syntax/parse_input.h"
#include "syntax/syntax.h"

namespace velmora {

namespace {

// The last tree of a non-empty stream.
const TokenTree& last_tree(TokenStream s) {
  const TokenTree* t = s.begin;
  while (t->next() != s.end) t = t->next();
  return *t;
}

// The spans of the call that replaces the body: S for the path
// `::velmora_test::__private`, E for the rest. Taken from the top-level
// trees of the body's last statement, so an error in the returned value
// (a test returning the wrong type) points into the written body.
struct CallSpans {
  Span s = Span::call_site();
  Span e = Span::call_site();
};

CallSpans call_spans(const BlockContents& contents) {
  if (contents.statements.empty()) return {};
  const TokenStream last = contents.statements[contents.statements.size - 1];
  if (last.empty()) return {};
  return {last.begin->span(), last_tree(last).span()};
}

// The written body without its inner attributes: the original group when it
// has none (handed back whole), otherwise a brace group at its span holding
// what follows them.
void body_without_inner_attributes(const FunctionItem& f, StreamBuilder& out) {
  const uint32_t skip = f.contents.inner_attributes.count();
  if (skip == 0) return out.tree(*f.body);
  TokenStream rest = inside(*f.body);
  for (uint32_t i = 0; i < skip; ++i) rest.begin = rest.begin->next();
  out.open(Delimiter::Brace, f.body->span());
  out.stream(rest);
  out.close();
}

// `::velmora_test::__private::block_on(async ⟨body⟩)`, the path at S, the
// rest at E: these spans replace the call site exactly (they are the
// user's own, with their name resolution), so the tokens are spelled here
// rather than placed.
void block_on_call(const FunctionItem& f, StreamBuilder& out) {
  const CallSpans spans = call_spans(f.contents);
  out.op("::", spans.s);
  out.ident("velmora_test", spans.s);
  out.op("::", spans.s);
  out.ident("__private", spans.s);
  out.op("::", spans.e);
  out.ident("block_on", spans.e);
  out.open(Delimiter::Parenthesis, spans.e);
  out.ident("async", spans.e);
  body_without_inner_attributes(f, out);
  out.close();
}

// A declarative macro that writes the test (`$v:vis async fn $n() $body`)
// hands its fragments over as invisible groups. At the top level of a
// function item such a group can only hold a visibility, a type, a bound or
// the body, so it is opened before the parse; nested ones are opened too.
// The trees keep their input indices, so what the output names of them is
// the input's. Without such a group the item is parsed where it is.
TokenStream open_invisible_groups(TokenStream item, Arena& arena) {
  bool any = false;
  for (const TokenTree* t = item.begin; t != item.end; t = t->next()) {
    if (t->is_group(Delimiter::None)) any = true;
  }
  if (!any) return item;
  // At this level every record is a tree to keep whole, the opening of an
  // invisible group to step into, or the closing of one stepped into.
  const uint32_t records = static_cast<uint32_t>(item.end - item.begin);
  TokenTree* flat = arena.allocate_array<TokenTree>(records);
  uint32_t n = 0;
  for (const TokenTree* t = item.begin; t != item.end;) {
    if (t->is_group(Delimiter::None) || t->kind == TokenKind::Close) {
      ++t;
      continue;
    }
    for (uint32_t i = 0; i < t->size; ++i) flat[n++] = t[i];
    t = t->next();
  }
  return {flat, flat + n};
}

// The signature's trees before and after `async`.
void signature_without_async(const FunctionItem& f, StreamBuilder& out) {
  out.stream({f.signature.begin, f.async_keyword});
  out.stream({f.async_keyword->next(), f.signature.end});
}

}  // namespace

void test(TokenStream arguments, TokenStream item, StreamBuilder& out) {
  if (!arguments.empty()) {
    return render(
        SyntaxError("invalid argument", arguments.begin->span(), last_tree(arguments).span()), out);
  }
  Arena& arena = out.arena();
  Result<FunctionItem> parsed = parse_function_item(open_invisible_groups(item, arena), arena);
  if (!parsed.ok()) return render(parsed.error(), out);
  const FunctionItem& f = parsed.value();
  if (!f.async_keyword) {
    return render(SyntaxError("Only async functions are supported", f.fn_span), out);
  }

  static const Template kTestAttribute("#[::core::prelude::v1::test]");
  kTestAttribute.render(out);
  out.stream(f.outer_attributes);
  out.stream(f.visibility);
  signature_without_async(f, out);
  out.open(Delimiter::Brace, f.body->span());
  out.stream(f.contents.inner_attributes);
  block_on_call(f, out);
  out.close();
}

}  // namespace velmora
