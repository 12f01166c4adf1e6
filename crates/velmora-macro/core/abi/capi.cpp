// The one call across the C ABI: decode, expand, encode. Nothing thrown in
// the core gets past this file; every fault comes back as a message.
#include "abi/velmora_core.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "abi/codec.h"
#include "error/render.h"
#include "expand/join/join.h"
#include "expand/select/select.h"
#include "expand/stream_select/stream_select.h"
#include "expand/test_attribute/test.h"
#include "token/arena.h"

namespace {

using velmora::Arena;
using velmora::StreamBuilder;
using velmora::TokenStream;

// The fault message `prefix` + `detail`. Allocates nothing but the buffer, so
// it also serves when memory has run out; without memory the message is lost.
int32_t fault(const char* prefix, const char* detail, VelmoraBuffer* out) noexcept {
  const size_t a = std::strlen(prefix);
  const size_t b = detail ? std::strlen(detail) : 0;
  // The extra byte keeps the request above zero and is not counted in the reported length:
  // "unknown macro id " with "99" allocates 20 bytes and reports 19. The message has no
  // terminator.
  auto* data = static_cast<uint8_t*>(std::malloc(a + b + 1));
  if (data == nullptr) {
    *out = {nullptr, 0};
  } else {
    std::memcpy(data, prefix, a);
    if (b) std::memcpy(data + a, detail, b);
    *out = {data, a + b};
  }
  // The code is returned even when the buffer is null, so a caller must not rely on a message
  // being there.
  return VELMORA_FAULT;
}

// Must agree with expand, which reads the second stream for VELMORA_TEST alone.
uint32_t stream_count(uint32_t macro_id) { return macro_id == VELMORA_TEST ? 2 : 1; }

#ifdef VELMORA_FAULT_INJECTION
// Test builds only: an input holding one of these identifiers makes the
// core throw, so the tests can watch a fault travel to the compiler.
void inject_faults(const velmora::DecodedInput& input) {
  // `streams` is filled for the first two streams at most, whatever the count says.
  for (uint32_t s = 0; s < input.stream_count && s < 2; ++s) {
    for (const velmora::TokenTree* t = input.streams[s].begin; t != input.streams[s].end; ++t) {
      if (t->is_ident("__velmora_inject_bad_alloc")) throw std::bad_alloc();
      if (t->is_ident("__velmora_inject_logic_error")) {
        velmora::internal_fault("injected fault (__velmora_inject_logic_error)");
      }
      if (t->is_ident("__velmora_inject_unknown_exception")) throw 42;
    }
  }
}
#endif

// Expects an id already range-checked and a matching stream count. Most macros write their result
// or errors to `out` themselves.
void expand(uint32_t macro_id, const velmora::DecodedInput& input, StreamBuilder& out) {
  const TokenStream first = input.streams[0];
  switch (macro_id) {
    case VELMORA_JOIN: return velmora::join(first, out);
    case VELMORA_TRY_JOIN: return velmora::try_join(first, out);
    case VELMORA_SELECT: return velmora::select(first, out);
    case VELMORA_SELECT_BIASED: return velmora::select_biased(first, out);
    case VELMORA_TEST: return velmora::test(first, input.streams[1], out);
    case VELMORA_STREAM_SELECT: {
      // This one hands its error back as a Status, so it is rendered here into the output tokens
      // and the call still succeeds.
      const velmora::Status status = velmora::stream_select(first, out);
      if (!status.ok()) velmora::render(status.error(), out);
      return;
    }
  }
}

// Failures take two ways out: a bad call or malformed buffer returns a fault message, while an
// error in the macro's input is rendered as tokens and returned with VELMORA_OK.
int32_t expand_checked(uint32_t macro_id, const uint8_t* input, size_t input_len,
                       VelmoraBuffer* output) {
  char message[128];
  if (macro_id > VELMORA_STREAM_SELECT) {
    std::snprintf(message, sizeof message, "%u", macro_id);
    return fault("unknown macro id ", message, output);
  }
  if (input == nullptr && input_len != 0) return fault("input buffer is null", nullptr, output);
  // Gives decode a valid pointer when the input is null and empty; with length 0 the byte is not
  // read, and decode reports a buffer shorter than its header.
  static const uint8_t kNothing = 0;
  // Declared before everything that points into it, so it is destroyed last. The encoded result
  // comes from malloc and outlives it.
  Arena arena;
  const velmora::Decoded decoded = velmora::decode(input ? input : &kNothing, input_len, arena);

  StreamBuilder out(arena);
  if (decoded.fault) {
    // UINT32_MAX marks a fault that belongs to no single record, such as a bad header, so no
    // record number is printed.
    if (decoded.fault_record == UINT32_MAX) {
      return fault("malformed input buffer: ", decoded.fault, output);
    }
    std::snprintf(message, sizeof message, "%s (record %u)", decoded.fault, decoded.fault_record);
    return fault("malformed input buffer: ", message, output);
  } else if (decoded.nested_too_deeply) {
    velmora::render(decoded.error, out);
  } else {
    // Compared before expanding, so that the second stream is never read unless the buffer
    // supplied it.
    if (decoded.input.stream_count != stream_count(macro_id)) {
      std::snprintf(message, sizeof message,
                    "input buffer holds %u stream(s) where the macro takes %u",
                    decoded.input.stream_count, stream_count(macro_id));
      return fault(message, nullptr, output);
    }
#ifdef VELMORA_FAULT_INJECTION
    inject_faults(decoded.input);
#endif
    expand(macro_id, decoded.input, out);
  }
  size_t size = 0;
  uint8_t* bytes = velmora::encode(out, &size);
  // encode returns null when its malloc fails; throwing sends that to the same out-of-memory
  // message as any other failed allocation.
  if (!bytes) throw std::bad_alloc();
  *output = {bytes, size};
  return VELMORA_OK;
}

}  // namespace

extern "C" int32_t velmora_expand(uint32_t macro_id, const uint8_t* input, size_t input_len,
                                  VelmoraBuffer* output) {
  // Without an output slot there is nowhere to put a message, so only the code is returned.
  if (output == nullptr) return VELMORA_FAULT;
  *output = {nullptr, 0};
  try {
    return expand_checked(macro_id, input, input_len, output);
  } catch (const velmora::InternalFault& e) {
    // Here `what` is a data member, unlike the what() of standard exceptions, so this type needs
    // its own handler.
    return fault("internal error: ", e.what, output);
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, which would otherwise take it. fault
    // allocates only the message buffer, so it may still succeed.
    return fault("out of memory while expanding", nullptr, output);
  } catch (const std::exception& e) {
    return fault("internal error: ", e.what(), output);
  } catch (...) {
    // Catches thrown values of any other type, since no exception may unwind into the C caller.
    return fault("internal error: unknown exception", nullptr, output);
  }
}

// Results and fault messages both come from malloc in this library, so they must be released here,
// once each. A null `data` is fine, as free ignores it.
extern "C" void velmora_buffer_free(VelmoraBuffer buffer) { std::free(buffer.data); }
