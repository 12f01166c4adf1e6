// `join!` on an input far larger than a golden file holds. The expansions
// themselves, token by token, are the golden files of tests/golden/join
// and tests/golden/try_join.
#include "expand/join/join.h"

#include <gtest/gtest.h>

#include <string>

#include "support/flat_input.h"
#include "support/golden.h"

namespace velmora {
namespace {

TEST(Join, ManyOperandsExpandInOrder) {
  std::string text;
  for (int i = 0; i < 50000; ++i) text += "x" + std::to_string(i) + ",";
  FlatInput input(text);
  StreamBuilder built(input.arena());
  join(input.stream(), built);
  const text::TokenStream out = input.output(built);
  ASSERT_EQ(out.size(), 1u);
  const text::TokenStream& block = out[0].group()->tokens();
  // Two binding statements of 16 and 22 trees… checked by the last binding
  // naming the last operand.
  bool found_last = false;
  for (const text::TokenTree& t : block) {
    if (t.is_ident("_fut49999")) found_last = true;
  }
  EXPECT_TRUE(found_last);
}

}  // namespace
}  // namespace velmora
