// The memory of one call: everything the parse and the expansion allocate
// (nodes, lists, the pieces of the output, error texts) comes from one
// arena that the C entry point frees when the call returns. Nothing in it
// has a destructor, so nothing else frees anything.
#pragma once

#include <cstddef>
#include <cstdint>

#include "token/inline.h"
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
  // `p`, an allocation of `old_bytes`, made `new_bytes` long, its contents
  // kept: in place when it is the latest allocation and its block has room,
  // or when it has a block of its own; else a copy.
  void* grow(void* p, size_t old_bytes, size_t new_bytes);
  // `a` followed by `b` (and `c`), as one text.
  Text concat(Text a, Text b, Text c = {}, Text d = {});
  // `prefix` followed by `n` in decimal: `_fut3`.
  Text numbered(Text prefix, size_t n);

  // Public only so that arena.cpp can size its header at file scope.
  struct Block;

 private:
  Block* new_block(size_t size, bool alone);
  Block* alone_block_of(void* p) const;

  Block* blocks_ = nullptr;
  char* free_ = nullptr;
  size_t left_ = 0;
  char* last_ = nullptr;   // the latest bump allocation
  size_t next_block_ = 0;  // the size of the next bump block
};

// A growable array of plain values (no constructors, no destructors) in an
// arena. Growing extends the run in place where the arena can, else copies
// it into a larger one and leaves the old one to the arena.
template <class T>
struct List {
  T* data = nullptr;
  uint32_t size = 0;
  uint32_t capacity = 0;

  VM_INLINE void push(Arena& arena, const T& value) {
    if (size == capacity) grow(arena);
    data[size++] = value;
  }
  void reserve(Arena& arena, uint32_t n) {
    if (capacity < n) grow(arena, n);
  }
  VM_INLINE T& operator[](uint32_t i) { return data[i]; }
  VM_INLINE const T& operator[](uint32_t i) const { return data[i]; }
  VM_INLINE T* begin() { return data; }
  VM_INLINE T* end() { return data + size; }
  VM_INLINE const T* begin() const { return data; }
  VM_INLINE const T* end() const { return data + size; }
  VM_INLINE bool empty() const { return size == 0; }

 private:
  void grow(Arena& arena, uint32_t at_least = 0) {
    uint32_t bigger = capacity < 4 ? 8 : capacity * 2;
    if (bigger < at_least) bigger = at_least;
    data = static_cast<T*>(arena.grow(data, sizeof(T) * capacity, sizeof(T) * bigger));
    capacity = bigger;
  }
};

}  // namespace velmora
