/*
 * Turns Rust text with `#` placeholders into output tokens in two stages. Constructing a Template
 * runs a one-pass lexer over the text into a flat token array, then copies each stretch of plain
 * tokens into a second array, so that rendering can append a stretch whole. Rendering walks the
 * flat array, looks placeholders up by name in the caller's bindings, and recurses once per
 * element into the body of a repetition. The Template owns both arrays, while names and token text
 * point into its source. What the lexer rejects, or a binding that is missing or of the wrong
 * shape, ends in an internal fault.
 */
#include "quote/quote.h"

#include <cstdlib>
#include <new>

#include "error/syntax_error.h"

namespace velmora {

// A template after lexing: output tokens at the call site, placeholders, and
// the two ends of each repetition, in one flat array.
//
//     let #fut = f(#( #x ),*);  →  let Placeholder(fut) = f ( Repeat[sep ,]
//                                  Placeholder(x) RepeatEnd ) ;
struct TemplateToken {
  enum class Kind : uint8_t { Token, Placeholder, Repeat, RepeatEnd };
  Kind kind = Kind::Token;
  char separator = 0;  // Repeat: the punctuation between repetitions, if any
  uint32_t end = 0;    // Repeat: how many tokens on its RepeatEnd is
  OutToken token;      // Token
  // Token: the run of tokens that starts here, as one array, which renders
  // with one copy; empty within a run.
  Piece run;
  Text name;  // Placeholder
};

namespace {

using Kind = TemplateToken::Kind;

// Operators of the spacing rule for generated code, longest first: their
// characters but the last are joint.
constexpr Text kOperators[] = {
#define VM_OPERATOR(text) text,
#include "token/operators.def"
#undef VM_OPERATOR
};

bool is_ident_start(char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ident_continue(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }
bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Takes everything but `(` and `[` for a brace, so the caller must already know that `c` is an
// opening delimiter.
Delimiter opening(char c) {
  return c == '(' ? Delimiter::Parenthesis : c == '[' ? Delimiter::Bracket : Delimiter::Brace;
}

// Lexes a template's source; every fault is the template's author's.
class TemplateLexer {
 public:
  // `out` needs room for one token per character of `source`; push() does not check the capacity.
  TemplateLexer(Text source, TemplateToken* out) : src_(source), out_(out) {}

  // Returns the number of tokens written. The first character picks the branch: `#` is a
  // placeholder before an identifier, a repetition before `(`, and otherwise ordinary punctuation,
  // as in `#[test]`.
  uint32_t run() {
    // The open groups and repetitions, innermost last: the index of the
    // opening token and, for a repetition, that it is one.
    uint32_t open[64];
    bool repeat[64];
    uint32_t depth = 0;
    // One flag is enough because repetitions may not nest, although plain groups may stand inside
    // or around one.
    bool in_repeat = false;
    while (skip_space(), pos_ < src_.size) {
      const char c = src_[pos_];
      if (c == '#' && pos_ + 1 < src_.size && is_ident_start(src_[pos_ + 1])) {
        ++pos_;
        TemplateToken& t = push(Kind::Placeholder);
        t.name = word();
      } else if (c == '#' && pos_ + 1 < src_.size && src_[pos_ + 1] == '(') {
        // repeat_count scans a body flat, so it would mix the lists of an inner repetition with
        // those of the outer one.
        if (in_repeat) fault("nested `#( … )*`");
        if (depth == 64) fault("nested too deeply");
        pos_ += 2;
        // Taken before the push, when size_ is still the index that the Repeat token is about to
        // get; close_repeat fills in that token later.
        open[depth] = size_;
        repeat[depth++] = true;
        in_repeat = true;
        push(Kind::Repeat);
      } else if (c == '(' || c == '[' || c == '{') {
        if (depth == 64) fault("nested too deeply");
        ++pos_;
        open[depth] = size_;
        repeat[depth++] = false;
        push(Kind::Token).token.kind = OutKind::Open;
        out_[size_ - 1].token.flag = static_cast<uint8_t>(opening(c));
      } else if (c == ')' || c == ']' || c == '}') {
        if (depth == 0) fault("unbalanced delimiters");
        ++pos_;
        --depth;
        // The stack entry decides what a closer means: the `)` of `#( … )` ends the repetition and
        // writes no Close token, while that of a plain group is output.
        if (repeat[depth]) {
          close_repeat(open[depth]);
          in_repeat = false;
        } else {
          push(Kind::Token).token.kind = OutKind::Close;
        }
      } else if (is_ident_start(c)) {
        token(OutKind::Ident).text = word();
      } else if (c >= '0' && c <= '9') {
        // Identifier characters continue the number, so `1u8` and `0xff` are one literal each.
        const uint32_t start = pos_;
        while (pos_ < src_.size && is_ident_continue(src_[pos_])) ++pos_;
        token(OutKind::Literal).text = src_.sub(start, pos_ - start);
      } else if (c == '"') {
        string();
      } else if (c == '\'') {
        // A lifetime: a joint apostrophe and an identifier.
        ++pos_;
        if (pos_ >= src_.size || !is_ident_start(src_[pos_])) fault("`'` without a lifetime");
        punct('\'', Spacing::Joint);
        token(OutKind::Ident).text = word();
      } else if (is_punct_char(static_cast<unsigned char>(c))) {
        operator_at();
      } else {
        fault("a character that starts no token");
      }
    }
    if (depth != 0) fault("unbalanced delimiters");
    return size_;
  }

 private:
  // The argument only labels the case for readers of the lexer; the report has one fixed text.
  [[noreturn]] static void fault(const char*) { internal_fault("template does not lex"); }

  void skip_space() {
    while (pos_ < src_.size && is_space(src_[pos_])) ++pos_;
  }

  TemplateToken& push(Kind kind) {
    TemplateToken& t = out_[size_++];
    // The array comes from malloc, so the slot holds no valid token until this assignment sets
    // every field to its default.
    t = TemplateToken{};
    t.kind = kind;
    return t;
  }

  OutToken& token(OutKind kind) {
    OutToken& t = push(Kind::Token).token;
    t.kind = kind;
    return t;
  }

  void punct(char c, Spacing spacing) {
    OutToken& t = token(OutKind::Punct);
    t.ch = c;
    t.flag = static_cast<uint8_t>(spacing);
  }

  Text word() {
    const uint32_t start = pos_;
    while (pos_ < src_.size && is_ident_continue(src_[pos_])) ++pos_;
    return src_.sub(start, pos_ - start);
  }

  void string() {
    // The literal keeps its quotes and escapes as written. A backslash skips the character after
    // it, so `\"` does not end the string.
    const uint32_t start = pos_++;
    while (pos_ < src_.size && src_[pos_] != '"') pos_ += src_[pos_] == '\\' ? 2 : 1;
    // A backslash as the last character carries pos_ one beyond the end, which is why this tests
    // `>=` and not `==`.
    if (pos_ >= src_.size) fault("unterminated string");
    ++pos_;
    token(OutKind::Literal).text = src_.sub(start, pos_ - start);
  }

  void operator_at() {
    const Text rest = src_.sub(pos_);
    uint32_t length = 1;
    // The first match wins, so a short operator placed before a longer one that it begins would
    // split the longer one. With no match the single character stands alone.
    for (Text op : kOperators) {
      if (rest.starts_with(op)) {
        length = op.size;
        break;
      }
    }
    for (uint32_t i = 0; i < length; ++i) {
      // `::` becomes a joint `:` and an alone `:`.
      punct(src_[pos_ + i], i + 1 < length ? Spacing::Joint : Spacing::Alone);
    }
    pos_ += length;
  }

  // After the `)` of `#( … )`: an optional separator, then `*`.
  void close_repeat(uint32_t begin) {
    skip_space();
    char separator = 0;
    // A `*` here is always the end of the repetition, so it cannot serve as a separator. In `#( #x
    // ),*` the separator is `,`; in `#( #x )*` it stays 0.
    if (pos_ < src_.size && src_[pos_] != '*' &&
        is_punct_char(static_cast<unsigned char>(src_[pos_])))
      separator = src_[pos_++];
    skip_space();
    if (pos_ >= src_.size || src_[pos_] != '*') fault("`#( … )` without `*`");
    ++pos_;
    out_[begin].separator = separator;
    // The RepeatEnd is pushed next and gets index size_. For `#( #x ),*` at the start of a
    // template the Repeat is token 0, the placeholder 1 and the RepeatEnd 2, so `end` is 2.
    out_[begin].end = size_ - begin;
    push(Kind::RepeatEnd);
  }

  Text src_;
  uint32_t pos_ = 0;
  TemplateToken* out_;
  uint32_t size_ = 0;
};

[[noreturn]] void fault(const char* what) { internal_fault(what); }

// The first binding of a name wins. The result refers into the caller's binding list, so it is
// good only during the render call.
const Fragment& lookup(std::initializer_list<Binding> bindings, Text name) {
  for (const Binding& b : bindings) {
    if (b.name == name) return b.value;
  }
  fault("template: a placeholder without a value");
}

// The common length of the lists that a repetition names.
uint32_t repeat_count(const TemplateToken* t, const TemplateToken* end,
                      std::initializer_list<Binding> bindings) {
  // Single values do not count. A body that names no list, or only empty ones, gives 0 and so
  // renders nothing.
  bool found = false;
  uint32_t count = 0;
  for (; t != end; ++t) {
    if (t->kind != Kind::Placeholder) continue;
    const Fragment& f = lookup(bindings, t->name);
    if (!f.is_list()) continue;
    if (found && f.size() != count) fault("template: lists of unequal length in `#( … )*`");
    found = true;
    count = f.size();
  }
  return count;
}

// Marks rendering outside a repetition. No element index can equal it, since an index is below a
// uint32_t count.
constexpr uint32_t kNoIndex = UINT32_MAX;

void render_range(const TemplateToken* t, const TemplateToken* end,
                  std::initializer_list<Binding> bindings, uint32_t index, StreamBuilder& out) {
  for (; t != end; ++t) {
    switch (t->kind) {
      case Kind::Token:
        // The walk only lands on the first token of a run, the one whose `run` is filled. For a
        // run of 3 it appends 3 tokens and moves on 2, and the loop adds the last step. A run
        // stops at a RepeatEnd, so it cannot overshoot a body.
        out.append(t->run);
        t += t->run.size - 1;
        break;
      case Kind::Placeholder: {
        const Fragment& f = lookup(bindings, t->name);
        if (!f.is_list()) {
          f.emit(out);
        } else if (index != kNoIndex) {
          f.emit(out, index);
        } else {
          fault("template: a list outside `#( … )*`");
        }
        break;
      }
      case Kind::Repeat: {
        const TemplateToken* body_end = t + t->end;
        const uint32_t count = repeat_count(t + 1, body_end, bindings);
        for (uint32_t i = 0; i < count; ++i) {
          // Written before each element but the first, so 3 elements get 2 separators and none
          // trails.
          if (i > 0 && t->separator) out.punct(t->separator);
          render_range(t + 1, body_end, bindings, i, out);
        }
        t = body_end;  // the loop steps past the RepeatEnd
        break;
      }
      case Kind::RepeatEnd: break;
    }
  }
}

}  // namespace

void Fragment::emit(StreamBuilder& out) const {
  switch (kind_) {
    case Kind::Ident: out.ident(*static_cast<const Ident*>(ptr_)); return;
    case Kind::Tree: out.tree(*static_cast<const TokenTree*>(ptr_)); return;
    case Kind::Stream: out.stream(*static_cast<const TokenStream*>(ptr_)); return;
    case Kind::Piece: out.append(*static_cast<const Piece*>(ptr_)); return;
    default: fault("template: a list used as a single value");
  }
}

void Fragment::emit(StreamBuilder& out, uint32_t i) const {
  // A single value has size 0, so it already stops here.
  if (i >= size_) fault("template: list index out of range");
  switch (kind_) {
    case Kind::IdentList: out.ident(static_cast<const Ident*>(ptr_)[i]); return;
    case Kind::StreamList: out.stream(static_cast<const TokenStream*>(ptr_)[i]); return;
    case Kind::PieceList: out.append(static_cast<const Piece*>(ptr_)[i]); return;
    default: fault("template: a single value used as a list");
  }
}

Template::Template(Text source) {
  // No template has more tokens than characters.
  auto* tokens = static_cast<TemplateToken*>(std::malloc(sizeof(TemplateToken) * source.size));
  if (!tokens) throw std::bad_alloc();
  size_ = TemplateLexer(source, tokens).run();
  // If shrinking fails, realloc leaves the old block valid, and that one is kept.
  auto* fitted = static_cast<TemplateToken*>(std::realloc(tokens, sizeof(TemplateToken) * size_));
  tokens_ = fitted ? fitted : tokens;
  // Each run of plain tokens, copied out in order.
  runs_ = static_cast<OutToken*>(std::malloc(sizeof(OutToken) * (size_ ? size_ : 1)));
  if (!runs_) throw std::bad_alloc();
  // `let #x = 1;` has five tokens and two runs: `let` with size 1, and `= 1 ;` with size 3
  // starting at runs_ + 1. The placeholder takes no slot, so size_ slots always suffice.
  uint32_t copied = 0;
  for (uint32_t i = 0; i < size_;) {
    if (tokens_[i].kind != Kind::Token) {
      ++i;
      continue;
    }
    TemplateToken& first = tokens_[i];
    first.run.data = runs_ + copied;
    for (; i < size_ && tokens_[i].kind == Kind::Token; ++i) runs_[copied++] = tokens_[i].token;
    first.run.size = static_cast<uint32_t>(runs_ + copied - first.run.data);
  }
}

Template::~Template() {
  std::free(tokens_);
  std::free(runs_);
}

void Template::render(StreamBuilder& out, std::initializer_list<Binding> bindings) const {
  render_range(tokens_, tokens_ + size_, bindings, kNoIndex, out);
}

}  // namespace velmora
