// `stream_select!`: properties of the merged-stream block that hold for any
// input. The expansions themselves, token by token, and what fewer than two
// operands or a list that does not parse give, are the golden files of
// tests/golden/stream_select.
#include "expand/stream_select/stream_select.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/golden.h"
#include "text/lexer.h"

namespace velmora {
namespace {

TokenStream expand(const TokenStream& input) {
  Result<TokenStream> out = stream_select(input);
  if (!out.ok()) {
    ADD_FAILURE() << "unexpected error: " << out.error().message();
    return {};
  }
  return std::move(out).value();
}

TEST(StreamSelect, TrailingCommaChangesNothing) {
  EXPECT_TOKENS_EQ(expand(lex_input("a, b,")), expand(lex_input("a, b")));
}

// What the generated code relies on for its punctuation and literals: only
// the two-character operators are joint (in their first character), and
// the two messages are plain string literals of the exact text.
TEST(StreamSelect, PunctuationAndLiteralsAreThoseOfGeneratedCode) {
  const TokenStream out = expand(lex_input("a, b"));
  std::vector<const TokenStream*> pending{&out};
  size_t panics = 0;
  while (!pending.empty()) {
    const TokenStream& s = *pending.back();
    pending.pop_back();
    for (size_t i = 0; i < s.size(); ++i) {
      if (const Group* g = s[i].group()) pending.push_back(&g->tokens());
      if (const Literal* l = s[i].literal()) {
        if (l->text.front() == '"') {
          EXPECT_EQ(l->text, "\"StreamEnum::None should never be polled!\"");
          ++panics;
        }
      }
      const Punct* p = s[i].punct();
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
