#include "token/arena.h"

#include <cstdlib>
#include <new>

namespace velmora {

// Blocks are chained newest first; a request larger than a block gets a
// block of its own.
struct Arena::Block {
  Block* next;
};

namespace {

constexpr size_t kBlockSize = 64 * 1024;
constexpr size_t kAlign = alignof(max_align_t);
constexpr size_t kHeader = (sizeof(void*) + kAlign - 1) / kAlign * kAlign;

}  // namespace

Arena::~Arena() {
  while (blocks_) {
    Block* next = blocks_->next;
    std::free(blocks_);
    blocks_ = next;
  }
}

void* Arena::allocate(size_t bytes) {
  bytes = (bytes + kAlign - 1) / kAlign * kAlign;
  if (bytes > left_) {
    const size_t size = bytes > kBlockSize / 4 ? kHeader + bytes : kBlockSize;
    auto* block = static_cast<Block*>(std::malloc(size));
    if (!block) throw std::bad_alloc();
    block->next = blocks_;
    blocks_ = block;
    char* start = reinterpret_cast<char*>(block) + kHeader;
    if (size != kBlockSize) return start;  // a block for this request alone
    free_ = start;
    left_ = kBlockSize - kHeader;
  }
  void* p = free_;
  free_ += bytes;
  left_ -= bytes;
  return p;
}

Text Arena::copy(Text text) { return concat(text, {}); }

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
