/*
 * Returns the error as an unrendered value, leaving rendering to the caller.
 */
#include "stream_select/stream_select.h"

namespace velmora {

Result<TokenStream> stream_select(const TokenStream&) { return SyntaxError("`stream_select!` is not available yet", Span::call_site()); }

}  // namespace velmora
