// `stream_select!`: properties of the merged-stream block that hold for any
// input. The expansions themselves, token by token, and what fewer than two
// operands or a list that does not parse give, are the golden files of
// tests/golden/stream_select.
#include "expand/stream_select/stream_select.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/flat_input.h"
#include "support/golden.h"

namespace velmora {
namespace {

text::TokenStream expand(FlatInput& input) {
  StreamBuilder out(input.arena());
  const Status status = stream_select(input.stream(), out);
  if (!status.ok()) {
    ADD_FAILURE() << "unexpected error: " << str(status.error().message());
    return {};
  }
  return input.output(out);
}

TEST(StreamSelect, TrailingCommaChangesNothing) {
  FlatInput with("a, b,");
  FlatInput without("a, b");
  EXPECT_TOKENS_EQ(expand(with), expand(without));
}

// The caller renders the error as the whole output, so none of an
// expansion may come before it.
TEST(StreamSelect, AnErrorWritesNothing) {
  for (const char* text : {"a b", "a, b c", "a, , b"}) {
    FlatInput input(text);
    StreamBuilder out(input.arena());
    out.ident("before");
    const Status status = stream_select(input.stream(), out);
    EXPECT_FALSE(status.ok()) << text;
    EXPECT_EQ(out.size(), 1u) << text;
  }
}

// What the generated code relies on for its punctuation and literals: only
// the two-character operators are joint (in their first character), and
// the two messages are plain string literals of the exact text.
TEST(StreamSelect, PunctuationAndLiteralsAreThoseOfGeneratedCode) {
  FlatInput input("a, b");
  const text::TokenStream out = expand(input);
  std::vector<const text::TokenStream*> pending{&out};
  size_t panics = 0;
  while (!pending.empty()) {
    const text::TokenStream& s = *pending.back();
    pending.pop_back();
    for (size_t i = 0; i < s.size(); ++i) {
      if (const text::Group* g = s[i].group()) pending.push_back(&g->tokens());
      if (const text::Literal* l = s[i].literal()) {
        if (l->text.front() == '"') {
          EXPECT_EQ(l->text, "\"StreamEnum::None should never be polled!\"");
          ++panics;
        }
      }
      const text::Punct* p = s[i].punct();
      if (!p || p->spacing != Spacing::Joint) continue;
      ASSERT_LT(i + 1, s.size());
      const std::string pair =
          std::string(1, p->ch) +
          (s[i + 1].punct() ? std::string(1, s[i + 1].punct()->ch) : std::string());
      if (pair == "'") {
        EXPECT_TRUE(s[i + 1].is_ident("_"));
        continue;
      }
      EXPECT_TRUE(pair == "::" || pair == "->" || pair == "=>" || pair == ">>") << pair;
      EXPECT_EQ(s[i + 1].punct()->spacing, Spacing::Alone) << pair;
    }
  }
  EXPECT_EQ(panics, 2u);
}

}  // namespace
}  // namespace velmora
