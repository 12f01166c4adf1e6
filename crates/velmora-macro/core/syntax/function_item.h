// A function item with a body, as the async test attribute receives it.
#pragma once

#include "error/syntax_error.h"
#include "syntax/parse_input.h"
#include "syntax/syntax.h"
#include "token/token.h"

namespace velmora {

struct FunctionItem {
  TokenStream outer_attributes;  // `#[…]` in order, doc comments as `#[doc = …]`
  TokenStream visibility;        // empty, `pub`, `pub(crate)`, `pub(in a::b)` …
  // Qualifiers through the where clause, as written: `const async unsafe
  // extern "C" fn name<…>(…) -> T where …`.
  TokenStream signature;
  // The `async` keyword among the signature's trees; null when there is none.
  const TokenTree* async_keyword = nullptr;
  Span fn_span;                     // the `fn` keyword
  const TokenTree* body = nullptr;  // the braces as written
  BlockContents contents;           // inner attributes and statements of the body
};

// What the expanders need to know about a signature that
// `parse_function_signature` consumed.
struct FunctionSignature {
  const TokenTree* async_keyword = nullptr;
  Span fn_span;  // the `fn` keyword
};

// Qualifiers (`const async gen unsafe safe extern "abi"`, in that order), `fn`,
// name, generics, parameters, return type and where clause; the cursor is
// left at the body (or the `;` of a declaration).
Result<FunctionSignature> parse_function_signature(ParseInput& in);

// The whole stream as one function item with a body; leftover tokens and
// any other item are errors.
Result<FunctionItem> parse_function_item(TokenStream item, Arena& arena);

}  // namespace velmora
