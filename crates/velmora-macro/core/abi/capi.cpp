// The one call across the C ABI: decode, expand, encode. Nothing thrown in
// the core gets past this file; every fault comes back as a message.
#include "abi/velmora_core.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "abi/codec.h"
#include "error/syntax_error.h"
#include "expand/join/join.h"
#include "expand/select/select.h"
#include "expand/stream_select/stream_select.h"
#include "expand/test_attribute/test.h"

namespace {

using velmora::TokenStream;

// Copies `bytes` into a malloc'd buffer, which velmora_buffer_free releases.
bool hand_over(const std::vector<uint8_t>& bytes, VelmoraBuffer* out) {
  // malloc(0) may return null; one spare byte keeps success unambiguous.
  auto* data = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
  if (data == nullptr) return false;
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  out->data = data;
  out->len = bytes.size();
  return true;
}

// The fault message `prefix` + `detail`. Allocates nothing but the buffer, so
// it also serves when memory has run out; without memory the message is lost.
int32_t fault(std::string_view prefix, std::string_view detail, VelmoraBuffer* out) noexcept {
  auto* data = static_cast<uint8_t*>(std::malloc(prefix.size() + detail.size() + 1));
  if (data == nullptr) {
    *out = {nullptr, 0};
  } else {
    if (!prefix.empty()) std::memcpy(data, prefix.data(), prefix.size());
    if (!detail.empty()) std::memcpy(data + prefix.size(), detail.data(), detail.size());
    *out = {data, prefix.size() + detail.size()};
  }
  return VELMORA_FAULT;
}

int32_t fault(const std::string& message, VelmoraBuffer* out) noexcept {
  return fault(message, {}, out);
}

size_t stream_count(uint32_t macro_id) { return macro_id == VELMORA_TEST ? 2 : 1; }

#ifdef VELMORA_FAULT_INJECTION
// Test builds only: an input holding one of these identifiers makes the
// core throw, so the tests can watch a fault travel to the compiler.
void inject_faults(const std::vector<TokenStream>& streams) {
  std::vector<const TokenStream*> pending;
  for (const TokenStream& s : streams) pending.push_back(&s);
  while (!pending.empty()) {
    const TokenStream* tokens = pending.back();
    pending.pop_back();
    for (const velmora::TokenTree& t : *tokens) {
      if (t.is_ident("__velmora_inject_bad_alloc")) throw std::bad_alloc();
      if (t.is_ident("__velmora_inject_logic_error")) {
        velmora::internal_fault("injected fault (__velmora_inject_logic_error)");
      }
      if (t.is_ident("__velmora_inject_unknown_exception")) throw 42;
      if (const velmora::Group* g = t.group()) pending.push_back(&g->tokens());
    }
  }
}
#endif

TokenStream expand(uint32_t macro_id, const std::vector<TokenStream>& streams) {
  switch (macro_id) {
    case VELMORA_JOIN: return velmora::join(streams[0]);
    case VELMORA_TRY_JOIN: return velmora::try_join(streams[0]);
    case VELMORA_SELECT: return velmora::select(streams[0]);
    case VELMORA_SELECT_BIASED: return velmora::select_biased(streams[0]);
    case VELMORA_TEST: return velmora::test(streams[0], streams[1]);
    case VELMORA_STREAM_SELECT: {
      velmora::Result<TokenStream> result = velmora::stream_select(streams[0]);
      if (!result) return velmora::render(result.error());
      return std::move(result).value();
    }
  }
  return {};  // unreachable: the id is checked before
}

int32_t expand_checked(uint32_t macro_id, const uint8_t* input, size_t input_len,
                       VelmoraBuffer* output) {
  if (macro_id > VELMORA_STREAM_SELECT) {
    return fault("unknown macro id " + std::to_string(macro_id), output);
  }
  if (input == nullptr && input_len != 0) return fault("input buffer is null", {}, output);
  static const uint8_t kNothing = 0;
  velmora::Decoded decoded = velmora::decode({input ? input : &kNothing, input_len});

  TokenStream expansion;
  if (auto* codec_fault = std::get_if<velmora::CodecFault>(&decoded)) {
    return fault("malformed input buffer: ", codec_fault->message, output);
  } else if (auto* error = std::get_if<velmora::SyntaxError>(&decoded)) {
    expansion = velmora::render(*error);
  } else {
    auto& streams = std::get<std::vector<TokenStream>>(decoded);
    if (streams.size() != stream_count(macro_id)) {
      return fault("input buffer holds " + std::to_string(streams.size()) +
                       " stream(s) where the macro takes " + std::to_string(stream_count(macro_id)),
                   output);
    }
#ifdef VELMORA_FAULT_INJECTION
    inject_faults(streams);
#endif
    expansion = expand(macro_id, streams);
  }
  const std::vector<uint8_t> bytes = velmora::encode(expansion);
  if (!hand_over(bytes, output)) throw std::bad_alloc();
  return VELMORA_OK;
}

}  // namespace

extern "C" int32_t velmora_expand(uint32_t macro_id, const uint8_t* input, size_t input_len,
                                  VelmoraBuffer* output) {
  if (output == nullptr) return VELMORA_FAULT;
  *output = {nullptr, 0};
  try {
    return expand_checked(macro_id, input, input_len, output);
  } catch (const std::bad_alloc&) {
    return fault("out of memory while expanding", {}, output);
  } catch (const std::exception& e) {
    return fault("internal error: ", e.what(), output);
  } catch (...) {
    return fault("internal error: unknown exception", {}, output);
  }
}

extern "C" void velmora_buffer_free(VelmoraBuffer buffer) { std::free(buffer.data); }
