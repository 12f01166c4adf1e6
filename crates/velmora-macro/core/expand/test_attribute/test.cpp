#include "expand/test_attribute/test.h"

#include <utility>
#include <vector>

#include "error/syntax_error.h"
#include "quote/quote.h"
#include "syntax/function_item.h"
#include "syntax/parse_input.h"
#include "syntax/syntax.h"

namespace velmora {

namespace {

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
  const TokenStream& last = contents.statements.back();
  if (last.empty()) return {};
  return {last.front().span(), last.back().span()};
}

// The written body without its inner attributes: the original group when it
// has none (handed back whole), otherwise a brace group at its span holding
// what follows them.
TokenTree body_without_inner_attributes(const FunctionItem& f) {
  const size_t skip = f.contents.inner_attributes.size();
  if (skip == 0) return f.body;
  const TokenStream& inside = f.body.tokens();
  return Group(Delimiter::Brace, TokenStream(inside.begin() + skip, inside.end()), f.body.span);
}

// `::velmora_test::__private::block_on(async ⟨body⟩)`, spanned S then E.
TokenStream block_on_call(const FunctionItem& f) {
  static const Template kPath("::velmora_test::__private");
  static const Template kCall("::block_on(async #body)");
  const CallSpans spans = call_spans(f.contents);
  const TokenTree body = body_without_inner_attributes(f);

  TokenStream call = kPath.render();
  respan_built(call, spans.s);
  TokenStream rest = kCall.render({{"body", body}});
  respan_built(rest, spans.e);
  append(call, std::move(rest));

  // Always an expression by construction; anything else is a fault here.
  ParseInput in(call);
  Result<Expression> parsed = parse_expression(in);
  if (!parsed.ok() || !in.is_empty()) internal_fault("the block_on call does not parse");
  return std::move(parsed).value().tokens;
}

// A declarative macro that writes the test (`$v:vis async fn $n() $body`)
// hands its fragments over as invisible groups. At the top level of a
// function item such a group can only hold a visibility, a type, a bound or
// the body, so it is opened before the parse; nested ones are opened too.
TokenStream open_invisible_groups(const TokenStream& item) {
  TokenStream out;
  out.reserve(item.size());
  struct Level {
    const TokenStream* tokens;
    size_t next;
  };
  std::vector<Level> stack{{&item, 0}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.tokens->size()) {
      stack.pop_back();
      continue;
    }
    const TokenTree& tree = (*level.tokens)[level.next++];
    const Group* g = tree.group();
    if (g && g->delimiter == Delimiter::None) {
      stack.push_back({&g->tokens(), 0});
    } else {
      out.push_back(tree);
    }
  }
  return out;
}

TokenStream signature_without_async(const FunctionItem& f) {
  TokenStream out;
  out.reserve(f.signature.size());
  for (size_t i = 0; i < f.signature.size(); ++i) {
    if (i != *f.async_index) out.push_back(f.signature[i]);
  }
  return out;
}

}  // namespace

TokenStream test(const TokenStream& arguments, const TokenStream& item) {
  if (!arguments.empty()) {
    return render(
        SyntaxError("invalid argument", arguments.front().span(), arguments.back().span()));
  }
  Result<FunctionItem> parsed = parse_function_item(open_invisible_groups(item));
  if (!parsed.ok()) return render(parsed.error());
  FunctionItem f = std::move(parsed).value();
  if (!f.async_index) return render(SyntaxError("Only async functions are supported", f.fn_span));

  TokenStream body = f.contents.inner_attributes;
  append(body, block_on_call(f));
  f.signature = signature_without_async(f);
  f.async_index.reset();

  static const Template kTestAttribute("#[::core::prelude::v1::test]");
  TokenStream out = kTestAttribute.render();
  append(out, function_tokens(f, std::move(body)));
  return out;
}

}  // namespace velmora
