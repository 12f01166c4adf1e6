// `stream_select!`: one stream merging two or more.
#pragma once

#include "error/syntax_error.h"
#include "token/token.h"

namespace velmora {

Result<TokenStream> stream_select(const TokenStream& input);

}  // namespace velmora
