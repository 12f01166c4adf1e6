// Quasi-quotation: token streams built from templates written as Rust text.
//
// A template is lexed once, when it is first used, into an immutable form;
// rendering fills its placeholders:
//
//   #name          one value: an identifier, a token tree, a token stream or
//                  a syntax node (anything with `.tokens`), re-emitted as is
//   #( … )*        the contents once per element of the lists named inside
//                  (all of one length); scalar values inside repeat as they are
//   #( … ),*       the same with a `,` between repetitions (no trailing one)
//
// Every token that the template itself spells gets the call-site span.
// Punctuation follows the rule for generated code, not the one for lexed
// input: a multi-character operator (`::`, `=>`, `->`, `&=`, `>>`, …) is a
// run of joint punctuation ending in an alone one, and a single-character
// punctuation is alone whatever follows it (`>` in `Context<'_>|`).
//
//   static const Template kBinding(
//       "let mut #fut = __velmora_crate::future::maybe_done(#expr);");
//   TokenStream s = kBinding.render({{"fut", fut}, {"expr", operand}});
#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "token/token.h"

namespace velmora {

// What one placeholder stands for during one render call. It refers to the
// caller's values, which must outlive the call.
class Fragment {
 public:
  Fragment(const Ident& v) : kind_(Kind::Ident), ptr_(&v) {}
  Fragment(const TokenTree& v) : kind_(Kind::Tree), ptr_(&v) {}
  Fragment(const TokenStream& v) : kind_(Kind::Stream), ptr_(&v) {}
  template <class Node>
  requires requires(const Node& n) {
    { n.tokens } -> std::convertible_to<const TokenStream&>;
  }
  Fragment(const Node& v) : Fragment(v.tokens) {}

  // Lists, for repetitions.
  Fragment(const std::vector<Ident>& v) : kind_(Kind::IdentList), ptr_(&v), size_(v.size()) {}
  Fragment(const std::vector<TokenStream>& v)
      : kind_(Kind::StreamList), ptr_(&v), size_(v.size()) {}
  template <class Node>
  requires requires(const Node& n) {
    { n.tokens } -> std::convertible_to<const TokenStream&>;
  }
  Fragment(const std::vector<Node>& v)
      : kind_(Kind::NodeList),
        ptr_(&v),
        size_(v.size()),
        element_([](const void* list, size_t i) -> const TokenStream& {
          return (*static_cast<const std::vector<Node>*>(list))[i].tokens;
        }) {}

  bool is_list() const { return kind_ >= Kind::IdentList; }
  size_t size() const { return size_; }
  // Appends the value (element `i` of a list).
  void emit(TokenStream& out) const;
  void emit(TokenStream& out, size_t i) const;

 private:
  enum class Kind : uint8_t { Ident, Tree, Stream, IdentList, StreamList, NodeList };
  Kind kind_;
  const void* ptr_;
  size_t size_ = 0;
  const TokenStream& (*element_)(const void*, size_t) = nullptr;
};

struct Binding {
  std::string_view name;
  Fragment value;
};

// Declare templates as function-local statics: each is lexed once, on the
// first call that uses it, and is immutable afterwards.
class Template {
 public:
  explicit Template(std::string_view source);
  ~Template();
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  // The template with its placeholders filled. A placeholder without a
  // binding, or lists of unequal length in one repetition, is an internal
  // fault (std::logic_error), never a user error.
  TokenStream render(std::initializer_list<Binding> bindings = {}) const;
  void render_into(TokenStream& out, std::initializer_list<Binding> bindings = {}) const;

  struct Node;

 private:
  std::vector<Node> nodes_;
};

// Gives `span` to every token that the core built (origin 0, call-site span),
// descending into built groups; tokens from the input keep their spans.
void respan_built(TokenStream& stream, Span span);

// The location of a user's node (an operand, a pattern, a handler): its
// first token; the call site for an empty node.
Span location_of(const TokenStream& node);

// Places a template piece at `at`, the location of a user's node: its built
// tokens keep the call site's name resolution and take that location, so
// that rustc reports an error about the piece there, in the user's file.
void place_at(TokenStream& piece, Span at);
TokenStream placed_at(TokenStream piece, Span at);

// An identifier formed from a fixed text and an index: `_fut3`, `__10`.
Ident numbered_ident(std::string_view prefix, size_t index, Span span = Span::call_site());

}  // namespace velmora
