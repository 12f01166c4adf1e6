#include "invocations.h"

#include <optional>
#include <string_view>
#include <utility>

#include "text/lexer.h"

namespace velmora::tool {

namespace {

using text::Group;
using text::SharedStream;
using text::TokenTree;
using Trees = std::vector<TokenTree>;

bool is_path_separator(const Trees& t, size_t i) {
  return i + 1 < t.size() && t[i].is_punct(':') && t[i].punct()->spacing == Spacing::Joint &&
         t[i + 1].is_punct(':');
}

// A path `::? ident (:: ident)*` starting at `i`: the index just after it and
// its last identifier; nothing if no path starts here.
struct PathEnd {
  size_t end;
  std::string_view last;
};
std::optional<PathEnd> path_at(const Trees& t, size_t i) {
  if (is_path_separator(t, i)) i += 2;
  if (i >= t.size() || !t[i].ident()) return std::nullopt;
  std::string_view last = t[i].ident()->text;
  ++i;
  while (is_path_separator(t, i) && i + 2 < t.size() && t[i + 2].ident()) {
    last = t[i + 2].ident()->text;
    i += 3;
  }
  return PathEnd{i, last};
}

// The attribute path of the async test macro: `test_internal` at the end,
// or `test` after `velmora_test`.
bool is_test_attribute_path(const TokenStream& inside, const PathEnd& path) {
  if (path.last == "test_internal") return true;
  if (path.last != "test") return false;
  const size_t first = is_path_separator(inside, 0) ? 2 : 0;
  return inside[first].is_ident("velmora_test");
}

// Where the item that starts at `i` ends (one past its last tree).
size_t item_end(const Trees& t, size_t i) {
  bool seen_fn = false;
  for (; i < t.size(); ++i) {
    if (t[i].is_ident("fn")) seen_fn = true;
    const Group* g = t[i].group();
    if (g && g->delimiter == Delimiter::Brace) return i + 1;
    if (!seen_fn && t[i].is_punct(';')) return i + 1;
  }
  return t.size();
}

// The expansion in a block that first binds `__velmora_crate` to the
// runtime's item root, as the `velmora` wrappers do: the printed file has no
// wrapper left to make that binding.
// Its tokens are lexed as the core's templates are: at the call site, with
// the spacing of generated code.
TokenStream with_runtime_binding(const TokenStream& expansion) {
  static const TokenStream kBlock =
      text::lex("{ use ::velmora::__private as __velmora_crate; }", text::LexMode::Template)
          ->tokens;
  TokenTree block = kBlock[0];
  TokenStream inside = block.group()->tokens();
  text::append(inside, expansion);
  block.group()->stream = SharedStream(std::move(inside));
  return {std::move(block)};
}

class Expander {
 public:
  FileExpansion result;

  TokenStream stream(const TokenStream& in) {
    TokenStream out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size() && result.fault.empty();) i = step(in, i, out);
    return out;
  }

 private:
  // Copies or expands what starts at `i`; returns where to go on.
  size_t step(const Trees& t, size_t i, TokenStream& out) {
    if (t[i].is_ident("macro_rules") && i + 3 < t.size() && t[i + 1].is_punct('!') &&
        t[i + 2].ident() && t[i + 3].group()) {
      out.insert(out.end(), t.begin() + i, t.begin() + i + 4);
      return i + 4;
    }
    if (std::optional<size_t> next = test_attribute(t, i, out)) return *next;
    if (std::optional<size_t> next = bang_invocation(t, i, out)) return *next;
    if (const Group* g = t[i].group()) {
      // The group keeps its own span and origin: only its contents change.
      TokenTree copy = t[i];
      copy.group()->stream = SharedStream(stream(g->tokens()));
      out.push_back(std::move(copy));
      return i + 1;
    }
    out.push_back(t[i]);
    return i + 1;
  }

  std::optional<size_t> test_attribute(const Trees& t, size_t i, TokenStream& out) {
    if (!t[i].is_punct('#') || i + 1 >= t.size()) return std::nullopt;
    const Group* bracket = t[i + 1].group();
    if (!bracket || bracket->delimiter != Delimiter::Bracket) return std::nullopt;
    const TokenStream& inside = bracket->tokens();
    const std::optional<PathEnd> path = path_at(inside, 0);
    if (!path || !is_test_attribute_path(inside, *path)) return std::nullopt;
    TokenStream arguments;
    if (path->end < inside.size()) {
      const Group* args = inside[path->end].group();
      if (!args || path->end + 1 != inside.size()) return std::nullopt;  // `= value`: not ours
      arguments = args->tokens();
    }
    const size_t end = item_end(t, i + 2);
    const TokenStream item = stream(TokenStream(t.begin() + i + 2, t.begin() + end));
    text::HostOutput expansion = expand_macro(VELMORA_TEST, arguments, item);
    if (!record(expansion)) return end;
    text::append(out, std::move(expansion.tokens));
    return end;
  }

  std::optional<size_t> bang_invocation(const Trees& t, size_t i, TokenStream& out) {
    const std::optional<PathEnd> path = path_at(t, i);
    if (!path || path->end + 1 >= t.size() || !t[path->end].is_punct('!')) return std::nullopt;
    const Group* input = t[path->end + 1].group();
    const std::optional<VelmoraMacro> kind = macro_named(path->last);
    if (!input || !kind || *kind == VELMORA_TEST) return std::nullopt;
    const text::HostOutput expansion = expand_macro(*kind, {}, stream(input->tokens()));
    if (!record(expansion)) return path->end + 2;
    text::append(out, with_runtime_binding(expansion.tokens));
    return path->end + 2;
  }

  // Counts the invocation and keeps its errors; false, with the fault
  // kept, when the core failed on it.
  bool record(const text::HostOutput& expansion) {
    ++result.invocations;
    if (!expansion.failure.empty()) {
      if (result.fault.empty()) result.fault = expansion.failure;
      return false;
    }
    if (auto errors = compile_errors(expansion.tokens)) {
      result.errors.insert(result.errors.end(), errors->begin(), errors->end());
    }
    return true;
  }
};

}  // namespace

FileExpansion expand_invocations(const TokenStream& file) {
  Expander expander;
  expander.result.tokens = expander.stream(file);
  return std::move(expander.result);
}

}  // namespace velmora::tool
