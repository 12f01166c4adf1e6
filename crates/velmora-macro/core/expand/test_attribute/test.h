// The async test attribute.
#pragma once

#include "token/token.h"

namespace velmora {

// `arguments` are the attribute's own tokens, `item` the annotated item.
TokenStream test(const TokenStream& arguments, const TokenStream& item);

}  // namespace velmora
