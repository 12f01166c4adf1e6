#include "host/printer.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace velmora {

namespace {

// Words after which `(`, `[` and `::` keep a space: `if (a)`, `impl ::T`.
bool is_keyword(std::string_view word) {
  static constexpr std::string_view kKeywords[] = {
      "as",   "async", "await",  "break", "const",  "continue", "dyn",    "else",
      "enum", "extern", "fn",    "for",   "if",     "impl",     "in",     "let",
      "loop", "match", "mod",    "move",  "mut",    "pub",      "ref",    "return",
      "static", "struct", "trait", "type", "unsafe", "use",     "where",  "while",
  };
  return std::find(std::begin(kKeywords), std::end(kKeywords), word) != std::end(kKeywords);
}

char open_char(Delimiter d) { return d == Delimiter::Parenthesis ? '(' : d == Delimiter::Bracket ? '[' : '{'; }
char close_char(Delimiter d) { return d == Delimiter::Parenthesis ? ')' : d == Delimiter::Bracket ? ']' : '}'; }

enum class Kind : uint8_t { Nothing, Open, Close, Ident, Literal, Number, Punct };

// One printed piece: a token, or a delimiter of a group.
struct Piece {
  Kind kind = Kind::Nothing;
  std::string_view text;  // ident and literal
  char ch = 0;            // punct
  bool joint = false;     // punct
  Delimiter delimiter = Delimiter::Parenthesis;  // open and close
  bool empty_group = false;                      // open and close
};

Piece word(Kind kind, std::string_view text) {
  Piece p;
  p.kind = kind;
  p.text = text;
  return p;
}

Piece punct(char ch, bool joint) {
  Piece p;
  p.kind = Kind::Punct;
  p.ch = ch;
  p.joint = joint;
  return p;
}

Piece delimiter(Kind kind, const Group& g) {
  Piece p;
  p.kind = kind;
  p.delimiter = g.delimiter;
  p.empty_group = g.tokens().empty();
  return p;
}

bool is_word(Kind k) { return k == Kind::Ident || k == Kind::Literal || k == Kind::Number; }

// True when `prev` and `next` written together would lex as something else.
bool would_fuse(const Piece& prev, const Piece& next) {
  if (prev.kind == Kind::Punct && prev.joint)  // only a comment can go wrong
    return prev.ch == '/' && next.kind == Kind::Punct && (next.ch == '/' || next.ch == '*');
  if (is_word(prev.kind) && is_word(next.kind)) return true;
  if (prev.kind == Kind::Punct && next.kind == Kind::Punct) return true;  // prev alone
  if (prev.kind == Kind::Number && next.kind == Kind::Punct && next.ch == '.') return true;
  // `x#`, `x'a` and `b'…` are prefixed tokens; `'` then a word a lifetime.
  if (is_word(prev.kind) && next.kind == Kind::Punct && (next.ch == '#' || next.ch == '\''))
    return true;
  if (prev.kind == Kind::Punct && prev.ch == '\'' && is_word(next.kind)) return true;
  return false;
}

class Printer {
 public:
  explicit Printer(PrintStyle style) : style_(style) {}

  std::string run(const TokenStream& stream) {
    struct Level {
      const TokenStream* tokens;
      size_t next;
      const Group* group;  // nullptr at top level
    };
    std::vector<Level> stack{{&stream, 0, nullptr}};
    while (!stack.empty()) {
      Level& level = stack.back();
      if (level.next == level.tokens->size()) {
        const Group* g = level.group;
        stack.pop_back();
        if (g && g->delimiter != Delimiter::None) close(*g);
        continue;
      }
      const TokenTree& tree = (*level.tokens)[level.next++];
      if (const Group* g = tree.group()) {
        if (g->delimiter != Delimiter::None) open(*g);
        stack.push_back({&g->tokens(), 0, g});
      } else if (const Ident* i = tree.ident()) {
        put(word(Kind::Ident, i->text), i->text);
      } else if (const Literal* l = tree.literal()) {
        const bool number = !l->text.empty() && l->text[0] >= '0' && l->text[0] <= '9';
        put(word(number ? Kind::Number : Kind::Literal, l->text), l->text);
      } else if (const Punct* p = tree.punct()) {
        put(punct(p->ch, p->spacing == Spacing::Joint), std::string_view(&p->ch, 1));
        // A line ends after `;` and `,` directly in a brace group or at
        // top level.
        const bool in_block = !level.group || level.group->delimiter == Delimiter::Brace;
        line_ends_ = p->spacing == Spacing::Alone && in_block && (p->ch == ';' || p->ch == ',');
      }
    }
    return std::move(out_);
  }

 private:
  void open(const Group& g) {
    const Piece piece = delimiter(Kind::Open, g);
    const char c = open_char(g.delimiter);
    put(piece, std::string_view(&c, 1));
    if (g.delimiter == Delimiter::Brace) {
      ++braces_;
      line_ends_ = !piece.empty_group;
    }
  }

  void close(const Group& g) {
    const Piece piece = delimiter(Kind::Close, g);
    if (g.delimiter == Delimiter::Brace) --braces_;
    const char c = close_char(g.delimiter);
    put(piece, std::string_view(&c, 1));
  }

  void put(const Piece& next, std::string_view text) {
    if (prev_.kind != Kind::Nothing) {
      const bool glued = prev_.kind == Kind::Punct && prev_.joint && !would_fuse(prev_, next);
      const bool closes_block =
          next.kind == Kind::Close && next.delimiter == Delimiter::Brace && !next.empty_group;
      if (!glued && style_ == PrintStyle::Lines && (line_ends_ || closes_block)) {
        out_.push_back('\n');
        out_.append(4 * std::min<size_t>(braces_, kMaxIndent), ' ');
      } else if (!glued && (would_fuse(prev_, next) || pleasant_space(next))) {
        out_.push_back(' ');
      }
    }
    line_ends_ = false;
    out_.append(text);
    path_separator_ = next.kind == Kind::Punct && next.ch == ':' && !next.joint &&
                      prev_.kind == Kind::Punct && prev_.ch == ':' && prev_.joint;
    prev_ = next;
  }

  // Whether a space reads better between the previous piece and `next`;
  // never needed for lexing.
  bool pleasant_space(const Piece& next) const {
    if (prev_.kind == Kind::Open || next.kind == Kind::Close) return false;
    if (next.kind == Kind::Punct) {
      if (next.ch == ',' || next.ch == ';' || next.ch == '.' || next.ch == '?') return false;
      // `a::b` and `x: T`, but `impl ::T`.
      if (next.ch == ':') return prev_.kind == Kind::Ident && is_keyword(prev_.text);
      // `panic!(…)`, but `a != b`.
      if (next.ch == '!' && !next.joint) return !(prev_.kind == Kind::Ident && !is_keyword(prev_.text));
    }
    if (prev_.kind == Kind::Punct) {
      if (path_separator_ || prev_.ch == '.') return false;
      if ((prev_.ch == '#' || prev_.ch == '!') && next.kind == Kind::Open) return false;
    }
    // Calls and indexing: `f(x)`, `a[0]`, `f(x)(y)`, but `if (a)`.
    if (next.kind == Kind::Open && next.delimiter != Delimiter::Brace) {
      if (prev_.kind == Kind::Ident) return is_keyword(prev_.text);
      if (prev_.kind == Kind::Close) return false;
    }
    return true;
  }

  static constexpr size_t kMaxIndent = 16;

  PrintStyle style_;
  std::string out_;
  Piece prev_;
  bool path_separator_ = false;  // prev_ is the second `:` of `::`
  bool line_ends_ = false;       // (Lines) a line ends after prev_
  size_t braces_ = 0;            // brace groups open
};

}  // namespace

std::string print(const TokenStream& stream, PrintStyle style) { return Printer(style).run(stream); }

}  // namespace velmora
