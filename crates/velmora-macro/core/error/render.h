// A SyntaxError as the compiler reports it:
//
//     ::core::compile_error!{"message"}
//
// The path and the `!` carry the start span, the braces and the string
// literal the end span, each placed at the error with the call site's name
// resolution.
#pragma once

#include "error/syntax_error.h"
#include "quote/stream_builder.h"

namespace velmora {

void render(const SyntaxError& error, StreamBuilder& out);

}  // namespace velmora
