// A read-only run of UTF-8 bytes that lives elsewhere: in the input buffer,
// in a template's source, or in the call's arena. The core's one string
// type; it owns nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "token/inline.h"

namespace velmora {

struct Text {
  const char* data = nullptr;
  uint32_t size = 0;

  constexpr Text() = default;
  VM_INLINE constexpr Text(const char* d, uint32_t n) : data(d), size(n) {}
  // A string literal.
  template <size_t N>
  VM_INLINE constexpr Text(const char (&literal)[N]) : data(literal), size(N - 1) {}
  // A zero-terminated string of unknown length.
  VM_INLINE static Text of(const char* s) {
    return {s, static_cast<uint32_t>(__builtin_strlen(s))};
  }

  VM_INLINE constexpr bool empty() const { return size == 0; }
  VM_INLINE constexpr char operator[](uint32_t i) const { return data[i]; }
  VM_INLINE constexpr const char* begin() const { return data; }
  VM_INLINE constexpr const char* end() const { return data + size; }
  // The bytes from `from`, at most `count` of them.
  VM_INLINE constexpr Text sub(uint32_t from, uint32_t count = UINT32_MAX) const {
    if (from > size) from = size;
    if (count > size - from) count = size - from;
    return {data + from, count};
  }
  VM_INLINE bool starts_with(Text prefix) const {
    return prefix.size <= size && __builtin_memcmp(data, prefix.data, prefix.size) == 0;
  }
};

VM_INLINE bool operator==(Text a, Text b) {
  return a.size == b.size && (a.size == 0 || __builtin_memcmp(a.data, b.data, a.size) == 0);
}

}  // namespace velmora
