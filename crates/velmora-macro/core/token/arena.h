// The memory of one call: everything the parse and the expansion allocate
// (nodes, lists, the pieces of the output, error texts) comes from one
// arena that the C entry point frees when the call returns. Nothing in it
// has a destructor, so nothing else frees anything.
#pragma once

#include <cstddef>
#include <cstdint>

#include "token/text.h"

namespace velmora {

class Arena {
 public:
  Arena() = default;
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // `bytes` of memory aligned for any plain value, uninitialised. Out of
  // memory throws std::bad_alloc, which the entry point reports.
  void* allocate(size_t bytes);
  template <class T>
  T* allocate_array(size_t n) {
    return static_cast<T*>(allocate(sizeof(T) * n));
  }
  // A copy of `text` that lives as long as the arena.
  Text copy(Text text);
  // `a` followed by `b` (and `c`), as one text.
  Text concat(Text a, Text b, Text c = {}, Text d = {});
  // `prefix` followed by `n` in decimal: `_fut3`.
  Text numbered(Text prefix, size_t n);

 private:
  struct Block;
  Block* blocks_ = nullptr;
  char* free_ = nullptr;
  size_t left_ = 0;
};

// A growable array of plain values (no constructors, no destructors) in an
// arena. Growing copies into a larger run and leaves the old one to the
// arena.
template <class T>
struct List {
  T* data = nullptr;
  uint32_t size = 0;
  uint32_t capacity = 0;

  void push(Arena& arena, const T& value) {
    if (size == capacity) grow(arena);
    data[size++] = value;
  }
  void reserve(Arena& arena, uint32_t n) {
    while (capacity < n) grow(arena);
  }
  T& operator[](uint32_t i) { return data[i]; }
  const T& operator[](uint32_t i) const { return data[i]; }
  T* begin() { return data; }
  T* end() { return data + size; }
  const T* begin() const { return data; }
  const T* end() const { return data + size; }
  bool empty() const { return size == 0; }
  T& back() { return data[size - 1]; }

 private:
  void grow(Arena& arena) {
    const uint32_t bigger = capacity < 4 ? 8 : capacity * 2;
    T* fresh = arena.allocate_array<T>(bigger);
    if (size) __builtin_memcpy(static_cast<void*>(fresh), data, sizeof(T) * size);
    data = fresh;
    capacity = bigger;
  }
};

}  // namespace velmora
