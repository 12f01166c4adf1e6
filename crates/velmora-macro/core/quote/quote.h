// Quasi-quotation: output built from templates written as Rust text.
//
// A template is lexed once, when it is first used, into a flat array of
// template tokens; rendering appends them to a StreamBuilder and fills the
// placeholders:
//
//   #name          one value: an identifier, an input tree, an input stream
//                  (a syntax node's tokens) or a finished piece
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
//   kBinding.render(out, {{"fut", fut}, {"expr", operand.tokens}});
#pragma once

#include <cstdint>
#include <initializer_list>

#include "quote/stream_builder.h"
#include "token/text.h"
#include "token/token.h"

namespace velmora {

// What one placeholder stands for during one render call. It refers to the
// caller's values, which must outlive the call.
class Fragment {
 public:
  Fragment(const Ident& v) : kind_(Kind::Ident), ptr_(&v) {}
  Fragment(const TokenTree& v) : kind_(Kind::Tree), ptr_(&v) {}
  Fragment(const TokenStream& v) : kind_(Kind::Stream), ptr_(&v) {}
  Fragment(const Piece& v) : kind_(Kind::Piece), ptr_(&v) {}
  // Lists, for repetitions.
  Fragment(const List<Ident>& v) : kind_(Kind::IdentList), ptr_(v.data), size_(v.size) {}
  Fragment(const List<TokenStream>& v) : kind_(Kind::StreamList), ptr_(v.data), size_(v.size) {}
  Fragment(const List<Piece>& v) : kind_(Kind::PieceList), ptr_(v.data), size_(v.size) {}

  bool is_list() const { return kind_ >= Kind::IdentList; }
  uint32_t size() const { return size_; }
  // Appends the value (element `i` of a list).
  void emit(StreamBuilder& out) const;
  void emit(StreamBuilder& out, uint32_t i) const;

 private:
  enum class Kind : uint8_t { Ident, Tree, Stream, Piece, IdentList, StreamList, PieceList };
  Kind kind_;
  const void* ptr_;
  uint32_t size_ = 0;
};

struct Binding {
  Text name;
  Fragment value;
};

struct TemplateToken;

// Declare templates as function-local statics: each is lexed once, on the
// first call that uses it, and is immutable afterwards. The source must be
// a string literal (the template points into it).
class Template {
 public:
  explicit Template(Text source);
  ~Template();
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  // Appends the template with its placeholders filled. A placeholder
  // without a binding, or lists of unequal length in one repetition, is an
  // internal fault, never a user error.
  void render(StreamBuilder& out, std::initializer_list<Binding> bindings = {}) const;

 private:
  TemplateToken* tokens_ = nullptr;
  uint32_t size_ = 0;
  OutToken* runs_ = nullptr;  // the tokens' runs (`TemplateToken::run`)
};

}  // namespace velmora
