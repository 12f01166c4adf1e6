/*
 * Turns arbitrary bytes into token trees and turns token trees back into such bytes. The forward
 * direction takes one op at a time from a reader that cannot run out, and keeps a stack of open
 * groups whose bottom entry is the top level of the stream being built. The backward direction
 * walks the trees with its own stack and writes ops that the forward one undoes. Both share the
 * word tables, so a word's position is its encoding: reordering or resizing a table changes what
 * existing input bytes mean.
 */
#include "support/token_builder.h"

#include <array>
#include <string>
#include <utility>

namespace velmora::fuzz {

namespace {

using text::Group;
using text::Ident;
using text::Literal;
using text::make_ident;
using text::make_literal;
using text::make_punct;
using text::Punct;
using text::TokenTree;

// Ops address this table with one byte modulo its size, so bytes 0 and 76 both give "as". Entries
// past index 255 could not be reached, and ops_for could not write their index.
constexpr std::array<std::string_view, 76> kIdents = {"as",
                                                      "async",
                                                      "await",
                                                      "break",
                                                      "const",
                                                      "continue",
                                                      "crate",
                                                      "dyn",
                                                      "else",
                                                      "enum",
                                                      "extern",
                                                      "false",
                                                      "fn",
                                                      "for",
                                                      "if",
                                                      "impl",
                                                      "in",
                                                      "let",
                                                      "loop",
                                                      "match",
                                                      "mod",
                                                      "move",
                                                      "mut",
                                                      "pub",
                                                      "ref",
                                                      "return",
                                                      "self",
                                                      "Self",
                                                      "static",
                                                      "struct",
                                                      "super",
                                                      "trait",
                                                      "true",
                                                      "type",
                                                      "unsafe",
                                                      "use",
                                                      "where",
                                                      "while",
                                                      "yield",
                                                      "box",
                                                      "try",
                                                      "union",
                                                      "macro_rules",
                                                      "gen",
                                                      "raw",
                                                      "safe",
                                                      "auto",
                                                      "default",
                                                      "complete",
                                                      "_",
                                                      "a",
                                                      "b",
                                                      "x",
                                                      "fut",
                                                      "s",
                                                      "T",
                                                      "Option",
                                                      "Some",
                                                      "None",
                                                      "Ok",
                                                      "Err",
                                                      "compile_error",
                                                      "core",
                                                      "std",
                                                      "__velmora_crate",
                                                      "r#try",
                                                      "r#a",
                                                      "r#match",
                                                      "u8",
                                                      "i32",
                                                      "str",
                                                      "String",
                                                      "Vec",
                                                      "test",
                                                      "should_panic",
                                                      "doc"};

constexpr std::array<std::string_view, 24> kLiterals = {
    "0",      "1",     "255u8",  "1_000",    "0x1f",           "0b1",      "1.0",    "1e3",
    "2.5f32", "\"s\"", "\"\"",   "\"a\\n\"", "r\"x\"",         "r#\"y\"#", "b\"b\"", "'c'",
    "b'c'",   "'\\n'", "c\"c\"", "1usize",   "\"\\u{1F600}\"", "0.",       "-1",     "1i128"};

// Letters and the underscore come first, digits last: an identifier's first character is drawn
// from the first 27 entries only, so it cannot be a digit.
constexpr char kSpellChars[] = "abcdefghijklmnopqrstuvwxyz_0123456789";

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> b) : b_(b) {}
  bool done() const { return at_ >= b_.size(); }
  // Past the end this gives 0 without moving, so an op cut off in its operands still completes and
  // the caller needs no length checks.
  uint8_t next() { return at_ < b_.size() ? b_[at_++] : 0; }

 private:
  std::span<const uint8_t> b_;
  size_t at_ = 0;
};

// A group whose end has not been reached yet. Its tokens collect here and become a Group only in
// close_one.
struct Open {
  Delimiter delimiter;
  TokenStream tokens;
};

// Needs at least two entries, the group and its parent. The entry is moved out before the pop
// destroys it; after the pop, back() is the parent that receives the finished group.
void close_one(std::vector<Open>& open) {
  Open top = std::move(open.back());
  open.pop_back();
  open.back().tokens.push_back(Group(top.delimiter, std::move(top.tokens)));
}

}  // namespace

// The spans point at tables with static storage, so callers may keep them for the life of the
// program.
std::span<const std::string_view> ident_dictionary() { return kIdents; }
std::span<const std::string_view> literal_dictionary() { return kLiterals; }

std::vector<TokenStream> build_streams(std::span<const uint8_t> bytes, size_t stream_count) {
  std::vector<TokenStream> streams;
  // The bottom entry stands for the stream itself, not for a group; its delimiter is not used. It
  // is reused for each stream and not popped.
  std::vector<Open> open{{Delimiter::None, {}}};
  Reader in(bytes);
  auto finish_stream = [&] {
    while (open.size() > 1) close_one(open);
    streams.push_back(std::move(open.back().tokens));
    // A moved-from container is valid but its contents are unspecified, so it is emptied before
    // the next stream collects into it.
    open.back().tokens.clear();
  };
  while (!in.done()) {
    const uint8_t op = in.next();
    // Fetched anew for each op, because opening or closing a group changes the top entry and may
    // reallocate the stack.
    TokenStream& out = open.back().tokens;
    switch (op & 7) {
      case 0: out.push_back(make_ident(kIdents[in.next() % kIdents.size()])); break;
      case 1: {
        const size_t len = in.next() % 8 + 1;
        std::string text;
        for (size_t i = 0; i < len; ++i) {
          // The limit is 27 for the first character and 37 after it, the -1 leaving out the
          // terminating zero. Bytes 1, 2, 0, 26, 27 give length 3 and spell "a_0".
          text += kSpellChars[in.next() % (i == 0 ? 27 : sizeof kSpellChars - 1)];
        }
        out.push_back(make_ident(text));
        break;
      }
      case 2:
      case 3:
        out.push_back(make_punct(kPunctChars[in.next() % kPunctChars.size()],
                                 (op & 7) == 3 ? Spacing::Joint : Spacing::Alone));
        break;
      case 4: out.push_back(make_literal(kLiterals[in.next() % kLiterals.size()])); break;
      case 5:
        // The bottom entry is no group, so size() - 1 groups are open and this admits up to
        // kBuilderMaxDepth of them. Beyond that the op is dropped and later tokens go into the
        // innermost open group. As an example, op 13 has kind 5 and delimiter 1, a brace.
        if (open.size() <= kBuilderMaxDepth)
          open.push_back({static_cast<Delimiter>((op >> 3) % 4), {}});
        break;
      case 6:
        if (open.size() > 1) close_one(open);
        break;
      case 7:
        // The last stream is left for the loop after the input ends. With a count of 2 the first
        // such op ends stream 0 and later ones are ignored; with a count of 1 all are ignored.
        if (streams.size() + 1 < stream_count) finish_stream();
        break;
    }
  }
  while (streams.size() < stream_count) finish_stream();
  return streams;
}

namespace {

// The first exact match, or -1. Callers narrow the index to one byte, which fits because both
// tables are far shorter than 256.
template <size_t N>
int index_of(const std::array<std::string_view, N>& table, std::string_view text) {
  for (size_t i = 0; i < N; ++i) {
    if (table[i] == text) return static_cast<int>(i);
  }
  return -1;
}

// A dictionary literal of the same kind as `text`.
uint8_t similar_literal(std::string_view text) {
  // Kept for whatever no test below matches, such as "0x10", and also "1e5", which has no dot. The
  // order matters: "b'" must be tried before "b", and the quoted forms before the dot, so that
  // "\"a.b\"" becomes a string and not "1.0".
  std::string_view pick = "1";
  if (text.starts_with("b'"))
    pick = "b'c'";
  else if (text.starts_with("b"))
    pick = "b\"b\"";
  else if (text.starts_with("c"))
    pick = "c\"c\"";
  else if (text.starts_with("r"))
    pick = "r\"x\"";
  else if (text.starts_with("\""))
    pick = "\"s\"";
  else if (text.starts_with("'"))
    pick = "'c'";
  else if (text.find('.') != std::string_view::npos)
    pick = "1.0";
  return static_cast<uint8_t>(index_of(kLiterals, pick));
}

// Writes op 1 with at most the first 8 bytes of the text, since the length operand can express no
// more. "Foo2" becomes 1, 3, 5, 14, 14, 29 and is read back as "foo2".
void spell(std::vector<uint8_t>& out, std::string_view text) {
  const size_t len = std::min<size_t>(text.size(), 8);
  out.push_back(1);
  // The reader adds 1 to this byte, so 0 stands for one character.
  out.push_back(static_cast<uint8_t>(len - 1));
  for (size_t i = 0; i < len; ++i) {
    const std::string_view chars(kSpellChars, sizeof kSpellChars - 1);
    // Capitals are folded to lower case because the alphabet has none. A byte outside it becomes
    // 'x', so "r#foo" comes back as "rxfoo" and a non-ASCII character gives one 'x' per byte.
    const size_t at =
        chars.find(static_cast<char>(text[i] | (text[i] >= 'A' && text[i] <= 'Z' ? 0x20 : 0)));
    out.push_back(static_cast<uint8_t>(at == std::string_view::npos ? 23 : at));  // 'x'
  }
}

}  // namespace

std::vector<uint8_t> ops_for(const std::vector<TokenStream>& streams) {
  std::vector<uint8_t> out;
  for (size_t s = 0; s < streams.size(); ++s) {
    // A separator goes between streams only. It takes effect only if build_streams is called with
    // a count at least as large as the number of streams here.
    if (s > 0) out.push_back(7);
    // Each entry is a token list and the position of its next tree. The explicit stack keeps deep
    // nesting off the call stack.
    std::vector<std::pair<const TokenStream*, size_t>> stack{{&streams[s], 0}};
    while (!stack.empty()) {
      auto& [tokens, next] = stack.back();
      if (next == tokens->size()) {
        stack.pop_back();
        // The outermost list is the stream itself and was not opened by an op, so only nested
        // lists write a close.
        if (!stack.empty()) out.push_back(6);
        continue;
      }
      // The position advances before a group is pushed: the push may reallocate the stack and
      // leave `next` dangling, and the walk must resume after the group.
      const TokenTree& tree = (*tokens)[next++];
      if (const Ident* id = tree.ident()) {
        const int at = index_of(kIdents, id->text);
        if (at >= 0) {
          out.push_back(0);
          out.push_back(static_cast<uint8_t>(at));
        } else {
          spell(out, id->text);
        }
      } else if (const Punct* p = tree.punct()) {
        out.push_back(p->spacing == Spacing::Joint ? 3 : 2);
        out.push_back(static_cast<uint8_t>(kPunctChars.find(p->ch)));
      } else if (const Literal* lit = tree.literal()) {
        const int at = index_of(kLiterals, lit->text);
        out.push_back(4);
        out.push_back(at >= 0 ? static_cast<uint8_t>(at) : similar_literal(lit->text));
      } else {
        const Group& g = *tree.group();
        // The inverse of (op >> 3) % 4 in build_streams: delimiter 1 gives 5 | 8 = 13.
        out.push_back(static_cast<uint8_t>(5 | static_cast<uint8_t>(g.delimiter) << 3));
        stack.push_back({&g.tokens(), 0});
      }
    }
  }
  return out;
}

}  // namespace velmora::fuzz
