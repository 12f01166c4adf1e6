#include "expand.h"

#include "error/syntax_error.h"
#include "expand/join/join.h"
#include "expand/select/select.h"
#include "expand/stream_select/stream_select.h"
#include "expand/test_attribute/test.h"
#include "text/lexer.h"

namespace velmora::tool {

std::optional<MacroKind> macro_named(std::string_view name) {
  static constexpr std::pair<std::string_view, MacroKind> kNames[] = {
      {"join", MacroKind::Join},
      {"try_join", MacroKind::TryJoin},
      {"select", MacroKind::Select},
      {"select_biased", MacroKind::SelectBiased},
      {"stream_select", MacroKind::StreamSelect},
      {"test", MacroKind::Test},
  };
  constexpr std::string_view kSuffix = "_internal";
  if (name.size() > kSuffix.size() && name.ends_with(kSuffix)) {
    name.remove_suffix(kSuffix.size());
  }
  for (const auto& [text, kind] : kNames) {
    if (name == text) return kind;
  }
  return std::nullopt;
}

TokenStream expand_macro(MacroKind kind, const TokenStream& arguments, const TokenStream& input) {
  switch (kind) {
    case MacroKind::Join: return join(input);
    case MacroKind::TryJoin: return try_join(input);
    case MacroKind::Select: return select(input);
    case MacroKind::SelectBiased: return select_biased(input);
    case MacroKind::StreamSelect: {
      Result<TokenStream> r = stream_select(input);
      return r ? std::move(r).value() : render(r.error());
    }
    case MacroKind::Test: return test(arguments, input);
  }
  return {};
}

namespace {

// The message of a group that holds one string literal and nothing else.
std::optional<std::string> message_in(const TokenTree& tree) {
  const Group* g = tree.group();
  if (!g || g->tokens().size() != 1 || !g->tokens()[0].literal()) return std::nullopt;
  return string_literal_value(g->tokens()[0].literal()->text);
}

}  // namespace

std::optional<std::vector<ExpansionError>> compile_errors(const TokenStream& out) {
  std::vector<ExpansionError> errors;
  for (size_t i = 0; i < out.size();) {
    const TokenTree* t = out.data() + i;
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
    return std::nullopt;
  }
  if (errors.empty()) return std::nullopt;
  return errors;
}

}  // namespace velmora::tool
