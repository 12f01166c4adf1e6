// `stream_select!`: one stream merging two or more.
#pragma once

#include "error/syntax_error.h"
#include "quote/stream_builder.h"
#include "token/token.h"

namespace velmora {

// The expansion into `out`, or the parse error, which the caller renders;
// on an error nothing has been written.
Status stream_select(TokenStream input, StreamBuilder& out);

}  // namespace velmora
