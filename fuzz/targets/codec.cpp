// Arbitrary bytes at the boundary: the first byte picks the macro id (any
// value, unknown ids included), the rest is the input buffer. Every buffer
// must be rejected cleanly or decoded to trees numbered in pre-order; a
// decodable one then gets the whole expansion check.
#include <cstddef>
#include <cstdint>
#include <variant>

#include "abi/codec.h"
#include "abi/velmora_core.h"
#include "support/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora;
  if (size == 0) return 0;
  const uint32_t macro_id = data[0] % 8;  // 6 and 7 are no macro
  const std::span<const uint8_t> buffer(data + 1, size - 1);

  VelmoraBuffer out{nullptr, 0};
  const int32_t status = velmora_expand(macro_id, buffer.data(), buffer.size(), &out);
  fuzz::require(status == VELMORA_OK || status == VELMORA_FAULT, "unknown status");
  fuzz::require(out.data != nullptr, "no output buffer");
  if (status == VELMORA_FAULT) fuzz::require(out.len > 0, "a fault without a message");
  velmora_buffer_free(out);

  const Decoded decoded = decode(buffer);
  if (const auto* streams = std::get_if<std::vector<TokenStream>>(&decoded)) {
    const std::vector<const TokenTree*> trees = fuzz::index_trees(*streams);
    for (size_t k = 0; k < trees.size(); ++k) {
      fuzz::require(
          trees[k]->origin() == k + 1 && trees[k]->span() == Span{static_cast<uint32_t>(k + 1)},
          "decoded trees are not numbered in pre-order");
    }
  }
  if (macro_id <= VELMORA_STREAM_SELECT) {
    fuzz::require(status == VELMORA_OK || std::holds_alternative<CodecFault>(decoded) ||
                      (std::holds_alternative<std::vector<TokenStream>>(decoded) &&
                       std::get<0>(decoded).size() != fuzz::stream_count(macro_id)),
                  "a fault on a well-formed buffer");
    fuzz::run_and_check(macro_id, buffer, /*must_decode=*/false);
  } else {
    fuzz::require(status == VELMORA_FAULT, "an unknown macro id was expanded");
  }
  return 0;
}
