/*
 * Measures stack use by running a callable to completion on a thread over a pre-filled mapping,
 * then scanning that memory from its low end.
 */
#include "support/stack.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace velmora {

size_t stack_high_water(size_t bytes, const std::function<void()>& body) {
  constexpr uint8_t kFill = 0xA5;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* mapping =
      mmap(nullptr, page + bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    ADD_FAILURE() << "cannot map a stack";
    return 0;
  }
  mprotect(mapping, page, PROT_NONE);
  uint8_t* const stack = static_cast<uint8_t*>(mapping) + page;
  std::fill(stack, stack + bytes, kFill);
  pthread_attr_t attr;
  EXPECT_EQ(pthread_attr_init(&attr), 0);
  // Takes the lowest address of the stack, not its top; POSIX rejects sizes under
  // PTHREAD_STACK_MIN.
  EXPECT_EQ(pthread_attr_setstack(&attr, stack, bytes), 0);
  auto trampoline = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  pthread_t thread;
  // `body` is passed by pointer, which stays valid because the join below precedes the return.
  const int created =
      pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&body));
  pthread_attr_destroy(&attr);
  EXPECT_EQ(created, 0);
  // The join must precede the scan and the unmapping, since the thread lives on this memory.
  if (created == 0) pthread_join(thread, nullptr);
  // The stack grows down: the untouched bytes are the low ones.
  size_t untouched = 0;
  while (untouched < bytes && stack[untouched] == kFill) ++untouched;
  munmap(mapping, page + bytes);
  // With 65536 bytes and 61440 still filled, this gives 4096.
  return bytes - untouched;
}

void run_with_stack(size_t bytes, const std::function<void()>& body) {
  stack_high_water(bytes, body);
}

}  // namespace velmora
