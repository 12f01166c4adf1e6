/*
 * Turns a macro name into an id, runs that macro on token streams, and recognises output that
 * consists solely of compile errors. A caller resolves the name first, passes the id to the
 * expansion, then hands the resulting tokens to the error scan. No state is kept between calls.
 */
#include "expand.h"

#include <utility>

#include "abi/velmora_core.h"
#include "text/lexer.h"

namespace velmora::tool {

using text::Group;
using text::TokenTree;

std::optional<VelmoraMacro> macro_named(std::string_view name) {
  constexpr std::string_view kSuffix = "_internal";
  // The strict size test keeps a bare `_internal` from shrinking to an empty name; `join_internal`
  // becomes `join`.
  if (name.size() > kSuffix.size() && name.ends_with(kSuffix)) {
    name.remove_suffix(kSuffix.size());
  }
  for (const text::MacroName& m : text::kMacroNames) {
    if (name == m.name) return m.id;
  }
  return std::nullopt;
}

text::HostOutput expand_macro(VelmoraMacro id, const TokenStream& arguments,
                              const TokenStream& input) {
  // Order matters: the attribute's arguments go first, then the item. Other macros get one stream,
  // and `arguments` is dropped.
  if (id == VELMORA_TEST) return text::expand_through_abi(id, {arguments, input});
  return text::expand_through_abi(id, {input});
}

namespace {

// The message of a group that holds one string literal and nothing else.
std::optional<std::string> message_in(const TokenTree& tree) {
  const Group* g = tree.group();
  if (!g || g->tokens().size() != 1 || !g->tokens()[0].literal()) return std::nullopt;
  return text::string_literal_value(g->tokens()[0].literal()->text);
}

}  // namespace

std::optional<std::vector<ExpansionError>> compile_errors(const TokenStream& out) {
  std::vector<ExpansionError> errors;
  for (size_t i = 0; i < out.size();) {
    const TokenTree* t = out.data() + i;
    // Each `::` is two puncts, so the long form takes 2+1+2+1+1+1 = 8 trees; checking `left` first
    // keeps `t[7]` in bounds.
    const size_t left = out.size() - i;
    // ::core::compile_error!{"…"}
    if (left >= 8 && t[0].is_punct(':') && t[1].is_punct(':') && t[2].is_ident("core") &&
        t[3].is_punct(':') && t[4].is_punct(':') && t[5].is_ident("compile_error") &&
        t[6].is_punct('!')) {
      std::optional<std::string> message = message_in(t[7]);
      if (!message) return std::nullopt;
      errors.push_back({std::move(*message), t[0].span()});
      i += 8;
      continue;
    }
    // compile_error!("…")
    if (left >= 3 && t[0].is_ident("compile_error") && t[1].is_punct('!')) {
      std::optional<std::string> message = message_in(t[2]);
      if (!message) return std::nullopt;
      errors.push_back({std::move(*message), t[0].span()});
      i += 3;
      continue;
    }
    // One foreign tree discards the errors gathered so far.
    return std::nullopt;
  }
  if (errors.empty()) return std::nullopt;
  return errors;
}

}  // namespace velmora::tool
