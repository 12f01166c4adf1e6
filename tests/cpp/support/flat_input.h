// Rust text as the core receives it: lexed on the text side (input mode),
// written as an input buffer as the Rust side writes it, and decoded into
// the core's flat trees. Tests of the parser and the expanders run on
// these trees and read their results back as text-side trees, which the
// golden helpers compare and print.
//
//   FlatInput input("a + b , rest");
//   ParseInput in = input.cursor();
//   Result<Expression> e = parse_expression(in);
//   EXPECT_TOKENS_EQ(input.trees(e->tokens), input.lexed_prefix(3));
//   EXPECT_EQ(input.index_of(in.position()), 3u);  // at the `,`
//
// The fixture owns everything the flat trees point into: the lexed trees,
// the buffer (whose bytes the decoded texts are) and the arena of the
// decoded trees, which is also the arena of whatever the code under test
// allocates through `arena()` or `cursor()`. It lives as long as the test
// uses any of them, and cannot be copied or moved.
//
// Trees are numbered as the buffer numbers them: in pre-order over all
// streams, from 1. A flat tree's `tree` is that number, and `trees()` gives
// back the lexed tree of the same number, so a flat range of a node maps to
// the lexed trees it was parsed from. Rust text lexed here carries the same
// numbers as its spans. Streams given as trees keep the spans they have,
// but the attribute's item, lexed on its own, is renumbered after the
// arguments' trees as the buffer numbers it (`lexed(1)` is that copy).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quote/stream_builder.h"
#include "syntax/parse_input.h"
#include "text/lexer.h"
#include "text/token_tree.h"
#include "token/arena.h"
#include "token/token.h"

namespace velmora {

class FlatInput {
 public:
  // How the flat trees are made.
  enum class Route : uint8_t {
    // Through an input buffer and `decode`, as every call of the core.
    Buffer,
    // Laid out here record by record, exactly as `decode` lays them out,
    // but without the buffer's nesting bound: for inputs built in code
    // deeper than any buffer may nest (DeepParentheses, declared before
    // the fixture), to reach the parser's own bound.
    Direct,
  };

  // `rust_text` lexed in input mode, as one stream; a lexical error fails
  // the current test and leaves an empty stream.
  explicit FlatInput(std::string_view rust_text);
  // One stream, or the attribute's two (its arguments, then the item). A
  // buffer that does not decode fails the current test and leaves empty
  // streams.
  explicit FlatInput(std::vector<text::TokenStream> streams, Route route = Route::Buffer);
  FlatInput(const FlatInput&) = delete;
  FlatInput& operator=(const FlatInput&) = delete;

  // Lexed and decoded without a failure.
  bool ok() const { return ok_; }
  size_t stream_count() const { return lexed_.size(); }

  // The decoded stream `i`.
  TokenStream stream(size_t i = 0) const;
  // A cursor over stream `i`, at the call site's end span, in this
  // fixture's arena.
  ParseInput cursor(size_t i = 0);
  Arena& arena() { return arena_; }

  // The trees stream `i` was made from.
  const text::TokenStream& lexed(size_t i = 0) const;
  // The first `count` top-level trees of `lexed(i)`.
  text::TokenStream lexed_prefix(size_t count, size_t i = 0) const {
    return lexed_range(0, count, i);
  }
  // The top-level trees `from` to `to` (not included) of `lexed(i)`.
  text::TokenStream lexed_range(size_t from, size_t to, size_t i = 0) const;
  // For Rust text: where `span` starts in it ({0, 0} for the call site).
  text::SourceLocation locate(Span span) const { return source_.locate(span); }
  // For Rust text: its lexed source, with the location of every tree.
  const text::LexedSource& source() const { return source_; }

  // The lexed trees that the flat trees of `range` stand for, by number:
  // a node's tokens as the text side sees them.
  text::TokenStream trees(TokenStream range) const;
  // The lexed tree of flat tree `t`'s number.
  const text::TokenTree& tree(const TokenTree& t) const;
  // `t`'s position among the top-level trees of stream `i` (their count
  // when `t` is the stream's end); a failure of the current test and
  // SIZE_MAX when it is neither.
  size_t index_of(const TokenTree* t, size_t i = 0) const;

  // A builder's output, encoded as the core hands it to the Rust side and
  // read back as the Rust side reads it: every input-tree record becomes
  // the lexed tree of its number, every built token keeps its span. A
  // buffer that does not read back fails the current test and gives
  // nothing.
  text::TokenStream output(const StreamBuilder& out) const;

 private:
  void build(Route route);

  std::vector<text::TokenStream> lexed_;
  text::LexedSource source_;
  // Every lexed tree by number: tree k at index k - 1.
  std::vector<const text::TokenTree*> numbered_;
  std::vector<uint8_t> buffer_;
  // The Direct route's records.
  std::vector<TokenTree> records_;
  Arena arena_;
  TokenStream streams_[2];
  bool ok_ = false;
};

// A core text (a message, an identifier) as a std::string, to compare and
// to show.
inline std::string str(Text text) { return std::string(text.data, text.size); }

}  // namespace velmora
