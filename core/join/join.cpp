/*
 * Both expanders ignore their operands and return one rendered `compile_error!` at the call site.
 */
#include "join/join.h"

#include "host/syntax_error.h"

namespace velmora {

TokenStream join(const TokenStream&) { return render(SyntaxError("`join!` is not available yet", Span::call_site())); }
TokenStream try_join(const TokenStream&) { return render(SyntaxError("`try_join!` is not available yet", Span::call_site())); }

}  // namespace velmora
