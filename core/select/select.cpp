/*
 * Both entry points go through `select_inner`, differing only in the flag; it returns one rendered
 * `compile_error!`.
 */
#include "select/select.h"

namespace velmora {

TokenStream select(const TokenStream& input) { return select_inner(input, true); }
TokenStream select_biased(const TokenStream& input) { return select_inner(input, false); }
TokenStream select_inner(const TokenStream&, bool) { return render(SyntaxError("`select!` is not available yet", Span::call_site())); }

}  // namespace velmora
