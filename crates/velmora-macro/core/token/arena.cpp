#include "token/arena.h"

#include <cstdlib>
#include <new>

namespace velmora {

// Blocks are chained newest first. Bump blocks grow geometrically, so that
// a small call touches little memory and a large one few blocks; a request
// larger than a quarter of the next block gets a block of its own, which a
// growing list then resizes in place (`grow`).
struct Arena::Block {
  Block* next;
  Block* prev;
  bool alone;  // holds one allocation, at its start
};

namespace {

constexpr size_t kFirstBlock = 8 * 1024;
constexpr size_t kLargestBlock = 256 * 1024;
constexpr size_t kAlign = alignof(max_align_t);
constexpr size_t kHeader = (sizeof(Arena::Block) + kAlign - 1) / kAlign * kAlign;

size_t aligned(size_t bytes) { return (bytes + kAlign - 1) / kAlign * kAlign; }

}  // namespace

Arena::~Arena() {
  while (blocks_) {
    Block* next = blocks_->next;
    std::free(blocks_);
    blocks_ = next;
  }
}

Arena::Block* Arena::new_block(size_t size, bool alone) {
  auto* block = static_cast<Block*>(std::malloc(size));
  if (!block) throw std::bad_alloc();
  block->next = blocks_;
  block->prev = nullptr;
  block->alone = alone;
  if (blocks_) blocks_->prev = block;
  blocks_ = block;
  return block;
}

void* Arena::allocate(size_t bytes) {
  bytes = aligned(bytes);
  if (bytes <= left_) {
    void* p = free_;
    last_ = free_;
    free_ += bytes;
    left_ -= bytes;
    return p;
  }
  const size_t next = next_block_ < kFirstBlock ? kFirstBlock : next_block_;
  if (bytes > next / 4) {
    // A block for this request alone.
    return reinterpret_cast<char*>(new_block(kHeader + bytes, true)) + kHeader;
  }
  char* start = reinterpret_cast<char*>(new_block(next, false)) + kHeader;
  next_block_ = next < kLargestBlock ? 2 * next : next;
  free_ = start + bytes;
  left_ = next - kHeader - bytes;
  last_ = start;
  return start;
}

void* Arena::grow(void* p, size_t old_bytes, size_t new_bytes) {
  old_bytes = aligned(old_bytes);
  new_bytes = aligned(new_bytes);
  // The latest bump allocation extends in place while its block has room.
  if (p == last_ && static_cast<char*>(p) + old_bytes == free_ && new_bytes - old_bytes <= left_) {
    free_ += new_bytes - old_bytes;
    left_ -= new_bytes - old_bytes;
    return p;
  }
  // A block of its own is resized, which the allocator may do without a
  // copy.
  if (Block* block = alone_block_of(p)) {
    Block* prev = block->prev;
    Block* next = block->next;
    auto* resized = static_cast<Block*>(std::realloc(block, kHeader + new_bytes));
    if (!resized) throw std::bad_alloc();
    (prev ? prev->next : blocks_) = resized;
    if (next) next->prev = resized;
    return reinterpret_cast<char*>(resized) + kHeader;
  }
  void* fresh = allocate(new_bytes);
  if (old_bytes) __builtin_memcpy(fresh, p, old_bytes);
  return fresh;
}

Arena::Block* Arena::alone_block_of(void* p) const {
  if (!p) return nullptr;
  for (Block* b = blocks_; b; b = b->next) {
    if (b->alone && reinterpret_cast<char*>(b) + kHeader == p) return b;
  }
  return nullptr;
}

Text Arena::concat(Text a, Text b, Text c, Text d) {
  const uint32_t n = a.size + b.size + c.size + d.size;
  char* out = static_cast<char*>(allocate(n ? n : 1));
  char* p = out;
  const Text parts[] = {a, b, c, d};
  for (Text t : parts) {
    if (t.size) __builtin_memcpy(p, t.data, t.size);
    p += t.size;
  }
  return {out, n};
}

Text Arena::numbered(Text prefix, size_t n) {
  char digits[20];
  uint32_t count = 0;
  do {
    digits[sizeof digits - 1 - count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n);
  return concat(prefix, {digits + sizeof digits - count, count});
}

}  // namespace velmora
