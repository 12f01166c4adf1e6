// The async test attribute.
#pragma once

#include "quote/stream_builder.h"
#include "token/token.h"

namespace velmora {

// `arguments` are the attribute's own tokens, `item` the annotated item.
void test(TokenStream arguments, TokenStream item, StreamBuilder& out);

}  // namespace velmora
