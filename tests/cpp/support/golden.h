// Helpers for token-exact tests of the parser, the quotation and the
// printer: token streams from Rust text, reviewable dumps, and comparisons
// that say where two streams part. (Whole expansions are golden files
// under tests/golden, compared through the C entry point: golden_file.h.)
//
// The streams here are the text side's trees (tools/text): the core's flat
// trees are made from them and read back into them by FlatInput
// (flat_input.h). A typical test lexes an input, runs a rule over it, and
// compares the result with the expected Rust text, in which the pieces
// taken from the input are marked with `$( … )`:
//
//   FlatInput input("x = 1");
//   … expand input.stream() into `out` …
//   EXPECT_TOKENS_EQ(input.output(out), expected_tokens("let $(x) = $(1);", input.lexed()));
//
// The expected text is lexed in template mode (every token at the call site,
// punctuation spaced as generated code), and each `$( … )` is replaced by
// the input's own trees that spell it, with their spans. `$( … )` must occur
// exactly once in the input; `$k( … )` takes its k-th occurrence (1-based,
// in source order) when the same tokens occur several times.
//
// `@$( … ){ … }` (or `@$k( … ){ … }`) is template text placed at an input
// piece: the tokens inside the braces, which are not themselves emitted,
// keep the call site's name resolution and take the location of the
// piece's first tree (`Span::located_at`); input pieces inside keep theirs.
//
//   expected_tokens("@$(fut){ assert_unpin(&$(fut)); }", input)
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "text/lexer.h"
#include "text/token_tree.h"

namespace velmora {

// `text` lexed in input mode (trees numbered from 1); a lexical error fails
// the current test and gives nothing.
text::TokenStream lex_input(std::string_view text);
// The same with the location table, for `describe` and `describe_error`.
text::LexedSource lex_located(std::string_view text);
// `text` lexed in template mode: all tokens at the call site.
text::TokenStream lex_template(std::string_view text);

// The expected expansion: `text` in template mode with every `$( … )` and
// `$k( … )` replaced by the input trees that it spells (see above). A piece
// that is missing or ambiguous in the input fails the current test.
text::TokenStream expected_tokens(std::string_view text, const text::TokenStream& input);

// One line per token, indented by nesting:
//
//   ident `let` @call
//   punct `=` alone @#4
//   literal `1u8` @#5
//   group {} @call
//     ident `x` @#2 built
//
// `@call` is the call site; `@#k` is input tree k, handed back as it came;
// `built` marks a token that the core made and gave an input span, `placed`
// one that it placed at an input tree with the call site's resolution;
// `:open` / `:close` name a delimiter of a group's span. With the source,
// input places are shown as `line:column` instead of `#k`.
std::string describe(const text::TokenStream& stream);
std::string describe(const text::TokenStream& stream, const text::LexedSource& source);

// The tokens on one line, without spans: idents and literals as written,
// punctuation as its character with `~` after a joint one, groups as their
// delimiters around their contents (`«…»` for no delimiter):
// `'~ a : : b` is a lifetime and two alone colons, `:~ :` a path separator.
std::string shape(const text::TokenStream& stream);

// Where `span` starts in `source`, "line:column", or "call site".
std::string place(const text::LexedSource& source, Span span);

// A flat list in Rust text: `open`, then `count` copies of `element`
// separated by `separator`, then `close` — long inputs that are not nesting.
struct FlatList {
  const char* open;
  const char* element;
  const char* separator;
  const char* close;
};
std::string flat_list(const FlatList& list, int count);

// `inner` inside `depth` nested parentheses, built in code, far deeper than
// the lexer or a buffer nests (a FlatInput makes its flat trees by the
// Direct route). It keeps a handle on every level and releases them
// outermost first, so that no destructor recurses through them all: copies
// of its tokens must be gone before it is (declare it first).
class DeepParentheses {
 public:
  DeepParentheses(text::TokenStream inner, size_t depth);
  ~DeepParentheses();
  DeepParentheses(const DeepParentheses&) = delete;
  DeepParentheses& operator=(const DeepParentheses&) = delete;

  const text::TokenStream& tokens() const { return tokens_; }

 private:
  text::TokenStream tokens_;
  std::vector<text::SharedStream> levels_;
};

// Success, or the first token where the two streams differ: its path (the
// index at each nesting level), both tokens and the surrounding tokens of
// both streams. Compares text, kind, spacing, delimiter, span and origin.
::testing::AssertionResult tokens_equal(const text::TokenStream& actual,
                                        const text::TokenStream& expected);

// "message @ line:column" for every `::core::compile_error!{"…"}` in a
// rendered error, one per line ("@ call site" for the call site). Anything
// else gives "not a compile error: " and the printed stream.
std::string describe_error(const text::TokenStream& rendered_compile_error,
                           const text::LexedSource& source);

}  // namespace velmora

#define EXPECT_TOKENS_EQ(actual, expected) \
  EXPECT_TRUE(::velmora::tokens_equal((actual), (expected)))
#define ASSERT_TOKENS_EQ(actual, expected) \
  ASSERT_TRUE(::velmora::tokens_equal((actual), (expected)))
