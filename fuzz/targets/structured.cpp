// Structure-aware fuzzing: inputs are Rust text that the mutator mostly
// keeps lexically valid, by editing whole token trees (duplicate, delete,
// wrap, unwrap, splice, nest, insert a grammar word), so mutations reach the
// parser's deep paths instead of failing in the lexer.
//
// Input: byte 0 picks the macro (low bits % 6; bit 7 set: the attribute's
// arguments are the first tree of the text), the rest is the macro input.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "abi/velmora_core.h"
#include "support/check.h"
#include "text/host.h"
#include "text/lexer.h"

// Supplied by libFuzzer, which has no header for it here: mutates the bytes in place and returns
// the new size, at most max_size.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

using namespace velmora::text;

// Fragments may hold several tokens or half a construct, but their brackets are balanced, so
// inserting one between trees does not unbalance the text.
constexpr std::array<std::string_view, 34> kWords = {
    ",",        "=>",    "=",    "|",      ";",      "complete =>", "default =>", "_ =",
    "x = f =>", "async", "move", "if let", "..=",    "..",          "::",         "&",
    "*",        "-",     "!",    "?",      ".await", "as u8",       "'a:",        "loop",
    "match x",  "{}",    "()",   "[]",     "#[a]",   "#![a]",       "fn f() {}",  "async fn t() {}",
    "<T>",      "-> T"};

// Byte offsets of each line's start, for turning lexer places into offsets.
std::vector<size_t> line_starts(std::string_view text) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts.push_back(i + 1);
  }
  return starts;
}

// Lines and columns count from 1, and a column is a code point, not a byte: in "é+" column 2 is
// offset 2. Places past the last line or the end of the text are clamped, so the result can be
// used to cut the text.
size_t offset_of(std::string_view text, const std::vector<size_t>& lines, SourceLocation at) {
  size_t i = lines[std::min<size_t>(at.line - 1, lines.size() - 1)];
  for (uint32_t col = 1; col < at.column && i < text.size(); ++col) {
    ++i;
    while (i < text.size() && (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80)
      ++i;  // inside a code point
  }
  return i;
}

// Half-open byte range of one tree in the text; for a group it includes both delimiters.
struct Range {
  size_t begin, end;
};

// Makes one random edit and lexes afresh each time, because an earlier edit shifts the offsets.
// Text that does not lex, or has no trees, gets a word appended instead. The result may be longer
// than the fuzzer allows; the caller cuts it.
std::string mutate_trees(std::string text, std::minstd_rand& rng) {
  Result<LexedSource> lexed = lex(text, LexMode::Input);
  if (!lexed || lexed->locations.empty()) return text + std::string(kWords[rng() % kWords.size()]);
  const std::vector<size_t> lines = line_starts(text);
  const auto& locs = lexed->locations;
  auto range_of = [&](size_t k) {
    return Range{offset_of(text, lines, locs[k].start), offset_of(text, lines, locs[k].end)};
  };
  // There is one location per tree, nested ones included, so the edit can land at any depth.
  const size_t k = rng() % locs.size();
  const Range r = range_of(k);
  const std::string tree = text.substr(r.begin, r.end - r.begin);
  static constexpr std::array<std::string_view, 3> kOpen = {"(", "[", "{"},
                                                   kClose = {")", "]", "}"};
  switch (rng() % 7) {
    case 0:  // duplicate, with or without a comma between
      return text.insert(r.end, (rng() % 2 ? ", " : " ") + tree);
    case 1: return text.erase(r.begin, r.end - r.begin);
    case 2: {
      const size_t d = rng() % 3;
      return text.substr(0, r.begin) + std::string(kOpen[d]) + tree + std::string(kClose[d]) +
             text.substr(r.end);
    }
    case 3: {
      // The other tree may be the same one, which changes nothing, or may enclose this one: in "a
      // (b)", replacing b by its group gives "a ((b))".
      const Range other = range_of(rng() % locs.size());
      return text.substr(0, r.begin) + text.substr(other.begin, other.end - other.begin) +
             text.substr(r.end);
    }
    // The space keeps the word from fusing with the tree after it, as "async" would with an
    // identifier.
    case 4: return text.insert(r.begin, std::string(kWords[rng() % kWords.size()]) + " ");
    case 5: {  // unwrap a group: drop its delimiters
      const size_t open_end = offset_of(text, lines, locs[k].open_end);
      const size_t close_start = offset_of(text, lines, locs[k].close_start);
      // A group's opening delimiter ends before the group does, so a tree failing this test has
      // nothing to unwrap. For "(a b)" the offsets 1 and 4 leave "a b".
      if (open_end > close_start || open_end == r.end) return text;
      return text.substr(0, r.begin) + text.substr(open_end, close_start - open_end) +
             text.substr(r.end);
    }
    default: {  // nest deeply
      const size_t levels = 1 + rng() % 600;
      const size_t d = rng() % 3;
      std::string open, close;
      for (size_t i = 0; i < levels; ++i) {
        open += kOpen[d];
        close += kClose[d];
      }
      return text.substr(0, r.begin) + open + tree + close + text.substr(r.end);
    }
  }
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed) {
  std::minstd_rand rng(seed);
  // Empty input has no macro byte to keep, and a limit below 2 leaves no room for text after it.
  if (size == 0 || max_size < 2) return LLVMFuzzerMutate(data, size, max_size);
  if (rng() % 8 == 0) data[0] = static_cast<uint8_t>(rng());
  // A quarter of the calls edit plain bytes, which also yields text that does not lex. Byte 0 is
  // left out, so the macro stays the same.
  if (rng() % 4 == 0) return 1 + LLVMFuzzerMutate(data + 1, size - 1, max_size - 1);
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const int rounds = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < rounds; ++i) text = mutate_trees(std::move(text), rng);
  // The cut can fall inside a tree or a code point; if the text then does not lex, the run below
  // just skips it.
  const size_t n = std::min(text.size(), max_size - 1);
  std::memcpy(data + 1, text.data(), n);
  return 1 + n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Bit 7 is masked off before the modulo so that it does not affect the macro: 0x82 gives 2, not
  // 130 % 6 = 4.
  const uint32_t macro_id = (data[0] & 0x7f) % 6;
  Result<LexedSource> lexed =
      lex(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  if (!lexed) return 0;
  std::vector<TokenStream> streams;
  if (macro_id == VELMORA_TEST) {
    TokenStream& all = lexed->tokens;
    // Without bit 7, or with no trees, the arguments are an empty stream, but two streams are
    // still passed. With it, "(a) fn f() {}" splits into "(a)", parentheses kept, and the
    // function.
    const size_t split = (data[0] & 0x80) && !all.empty() ? 1 : 0;
    streams.emplace_back(all.begin(), all.begin() + split);
    streams.emplace_back(all.begin() + split, all.end());
  } else {
    streams.push_back(std::move(lexed->tokens));
  }
  // Numbering comes before both calls below, so that the buffer and the list of input trees agree
  // on each tree's number. The list points into `streams`, which must stay unchanged until the
  // check returns.
  streams = numbered(streams);
  velmora::fuzz::run_and_check(macro_id, input_buffer(streams), preorder(streams));
  return 0;
}
