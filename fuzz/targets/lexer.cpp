// Arbitrary text through the lexer in both modes. Lexed tokens must print to
// text that lexes back to the same print (the printer's round trip), and
// the location table must hold one entry per tree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/check.h"
#include "text/lexer.h"
#include "text/printer.h"

namespace {

using namespace velmora::text;

size_t count_trees(const TokenStream& s) {
  size_t n = 0;
  std::vector<const TokenStream*> stack{&s};
  while (!stack.empty()) {
    const TokenStream* top = stack.back();
    stack.pop_back();
    for (const TokenTree& t : *top) {
      ++n;
      if (const Group* g = t.group()) stack.push_back(&g->tokens());
    }
  }
  return n;
}

void round_trip(std::string_view text, LexMode mode) {
  Result<LexedSource> lexed = lex(text, mode);
  if (!lexed) return;
  if (mode == LexMode::Input) {
    velmora::fuzz::require(lexed->locations.size() == count_trees(lexed->tokens),
                           "one location per tree");
  }
  for (const TokenTree& t : lexed->tokens) {
    if (const Literal* lit = t.literal()) (void)string_literal_value(lit->text);
  }
  const std::string printed = print(lexed->tokens);
  Result<LexedSource> again = lex(printed, LexMode::Input);
  velmora::fuzz::require(again.ok(), "printed tokens do not lex");
  velmora::fuzz::require(print(again->tokens) == printed, "print, lex, print is not a fixed point");
  (void)print(lexed->tokens, PrintStyle::Lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  round_trip(text, LexMode::Input);
  round_trip(text, LexMode::Template);
  return 0;
}
