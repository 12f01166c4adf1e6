/*
 * Ignores both streams and returns one rendered `compile_error!` at the call site.
 */
#include "executor/test.h"

#include "host/syntax_error.h"

namespace velmora {

TokenStream test(const TokenStream&, const TokenStream&) { return render(SyntaxError("`#[test]` is not available yet", Span::call_site())); }

}  // namespace velmora
