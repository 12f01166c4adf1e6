#include "text/printer.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace velmora::text {

namespace {

// Words after which `(`, `[`, `::` and a prefix operator keep their space:
// `if (a)`, `impl ::T`, `return -1`.
bool is_keyword(std::string_view word) {
  static constexpr std::string_view kKeywords[] = {
#define VM_KEYWORD(word, reserved, starts, spaced) VM_KEYWORD_IF_##spaced(word)
#include "token/keywords.def"
#undef VM_KEYWORD
  };
  return std::find(std::begin(kKeywords), std::end(kKeywords), word) != std::end(kKeywords);
}

char open_char(Delimiter d) {
  return d == Delimiter::Parenthesis ? '(' : d == Delimiter::Bracket ? '[' : '{';
}
char close_char(Delimiter d) {
  return d == Delimiter::Parenthesis ? ')' : d == Delimiter::Bracket ? ']' : '}';
}

enum class Kind : uint8_t { Nothing, Open, Close, Ident, Literal, Number, Punct };

// What comes right after a punctuation character in its stream, as far as
// a number before it cares: `1.x` and `1..` stay apart, `1.)` does not.
enum class Follower : uint8_t { Other, Ident, Dot };

// One printed piece: a token, or a delimiter of a group.
struct Piece {
  Kind kind = Kind::Nothing;
  std::string_view text;                         // ident and literal
  char ch = 0;                                   // punct
  bool joint = false;                            // punct
  Follower follower = Follower::Other;           // punct
  Delimiter delimiter = Delimiter::Parenthesis;  // open and close
  bool empty_group = false;                      // open and close
};

Piece word(Kind kind, std::string_view text) {
  Piece p;
  p.kind = kind;
  p.text = text;
  return p;
}

Piece punct(const Punct& t, Follower follower) {
  Piece p;
  p.kind = Kind::Punct;
  p.ch = t.ch;
  p.joint = t.spacing == Spacing::Joint;
  p.follower = follower;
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

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An integer literal without suffix, which a `.` right after it would
// continue into a float: `1`, `1_000`, `0x1f`.
bool continues_into_float(std::string_view text) {
  size_t i = 0;
  bool prefixed =
      text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b');
  if (prefixed) i = 2;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    const bool hex = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!(is_digit(c) || c == '_' || (prefixed && hex))) return false;
  }
  return true;
}

// True when `prev` and `next` written together would lex as something else.
bool would_fuse(const Piece& prev, const Piece& next) {
  if (prev.kind == Kind::Punct && prev.joint)  // only a comment can go wrong
    return prev.ch == '/' && next.kind == Kind::Punct && (next.ch == '/' || next.ch == '*');
  if (is_word(prev.kind) && is_word(next.kind)) return true;
  if (prev.kind == Kind::Punct && next.kind == Kind::Punct) return true;  // prev alone
  if (prev.kind == Kind::Number && next.kind == Kind::Punct && next.ch == '.') {
    if (prev.text.ends_with('.')) return true;  // `2.` `.` is not `2..`
    // `1.x` and `1..` lex as the integer and what follows; a `.` printed
    // apart from the next token (`1. .x`, `1. 2`) would make `1.` a float.
    const bool joint_dots = next.follower == Follower::Dot && next.joint;
    return continues_into_float(prev.text) && next.follower != Follower::Ident && !joint_dots;
  }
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
      size_t angles = 0;   // `<` not yet closed by `>`, roughly (for layout)
    };
    std::vector<Level> stack{{&stream, 0, nullptr}};
    while (!stack.empty()) {
      Level& level = stack.back();
      if (level.next == level.tokens->size()) {
        const Group* g = level.group;
        stack.pop_back();
        if (g && g->delimiter != Delimiter::None) {
          close(*g);
          const bool in_block = stack.empty() || !stack.back().group ||
                                stack.back().group->delimiter == Delimiter::Brace;
          block_ends_ = in_block && g->delimiter == Delimiter::Brace && !g->tokens().empty();
        }
        continue;
      }
      const TokenTree& tree = (*level.tokens)[level.next++];
      const TokenTree* following =
          level.next < level.tokens->size() ? &(*level.tokens)[level.next] : nullptr;
      if (const Group* g = tree.group()) {
        if (g->delimiter != Delimiter::None) open(*g);
        stack.push_back({&g->tokens(), 0, g});
      } else if (const Ident* i = tree.ident()) {
        put(word(Kind::Ident, i->text), i->text);
      } else if (const Literal* l = tree.literal()) {
        const bool number = !l->text.empty() && is_digit(l->text[0]);
        put(word(number ? Kind::Number : Kind::Literal, l->text), l->text);
      } else if (const Punct* p = tree.punct()) {
        const Follower follower = !following                 ? Follower::Other
                                  : following->ident()       ? Follower::Ident
                                  : following->is_punct('.') ? Follower::Dot
                                                             : Follower::Other;
        const Piece before = prev_;
        put(punct(*p, follower), std::string_view(&p->ch, 1));
        track_angles(level.angles, *p, before, following);
        // A line ends after `;` and `,` directly in a brace group or at
        // top level, but not between generic arguments.
        const bool in_block = !level.group || level.group->delimiter == Delimiter::Brace;
        line_ends_ = p->spacing == Spacing::Alone && in_block &&
                     (p->ch == ';' || (p->ch == ',' && level.angles == 0));
      }
    }
    return std::move(out_);
  }

 private:
  // Counts `<` against `>` (not those of `->`, `=>`, `<=`, `>=`) so that a
  // `,` between generic arguments does not end a line.
  static void track_angles(size_t& angles, const Punct& p, const Piece& before,
                           const TokenTree* following) {
    const bool before_eq = p.spacing == Spacing::Joint && following && following->is_punct('=');
    if (p.ch == '<' && !before_eq) ++angles;
    const bool arrow =
        before.kind == Kind::Punct && before.joint && (before.ch == '-' || before.ch == '=');
    if (p.ch == '>' && !arrow && !before_eq && angles > 0) --angles;
    if (p.ch == ';') angles = 0;
  }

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
      if (!glued && style_ == PrintStyle::Lines && starts_line(next)) {
        out_.push_back('\n');
        out_.append(4 * std::min<size_t>(braces_, kMaxIndent), ' ');
      } else if (!glued && (would_fuse(prev_, next) || pleasant_space(next))) {
        out_.push_back(' ');
      }
    }
    line_ends_ = false;
    block_ends_ = false;
    out_.append(text);
    path_separator_ = next.kind == Kind::Punct && next.ch == ':' && !next.joint &&
                      prev_.kind == Kind::Punct && prev_.ch == ':' && prev_.joint;
    prefix_operator_ =
        next.kind == Kind::Punct && !next.joint &&
        (next.ch == '&' || next.ch == '*' || next.ch == '-' || next.ch == '!') &&
        (prev_.kind == Kind::Nothing || prev_.kind == Kind::Open || prev_.kind == Kind::Punct ||
         (prev_.kind == Kind::Ident && is_keyword(prev_.text)));
    prev_ = next;
  }

  // (Lines) Whether `next` goes on a new line: after `{`, `;` or `,` (see
  // run), before `}`, and before a statement that follows a block.
  bool starts_line(const Piece& next) const {
    if (next.kind == Kind::Close) return next.delimiter == Delimiter::Brace && !next.empty_group;
    if (line_ends_) return true;
    if (!block_ends_) return false;
    if (next.kind == Kind::Ident) return next.text != "else" && next.text != "as";
    return next.kind == Kind::Literal || next.kind == Kind::Number ||
           (next.kind == Kind::Punct && next.ch == '#');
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
      if (next.ch == '!' && !next.joint)
        return !(prev_.kind == Kind::Ident && !is_keyword(prev_.text));
    }
    if (prev_.kind == Kind::Punct) {
      if (path_separator_ || prefix_operator_ || prev_.ch == '.') return false;
      // `#[…]`, `panic!(…)`, `compile_error!{…}`.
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
  bool path_separator_ = false;   // prev_ is the second `:` of `::`
  bool prefix_operator_ = false;  // prev_ is a unary `&`, `*`, `-` or `!`
  bool line_ends_ = false;        // (Lines) a line ends after prev_
  bool block_ends_ = false;       // (Lines) prev_ closes a block in a block
  size_t braces_ = 0;             // brace groups open
};

}  // namespace

std::string print(const TokenStream& stream, PrintStyle style) {
  return Printer(style).run(stream);
}

}  // namespace velmora::text
