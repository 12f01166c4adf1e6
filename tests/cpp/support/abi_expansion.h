// One macro invocation through the C entry point, as the compiler makes it:
// the input text lexed and written as an input buffer, `velmora_expand`,
// and its output buffer read back with every input-tree record resolved
// to the input's own tree, as the Rust side does. What comes out is shown
// as `velmora-expand` shows it: Rust text and the token listing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

struct AbiExpansion {
  // Why there is no expansion (the input does not lex, the core reports a
  // fault, the output buffer is malformed); empty when there is one.
  std::string failure;
  // The expansion as Rust text, one statement or item per line.
  std::string text;
  // One line per token, as `velmora-expand --tokens` lists them.
  std::string tokens;
};

// `macro_id` is a VelmoraMacro; `arguments` is read for VELMORA_TEST only.
AbiExpansion expand_through_abi(uint32_t macro_id, std::string_view arguments,
                                std::string_view input);

}  // namespace velmora
