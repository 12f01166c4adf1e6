// `stream_select!`: one stream merging two or more.
#pragma once

#include "host/syntax_error.h"
#include "host/token.h"

namespace velmora {

Result<TokenStream> stream_select(const TokenStream& input);

}  // namespace velmora
