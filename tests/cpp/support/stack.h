// Running a parse or an expansion on a small stack, as the compiler's own
// thread gives the core.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "support/flat_input.h"
#include "syntax/parse_input.h"

namespace velmora {

// The stack that the deepest input the core accepts must fit in.
// Unoptimised builds have frames several times larger, so they get more.
#ifdef __OPTIMIZE__
inline constexpr size_t kBoundStack = size_t{1} << 20;
#else
inline constexpr size_t kBoundStack = size_t{4} << 20;
#endif

// Runs `body` on a thread whose whole stack is `bytes` of our own, filled
// with a pattern, and returns how many bytes of it were touched: the lowest
// byte that no longer holds the pattern marks the high-water point. A page
// below the stack is inaccessible, so an overflow stops the test instead of
// writing over other memory; a thread that cannot be made fails the test.
size_t stack_high_water(size_t bytes, const std::function<void()>& body);

// The same when only the running matters.
void run_with_stack(size_t bytes, const std::function<void()>& body);

// Parses stream 0 of `input` with `rule` (a parse function such as
// `parse_pattern`) on a thread with `kBoundStack`: "ok" when the rule took
// every tree, "left tokens" when it stopped early, else its error message.
template <class Rule>
std::string outcome_on_bound_stack(FlatInput& input, Rule rule) {
  std::string outcome;
  run_with_stack(kBoundStack, [&] {
    ParseInput in = input.cursor();
    auto result = rule(in);
    outcome = result.ok() ? (in.is_empty() ? "ok" : "left tokens") : str(result.error().text);
  });
  return outcome;
}

}  // namespace velmora
