// One expander (VELMORA_FUZZ_MACRO, a VelmoraMacro id) on token streams
// built from the fuzzer's bytes, written as the compiler's buffer and run
// through the whole check of support/check.h.
#include <cstddef>
#include <cstdint>

#include "support/check.h"
#include "support/token_builder.h"
#include "text/host.h"

#ifndef VELMORA_FUZZ_MACRO
#error "VELMORA_FUZZ_MACRO names the macro to fuzz"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora;
  constexpr uint32_t kMacro = VELMORA_FUZZ_MACRO;
  const std::vector<text::TokenStream> streams =
      text::numbered(fuzz::build_streams({data, size}, fuzz::stream_count(kMacro)));
  fuzz::run_and_check(kMacro, text::input_buffer(streams), text::preorder(streams));
  return 0;
}
