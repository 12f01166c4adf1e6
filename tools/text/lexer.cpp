/*
 * Turns Rust source text into a tree of tokens, or into a single error whose message ends in
 * "line:column". `lex` builds a one-shot `Lexer`; its `run` rejects malformed UTF-8 first, then
 * alternates between skipping space and comments and reading one token. The token readers advance
 * a shared cursor through `bump`, which also keeps line and column, and append to the innermost
 * open group or, outside any group, to the top list. Trees are numbered from 1 as they begin, and
 * `locations_` holds their places under the same numbers. The lexer resolves literal contents only
 * to check them and keeps the literal as written; `string_literal_value` repeats that step to get
 * the value.
 */
#include "text/lexer.h"

#include <algorithm>
#include <iterator>

#include "text/literal_text.h"
#include "token/limits.h"
#include "token/token.h"

namespace velmora::text {

namespace {

// Success or the first error, for the lexer's steps.
struct Unit {};
using Status = Result<Unit>;
// The value of a step that only succeeds or fails. `LEX_CHECK` looks at `ok()` alone, so the
// `Unit` inside is never read.
Status success() { return Unit{}; }

// Returns the error of a step that failed.
#define LEX_CHECK(expr)                              \
  do {                                               \
    Status lex_check_ = (expr);                      \
    if (!lex_check_.ok()) return lex_check_.error(); \
  } while (0)

// ---------------------------------------------------------------------------
// Characters

constexpr char32_t kEnd = 0xFFFFFFFF;  // past the end of the text

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char32_t c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// `c` must already have passed `is_hex_digit`. Setting bit 0x20 folds upper case into lower: 'F'
// (0x46) becomes 'f' (0x66), and 'f' - 'a' + 10 is 15.
uint32_t hex_value(char32_t c) {
  if (is_ascii_digit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// rustc's whitespace: Pattern_White_Space.
bool is_whitespace(char32_t c) {
  // CR counts as plain whitespace, so a CRLF between tokens needs no care. Inside doc comments and
  // literals a CR is judged separately, by the code that reads them.
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0x200E:
    case 0x200F:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
  }
}

// The characters that are single-character tokens of their own.
bool is_operator_char(char32_t c) { return c != '\'' && is_punct_char(c); }

// Identifier characters beyond ASCII, approximated: every code point is an
// identifier character (XID_Start) except the blocks of punctuation,
// symbols, emoji and private use below, and the combining marks and
// connectors that may only continue an identifier.
enum class XidClass : uint8_t { None, ContinueOnly };
// An inclusive range of code points that cannot start an identifier; `cls` says whether they may
// still continue one.
struct XidRange {
  char32_t first, last;
  XidClass cls;
};
// Must stay sorted by `first` and free of overlaps, since `non_start_class` finds its one
// candidate by binary search. A code point in no range may start an identifier, so a gap is
// meaningful: 0x00AA lies between the first two ranges and is therefore a start character.
constexpr XidRange kNonStartRanges[] = {
    {0x0080, 0x00A9, XidClass::None},         {0x00AB, 0x00B4, XidClass::None},
    {0x00B6, 0x00B6, XidClass::None},         {0x00B7, 0x00B7, XidClass::ContinueOnly},
    {0x00B8, 0x00B9, XidClass::None},         {0x00BB, 0x00BF, XidClass::None},
    {0x00D7, 0x00D7, XidClass::None},         {0x00F7, 0x00F7, XidClass::None},
    {0x0300, 0x036F, XidClass::ContinueOnly}, {0x0483, 0x0489, XidClass::ContinueOnly},
    {0x0591, 0x05BD, XidClass::ContinueOnly}, {0x0660, 0x0669, XidClass::ContinueOnly},
    {0x06F0, 0x06F9, XidClass::ContinueOnly}, {0x0966, 0x096F, XidClass::ContinueOnly},
    {0x1AB0, 0x1AFF, XidClass::ContinueOnly}, {0x1DC0, 0x1DFF, XidClass::ContinueOnly},
    {0x2000, 0x200B, XidClass::None},         {0x200C, 0x200D, XidClass::ContinueOnly},
    {0x200E, 0x203E, XidClass::None},         {0x203F, 0x2040, XidClass::ContinueOnly},
    {0x2041, 0x2053, XidClass::None},         {0x2054, 0x2054, XidClass::ContinueOnly},
    {0x2055, 0x206F, XidClass::None},         {0x20A0, 0x20CF, XidClass::None},
    {0x20D0, 0x20FF, XidClass::ContinueOnly}, {0x2190, 0x2BFF, XidClass::None},
    {0x2E00, 0x2E7F, XidClass::None},         {0x3000, 0x3004, XidClass::None},
    {0x3008, 0x3020, XidClass::None},         {0x302A, 0x302F, XidClass::ContinueOnly},
    {0x3030, 0x3030, XidClass::None},         {0x303D, 0x303F, XidClass::None},
    {0x3099, 0x309A, XidClass::ContinueOnly}, {0xD800, 0xF8FF, XidClass::None},
    {0xFE00, 0xFE0F, XidClass::ContinueOnly}, {0xFE10, 0xFE1F, XidClass::None},
    {0xFE20, 0xFE2F, XidClass::ContinueOnly}, {0xFE30, 0xFE32, XidClass::None},
    {0xFE33, 0xFE34, XidClass::ContinueOnly}, {0xFE35, 0xFE4C, XidClass::None},
    {0xFE4D, 0xFE4F, XidClass::ContinueOnly}, {0xFE50, 0xFE6F, XidClass::None},
    {0xFEFF, 0xFEFF, XidClass::None},         {0xFF00, 0xFF0F, XidClass::None},
    {0xFF10, 0xFF19, XidClass::ContinueOnly}, {0xFF1A, 0xFF20, XidClass::None},
    {0xFF3B, 0xFF3E, XidClass::None},         {0xFF3F, 0xFF3F, XidClass::ContinueOnly},
    {0xFF40, 0xFF40, XidClass::None},         {0xFF5B, 0xFF65, XidClass::None},
    {0xFFE0, 0xFFFF, XidClass::None},         {0x1F000, 0x1FAFF, XidClass::None},
    {0xE0000, 0xE00FF, XidClass::None},       {0xE0100, 0xE01EF, XidClass::ContinueOnly},
    {0xF0000, 0x10FFFF, XidClass::None},
};

// Nothing for an XID_Start code point beyond ASCII.
std::optional<XidClass> non_start_class(char32_t c) {
  // `upper_bound` gives the first range that begins after `c`, so the range before it is the only
  // one that can contain `c`. For 0x00B7 it stops at {0x00B8, 0x00B9} and the step back lands on
  // {0x00B7, 0x00B7}, ContinueOnly. For 0x00AA the step back lands on {0x0080, 0x00A9}, whose
  // `last` is too small, so the result is empty.
  auto it = std::upper_bound(std::begin(kNonStartRanges), std::end(kNonStartRanges), c,
                             [](char32_t v, const XidRange& r) { return v < r.first; });
  if (it == std::begin(kNonStartRanges)) return std::nullopt;
  --it;
  if (c > it->last) return std::nullopt;
  return it->cls;
}

bool is_id_start(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  // `kEnd` has to be excluded by hand: it lies beyond the last range, so `non_start_class` would
  // return nothing for it and the end of the text would pass for a letter.
  return c != kEnd && !non_start_class(c);
}

bool is_id_continue(char32_t c) {
  if (c < 0x80) return is_id_start(c) || is_ascii_digit(c);
  // Without this test `eat_while(is_id_continue)` would not stop at the end of the text, where
  // `peek` keeps returning `kEnd` and `bump` no longer moves.
  if (c == kEnd) return false;
  std::optional<XidClass> cls = non_start_class(c);
  return !cls || *cls == XidClass::ContinueOnly;
}

// How a character appears inside a message: itself when printable ASCII,
// otherwise as an escape, "\u{20ac}".
std::string shown(char32_t c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: break;
  }
  if (c >= 0x20 && c < 0x7f) return std::string(1, static_cast<char>(c));
  std::string digits;
  for (char32_t v = c; v != 0 || digits.empty(); v >>= 4)
    digits.insert(digits.begin(), kHex[v & 15]);
  return "\\u{" + digits + "}";
}

// ---------------------------------------------------------------------------
// UTF-8

// Length of the sequence that starts with `lead` (valid text assumed).
size_t sequence_length(unsigned char lead) {
  // Meaningful only for the first byte of a character. A continuation byte such as 0x82 would be
  // reported as length 2, so callers must stand on a character boundary.
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// Reads without bounds or validity checks, so the sequence at `pos` must be complete. `run`
// establishes that for the whole text before any token is read. Example: E2 82 AC gives (0x2 <<
// 12) | (0x02 << 6) | 0x2C = 0x20AC.
char32_t decode_at(std::string_view text, size_t pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  switch (sequence_length(byte(0))) {
    case 1: return byte(0);
    case 2: return ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
    case 3: return ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
    default:
      return ((byte(0) & 0x07u) << 18) | ((byte(1) & 0x3Fu) << 12) | ((byte(2) & 0x3Fu) << 6) |
             (byte(3) & 0x3Fu);
  }
}

// The offset of the first byte that is not part of well-formed UTF-8, or
// npos.
size_t invalid_utf8_offset(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = b(0);
    size_t len;
    char32_t min;
    // The lead byte fixes the length and the smallest code point that needs that length. 0xC0 and
    // 0xC1 could only start overlong forms and 0xF5 upward would exceed 0x10FFFF, so they fall
    // through to the error along with stray continuation bytes.
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      len = 2, min = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      len = 3, min = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      len = 4, min = 0x10000;
    } else {
      return i;
    }
    // Length and continuation bytes are checked before `decode_at`, which would otherwise read
    // past the end of a truncated sequence.
    if (i + len > text.size()) return i;
    for (size_t k = 1; k < len; ++k)
      if ((b(k) & 0xC0) != 0x80) return i;
    const char32_t c = decode_at(text, i);
    // Rejects what has the right shape but no valid meaning: E0 80 80 decodes to 0, below the
    // minimum 0x800; ED A0 80 decodes to the surrogate 0xD800; F4 90 80 80 decodes to 0x110000.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return i;
    i += len;
  }
  return std::string_view::npos;
}

// The inverse of `decode_at`. It does not check `c`; callers pass characters decoded from checked
// text or escape values already held to the Unicode range.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// ---------------------------------------------------------------------------
// Literal contents

enum class Quoted : uint8_t { Char, Byte, Str, ByteStr, CStr };

// Kinds whose value is a sequence of bytes. `Byte` belongs to this group and to `is_char_kind` as
// well, so it gets the rules of both: ASCII contents and exactly one element.
bool is_byte_kind(Quoted k) { return k == Quoted::Byte || k == Quoted::ByteStr; }
bool is_char_kind(Quoted k) { return k == Quoted::Char || k == Quoted::Byte; }

// A fault in a literal's contents, at a byte offset into them (npos: the
// literal as a whole).
struct ContentError {
  // The offset counts bytes from just after the opening quote, not from the start of the source;
  // `Lexer::content_place` turns it into a line and column.
  std::string message;
  size_t offset;
};

// Reads one escape after the backslash at `body[*i]`, leaving `*i` after
// it; appends its value (bytes for the byte kinds) to `value`.
std::optional<ContentError> cook_escape(std::string_view body, size_t* i, Quoted kind,
                                        std::string& value) {
  const size_t at = *i;
  // Errors are placed at the backslash, whichever character of the escape is at fault.
  const auto err = [at](std::string m) { return ContentError{std::move(m), at}; };
  size_t p = at + 1;
  if (p >= body.size()) return err("unterminated character literal");
  const char32_t e = decode_at(body, p);
  p += sequence_length(static_cast<unsigned char>(body[p]));
  char32_t produced;
  switch (e) {
    case 'n': produced = '\n'; break;
    case 'r': produced = '\r'; break;
    case 't': produced = '\t'; break;
    case '\\': produced = '\\'; break;
    case '0': produced = 0; break;
    case '\'': produced = '\''; break;
    case '"': produced = '"'; break;
    case 'x': {
      // Both digits must lie inside the contents. The digit loop then cannot hit the middle of a
      // character: the second byte is looked at only once the first has proved to be an ASCII
      // digit.
      if (p + 2 > body.size()) return err("numeric character escape is too short");
      for (size_t k = p; k < p + 2; ++k)
        if (!is_hex_digit(static_cast<unsigned char>(body[k])))
          return err("invalid character in numeric character escape: `" +
                     shown(decode_at(body, k)) + "`");
      produced = hex_value(static_cast<unsigned char>(body[p])) * 16 +
                 hex_value(static_cast<unsigned char>(body[p + 1]));
      p += 2;
      // In text literals `\x` is limited to ASCII; byte and C strings take the full range up to
      // `\xff`.
      if (produced > 0x7F && !is_byte_kind(kind) && kind != Quoted::CStr)
        return err("out of range hex escape");
      if (kind == Quoted::CStr && produced == 0)
        return err("null characters in C string literals are not supported");
      // The value is appended as one raw byte and the function returns early. The common path
      // below would encode it as UTF-8 and turn `\xff` into the two bytes C3 BF.
      if (is_byte_kind(kind) || kind == Quoted::CStr) {
        value.push_back(static_cast<char>(produced));
        *i = p;
        return std::nullopt;
      }
      break;
    }
    case 'u': {
      if (is_byte_kind(kind)) return err("unicode escape in byte string");
      if (p >= body.size() || body[p] != '{') return err("incorrect unicode escape sequence");
      ++p;
      uint32_t v = 0;
      size_t digits = 0;
      bool closed = false;
      while (p < body.size()) {
        const char32_t d = decode_at(body, p);
        if (d == '}') {
          closed = true;
          ++p;
          break;
        }
        if (d == '_' && digits == 0) return err("invalid start of unicode escape: `_`");
        if (d != '_' && !is_hex_digit(d)) {
          // A quote here means the closing brace was forgotten. Leaving the loop with `closed`
          // still false reports an unterminated escape instead of an invalid character.
          if (d == '"' || d == '\'') break;
          return err("invalid character in unicode escape: `" + shown(d) + "`");
        }
        if (d != '_') {
          // The limit of six digits keeps `v` below 0x1000000, so the multiplication cannot
          // overflow before the range check after the loop.
          if (++digits > 6) return err("overlong unicode escape");
          v = v * 16 + hex_value(d);
        }
        p += sequence_length(static_cast<unsigned char>(body[p]));
      }
      if (!closed) return err("unterminated unicode escape");
      if (digits == 0) return err("empty unicode escape");
      if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return err("invalid unicode character escape");
      produced = v;
      break;
    }
    case '\r':
    case '\n': {
      // A line continuation: the line break and the whitespace after it
      // are not part of the value.
      if (is_char_kind(kind)) return err("unknown character escape: `" + shown(e) + "`");
      // `p` is already past the CR, so this asks for the LF of a CRLF pair. The loop below then
      // skips that LF with the indentation after it.
      if (e == '\r' && (p >= body.size() || body[p] != '\n'))
        return err("unknown character escape: `\\r`");
      while (p < body.size() &&
             (body[p] == ' ' || body[p] == '\t' || body[p] == '\n' || body[p] == '\r'))
        ++p;
      *i = p;
      return std::nullopt;
    }
    default: return err("unknown character escape: `" + shown(e) + "`");
  }
  if (kind == Quoted::CStr && produced == 0)
    return err("null characters in C string literals are not supported");
  append_utf8(value, produced);
  *i = p;
  return std::nullopt;
}

// Resolves a quoted literal's contents (the text between its quotes) into
// `value` and checks them by the rules of its kind.
std::optional<ContentError> cook(std::string_view body, Quoted kind, std::string& value) {
  size_t count = 0;  // characters (bytes) of the value, for the char kinds
  size_t i = 0;
  while (i < body.size()) {
    const size_t at = i;
    const char32_t c = decode_at(body, i);
    ++count;
    if (c == '\\') {
      // `cook_escape` moves `i` past the escape itself. On success it has consumed at least one
      // character after the backslash, which is why `body[at + 1]` may be read next.
      if (auto e = cook_escape(body, &i, kind, value)) return e;
      if (body[at + 1] == '\n' || body[at + 1] == '\r') --count;
      continue;
    }
    i += sequence_length(static_cast<unsigned char>(body[i]));
    // Drops the CR and lets the next round append the LF. Char kinds are left out on purpose, so
    // that a line break in them reaches the "must be escaped" error.
    if (c == '\r' && i < body.size() && body[i] == '\n' && !is_char_kind(kind)) {
      --count;  // a CRLF line break reads as LF
      continue;
    }
    if (is_char_kind(kind) && (c == '\n' || c == '\r' || c == '\t')) {
      return ContentError{std::string(kind == Quoted::Byte ? "byte" : "character") +
                              " constant must be escaped: `" + shown(c) + "`",
                          at};
    }
    if (c == '\r') return ContentError{"bare CR not allowed in string, use `\\r` instead", at};
    if (is_byte_kind(kind) && c > 0x7F) {
      return ContentError{kind == Quoted::Byte ? "non-ASCII character in byte literal"
                                               : "non-ASCII character in byte string literal",
                          at};
    }
    if (kind == Quoted::CStr && c == 0)
      return ContentError{"null characters in C string literals are not supported", at};
    // For the byte kinds `c` is at most 0x7F by now, so the cast to one byte loses nothing.
    if (is_byte_kind(kind))
      value.push_back(static_cast<char>(c));
    else
      append_utf8(value, c);
  }
  // Wrong counts concern the literal as a whole, hence npos: the error is placed at the start of
  // the literal and not inside it.
  if (is_char_kind(kind) && count == 0)
    return ContentError{"empty character literal", std::string_view::npos};
  if (is_char_kind(kind) && count > 1)
    return ContentError{"character literal may only contain one codepoint", std::string_view::npos};
  return std::nullopt;
}

// The same for a raw string's contents, which have no escapes.
std::optional<ContentError> cook_raw(std::string_view body, Quoted kind, std::string& value) {
  for (size_t i = 0; i < body.size();) {
    const char32_t c = decode_at(body, i);
    const size_t at = i;
    i += sequence_length(static_cast<unsigned char>(body[i]));
    if (c == '\r') {
      if (i < body.size() && body[i] == '\n') continue;  // CRLF reads as LF
      return ContentError{"bare CR not allowed in raw string", at};
    }
    if (kind == Quoted::ByteStr && c > 0x7F)
      return ContentError{"non-ASCII character in raw byte string literal", at};
    if (kind == Quoted::CStr && c == 0)
      return ContentError{"null characters in C string literals are not supported", at};
    // Suits `ByteStr` too: its contents were just limited to ASCII, for which UTF-8 is the same
    // single byte.
    append_utf8(value, c);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Operators for the template spacing rule, longest first.

constexpr std::string_view kOperators[] = {
#define VM_OPERATOR(text) text,
#include "token/operators.def"
#undef VM_OPERATOR
};

// ---------------------------------------------------------------------------
// The lexer

std::string located(std::string_view message, SourceLocation at) {
  return std::string(message) + " @ " + std::to_string(at.line) + ":" + std::to_string(at.column);
}

// `open` must be one of the three opening delimiters; whatever is not `(` or `[` counts as a
// brace. `closer_of` makes the same assumption.
Delimiter delimiter_of(char32_t open) {
  switch (open) {
    case '(': return Delimiter::Parenthesis;
    case '[': return Delimiter::Bracket;
    default: return Delimiter::Brace;
  }
}

char32_t closer_of(char32_t open) { return open == '(' ? ')' : open == '[' ? ']' : '}'; }

// The cursor (`pos_`, `line_`, `column_`) stands on a character boundary between steps. Readers
// record `here()` and `pos_` before moving, then add the token once it is complete. `text_` is
// only a view, so the source must stay alive until `run` returns; the tokens hold their own
// copies.
class Lexer {
 public:
  Lexer(std::string_view text, LexMode mode) : text_(text), mode_(mode) {}

  // Can be called only once per object, since the result takes `top_` and `locations_` by move. On
  // any error the trees read so far are dropped with the lexer.
  Result<LexedSource> run() {
    if (size_t bad = invalid_utf8_offset(text_); bad != std::string_view::npos) {
      while (pos_ < bad) bump();
      return error("stream did not contain valid UTF-8", here());
    }
    while (true) {
      LEX_CHECK(skip_space_and_comments());
      if (at_end()) break;
      LEX_CHECK(token());
    }
    if (!stack_.empty()) {
      // With several groups open, the innermost one is reported.
      const Frame& open = stack_.back();
      return error("unclosed delimiter: `" + shown(open.opener) + "`", open.start,
                   Span{open.index, SpanPart::Open});
    }
    return LexedSource{std::move(top_), std::move(locations_)};
  }

 private:
  // A group whose closing delimiter has not been read. `tokens` gathers its contents, `opener`
  // decides which closer fits, and `index` is the tree number taken at the opening, under which
  // `close_group` completes the location.
  struct Frame {
    char32_t opener;
    uint32_t index;
    SourceLocation start;
    TokenStream tokens;
  };

  // --- reading

  bool at_end() const { return pos_ >= text_.size(); }

  // `ahead` counts characters, not bytes, and looking past the end gives `kEnd`, so callers can
  // test several characters ahead without checking the length.
  char32_t peek(size_t ahead = 0) const {
    size_t p = pos_;
    for (; ahead > 0 && p < text_.size(); --ahead)
      p += sequence_length(static_cast<unsigned char>(text_[p]));
    return p < text_.size() ? decode_at(text_, p) : kEnd;
  }

  void bump() {
    // Doing nothing at the end makes overshooting harmless, for example when a string scan skips
    // two characters after a backslash that is the last one in the text.
    if (at_end()) return;
    const char32_t c = decode_at(text_, pos_);
    pos_ += sequence_length(static_cast<unsigned char>(text_[pos_]));
    // Only LF starts a new line, and a column is one code point: after `é`, two bytes long, the
    // column has grown by 1. `advance` must count by the same rule, or computed places would
    // disagree with those from `here()`.
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
  }

  void bump(size_t n) {
    while (n-- > 0) bump();
  }

  void eat_while(bool (*pred)(char32_t)) {
    while (pred(peek())) bump();
  }

  SourceLocation here() const { return {line_, column_}; }

  // The place `offset` bytes into the text that starts at `from`.
  static SourceLocation advance(SourceLocation from, std::string_view text, size_t offset) {
    // Works on a copy of the place and leaves the cursor alone, which by then is usually beyond
    // the fault. `text` must begin at a character boundary, at the place `from`.
    for (size_t i = 0; i < offset && i < text.size();) {
      if (text[i] == '\n') {
        ++from.line;
        from.column = 1;
      } else {
        ++from.column;
      }
      i += sequence_length(static_cast<unsigned char>(text[i]));
    }
    return from;
  }

  // The place of a fault in the contents of the literal at `begin`, whose
  // contents start at `body_begin`.
  SourceLocation content_place(const ContentError& e, SourceLocation start, size_t begin,
                               size_t body_begin) const {
    if (e.offset == std::string_view::npos) return start;
    // `start` belongs to byte `begin`, so the prefix and opening quote are added to the offset.
    // For `b"aé"` at column 5, the contents begin 2 bytes in and `é` is at offset 1, so the place
    // is 3 characters on, column 8.
    return advance(start, text_.substr(begin), body_begin - begin + e.offset);
  }

  LexError error(std::string_view message, SourceLocation at, Span span = Span::call_site()) const {
    return LexError{located(message, at), span};
  }

  // --- trees

  bool templated() const { return mode_ == LexMode::Template; }

  // The next tree index, with its location from `start` to `end`.
  uint32_t new_tree(SourceLocation start, SourceLocation end) {
    // The index is the size after the push, so numbering starts at 1 and tree k is `locations_[k -
    // 1]`. Since a group is numbered when it opens, before its contents, the numbers are in
    // pre-order; creating trees in another order would break that.
    locations_.push_back({start, end, end, start});
    return static_cast<uint32_t>(locations_.size());
  }

  // Template tokens carry the call site and origin 0, not an index. They are still numbered, so
  // `locations_` is filled and errors can name a delimiter in either mode.
  Span span_of(uint32_t index) const { return templated() ? Span::call_site() : Span{index}; }
  uint32_t origin_of(uint32_t index) const { return templated() ? 0 : index; }

  // The reference is good only until a group is opened or closed, as that changes `stack_`. Use it
  // at once and do not store it.
  TokenStream& current() { return stack_.empty() ? top_ : stack_.back().tokens; }

  void add_ident(std::string text, SourceLocation start) {
    const uint32_t k = new_tree(start, here());
    current().push_back(Ident{std::move(text), span_of(k), origin_of(k)});
  }

  // Takes its end explicitly instead of using `here()`, because the tokens made from a doc comment
  // all span the comment.
  void add_punct(char32_t c, Spacing spacing, SourceLocation start, SourceLocation end) {
    const uint32_t k = new_tree(start, end);
    current().push_back(Punct{static_cast<char>(c), spacing, span_of(k), origin_of(k)});
  }

  // Copies the source from `begin` to the cursor, with prefix, quotes, escapes and suffix as
  // written. It must therefore run after `eat_suffix`.
  void add_literal(size_t begin, SourceLocation start) {
    const uint32_t k = new_tree(start, here());
    current().push_back(
        Literal{std::string(text_.substr(begin, pos_ - begin)), span_of(k), origin_of(k)});
  }

  // Opens a group whose opening delimiter spans `start`..`open_end`.
  Status open_group(char32_t opener, SourceLocation start, SourceLocation open_end) {
    const uint32_t k = new_tree(start, open_end);
    // The tree is numbered before this test so that the error can point at the offending
    // delimiter. At most `kMaxGroupDepth` groups are open at any time.
    if (stack_.size() >= kMaxGroupDepth)
      return error("delimiters are nested too deeply", start, Span{k, SpanPart::Open});
    stack_.push_back(Frame{opener, k, start, {}});
    return success();
  }

  // Closes the innermost group with a closing delimiter at
  // `close_start`..`end`.
  void close_group(SourceLocation close_start, SourceLocation end) {
    // Needs an open group. The frame is taken off the stack before `current()` is called, so the
    // finished group lands in its parent and not in itself.
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    TreeLocation& loc = locations_[frame.index - 1];
    loc.close_start = close_start;
    loc.end = end;
    Group group(delimiter_of(frame.opener), std::move(frame.tokens), span_of(frame.index));
    group.origin = origin_of(frame.index);
    current().push_back(std::move(group));
  }

  // --- whitespace and comments

  Status skip_space_and_comments() {
    while (!at_end()) {
      const char32_t c = peek();
      // Ordinary comments vanish here like spaces, while doc comments add tokens; a single call
      // can therefore append several attributes before `token` runs.
      if (is_whitespace(c)) {
        bump();
      } else if (c == '/' && peek(1) == '/') {
        LEX_CHECK(line_comment());
      } else if (c == '/' && peek(1) == '*') {
        LEX_CHECK(block_comment());
      } else {
        break;
      }
    }
    return success();
  }

  // `//` to the end of the line; `///` (not `////`) and `//!` are doc
  // comments.
  Status line_comment() {
    const SourceLocation start = here();
    // At the end of the text `peek(3)` is `kEnd`, so a bare `///` still counts as a doc comment,
    // with empty text.
    const bool outer = peek(2) == '/' && peek(3) != '/';
    const bool inner = peek(2) == '!';
    bump(2);
    if (outer || inner) bump();
    const size_t begin = pos_;
    while (!at_end() && peek() != '\n') bump();
    std::string_view text = text_.substr(begin, pos_ - begin);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);  // CRLF line end
    if (!outer && !inner) return success();
    // Only doc text is checked; a plain comment may contain a lone CR. The text starts 3
    // characters after the comment does (`///` or `//!`), so for `///a` followed by CR the offset
    // is 1 + 3 = 4 characters from the start.
    if (size_t cr = text.find('\r'); cr != std::string_view::npos)
      return error("bare CR not allowed in doc-comment",
                   advance(start, text_.substr(begin - 3), cr + 3));
    return doc_attribute(inner, text, start);
  }

  // `/* … */`, nested; `/**` (not `/***` or `/**/`) and `/*!` are doc
  // comments.
  Status block_comment() {
    const SourceLocation start = here();
    const bool outer = peek(2) == '*' && peek(3) != '*' && peek(3) != '/';
    const bool inner = peek(2) == '!';
    bump(2);
    if (outer || inner) bump();
    const size_t begin = pos_;
    size_t depth = 1;
    size_t end = 0;
    while (depth > 0) {
      if (at_end()) return error("unterminated block comment", start);
      if (peek() == '/' && peek(1) == '*') {
        ++depth;
        bump(2);
      } else if (peek() == '*' && peek(1) == '/') {
        --depth;
        end = pos_;
        bump(2);
      } else {
        bump();
      }
    }
    if (!outer && !inner) return success();
    std::string_view text = text_.substr(begin, end - begin);
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
        return error("bare CR not allowed in block doc-comment",
                     advance(start, text_.substr(begin - 3), i + 3));
    }
    return doc_attribute(inner, text, start);
  }

  // A doc comment as the compiler hands it over: `#[doc = "text"]`, or
  // `#![doc = "text"]` for an inner one; every token spans the comment.
  Status doc_attribute(bool inner, std::string_view text, SourceLocation start) {
    const SourceLocation end = here();
    add_punct('#', Spacing::Alone, start, end);
    if (inner) add_punct('!', Spacing::Alone, start, end);
    // Trees are created in the order `#`, `!`, group, `doc`, `=`, literal, which keeps the
    // numbering in pre-order. Opening the group can fail on depth, like a bracket written in the
    // source.
    LEX_CHECK(open_group('[', start, end));
    {
      const uint32_t k = new_tree(start, end);
      current().push_back(Ident{"doc", span_of(k), origin_of(k)});
    }
    add_punct('=', Spacing::Alone, start, end);
    {
      std::string value;
      for (size_t i = 0; i < text.size(); ++i)  // CRLF reads as LF
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
          value.push_back(text[i]);
      const uint32_t k = new_tree(start, end);
      current().push_back(Literal{string_literal(value), span_of(k), origin_of(k)});
    }
    close_group(start, end);
    return success();
  }

  // --- tokens

  Status token() {
    const char32_t c = peek();
    const char32_t c1 = peek(1);
    // The prefixed forms must be tried before `is_id_start`, because `r`, `b` and `c` are letters
    // themselves. This test in turn precedes the raw string one, as both begin with `r#`: `r#fn`
    // is an identifier, while `r#"` goes on to `raw_string`.
    if (c == 'r' && c1 == '#' && is_id_start(peek(2))) return raw_ident();
    if (c == 'r' && (c1 == '#' || c1 == '"')) return raw_string(1, Quoted::Str);
    if (c == 'b' && c1 == '\'') return quoted(1, Quoted::Byte);
    if (c == 'b' && c1 == '"') return quoted(1, Quoted::ByteStr);
    if (c == 'b' && c1 == 'r' && (peek(2) == '"' || peek(2) == '#'))
      return raw_string(2, Quoted::ByteStr);
    if (c == 'c' && c1 == '"') return quoted(1, Quoted::CStr);
    if (c == 'c' && c1 == 'r' && (peek(2) == '"' || peek(2) == '#'))
      return raw_string(2, Quoted::CStr);
    if (is_id_start(c)) return ident();
    if (is_ascii_digit(c)) return number();
    if (c == '\'') return lifetime_or_char();
    if (c == '"') return quoted(0, Quoted::Str);
    if (c == '(' || c == '[' || c == '{') {
      const SourceLocation start = here();
      bump();
      return open_group(c, start, here());
    }
    if (c == ')' || c == ']' || c == '}') return closing_delimiter(c);
    // The quote character is not an operator here; it was already sent to `lifetime_or_char`.
    if (is_operator_char(c)) {
      punct();
      return success();
    }
    return error("unknown start of token: " + shown(c), here());
  }

  Status closing_delimiter(char32_t c) {
    const SourceLocation start = here();
    if (stack_.empty()) return error("unexpected closing delimiter: `" + shown(c) + "`", start);
    // The error is placed at the wrong closer, while its span points at the opening delimiter it
    // fails to match.
    if (closer_of(stack_.back().opener) != c) {
      return error("mismatched closing delimiter: `" + shown(c) + "`", start,
                   Span{stack_.back().index, SpanPart::Open});
    }
    bump();
    close_group(start, here());
    return success();
  }

  void punct() {
    if (templated()) {
      // The longest operator written here; its characters but the last are
      // joint.
      size_t length = 1;
      // The first match wins, so the list must run from longest to shortest; otherwise a short
      // operator would hide a longer one that begins with it. If nothing matches, the character
      // stands alone.
      for (std::string_view op : kOperators) {
        bool match = true;
        for (size_t i = 0; i < op.size() && match; ++i)
          match = peek(i) == static_cast<unsigned char>(op[i]);
        if (match) {
          length = op.size();
          break;
        }
      }
      for (size_t i = 0; i < length; ++i) {
        const SourceLocation start = here();
        const char32_t c = peek();
        bump();
        // An operator of three characters gives Joint, Joint, Alone. Its last character is Alone
        // even if more punctuation follows directly, unlike in input mode.
        add_punct(c, i + 1 < length ? Spacing::Joint : Spacing::Alone, start, here());
      }
      return;
    }
    const SourceLocation start = here();
    const char32_t c = peek();
    bump();
    const char32_t next = peek();
    // A comment separates tokens although it begins with a punctuation character: in `a +// b` the
    // `+` is Alone.
    const bool comment_follows = next == '/' && (peek(1) == '/' || peek(1) == '*');
    const bool joint = is_punct_char(next) && !comment_follows;
    add_punct(c, joint ? Spacing::Joint : Spacing::Alone, start, here());
  }

  // An identifier; an identifier right before a quote or `#` is a prefix
  // that Rust 2021 reserves.
  Status ident() {
    const SourceLocation start = here();
    const size_t begin = pos_;
    bump();
    eat_while(is_id_continue);
    std::string text(text_.substr(begin, pos_ - begin));
    // The literal prefixes known to the lexer were handled in `token`, so what arrives here is an
    // unknown one: `x"a"` fails with "prefix `x` is unknown", whereas `x "a"` gives two tokens.
    const char32_t next = peek();
    if (next == '"' || next == '\'' || next == '#')
      return error("prefix `" + text + "` is unknown", start);
    add_ident(std::move(text), start);
    return success();
  }

  // `r#name`: kept with its `r#`.
  Status raw_ident() {
    const SourceLocation start = here();
    const size_t begin = pos_;
    bump(2);
    eat_while(is_id_continue);
    std::string text(text_.substr(begin, pos_ - begin));
    const std::string_view name = std::string_view(text).substr(2);
    // These names are refused even in raw form. The name is never empty, since `token` saw a start
    // character after the `#`.
    if (name == "_" || name == "self" || name == "super" || name == "crate" || name == "Self")
      return error("`" + std::string(name) + "` cannot be a raw identifier", start);
    add_ident(std::move(text), start);
    return success();
  }

  // After the opening `'`: a lifetime (`'a`, `'r#a`) is a joint `'` and an
  // identifier; anything else is a character literal.
  Status lifetime_or_char() {
    const SourceLocation start = here();
    const char32_t c1 = peek(1);
    const bool raw = c1 == 'r' && peek(2) == '#' && is_id_start(peek(3));
    if (!raw) {
      // A quote two characters on means a one-character literal: `'a'` goes to `quoted`, while
      // `'a` followed by anything else may be a lifetime. Digits are let through so that `'1a`
      // gets its own error below, not one about an unterminated literal.
      const bool may_be_lifetime = peek(2) != '\'' && (is_id_start(c1) || is_ascii_digit(c1));
      if (!may_be_lifetime) return quoted(0, Quoted::Char);
      // `'ab'` is a (faulty) character literal, `'ab` a lifetime.
      size_t p = pos_ + 1;
      // Looks ahead with a separate offset and leaves the cursor in place, because `quoted` must
      // start again at the opening quote.
      p += sequence_length(static_cast<unsigned char>(text_[p]));
      while (p < text_.size() && is_id_continue(decode_at(text_, p)))
        p += sequence_length(static_cast<unsigned char>(text_[p]));
      if (p < text_.size() && text_[p] == '\'') return quoted(0, Quoted::Char);
      if (is_ascii_digit(c1)) return error("lifetimes cannot start with a number", start);
    }
    bump();
    // Two trees are made, the quote and then the name. The quote's location covers only itself,
    // and the name's begins one column later.
    add_punct('\'', Spacing::Joint, start, here());
    const SourceLocation name_start = here();
    const size_t begin = pos_;
    // Steps over the first character of the name, with `r#` before it for a raw one; the text
    // added keeps that `r#`.
    bump(raw ? 3 : 1);
    eat_while(is_id_continue);
    add_ident(std::string(text_.substr(begin, pos_ - begin)), name_start);
    return success();
  }

  static const char* unterminated_message(Quoted kind) {
    switch (kind) {
      case Quoted::Char: return "unterminated character literal";
      case Quoted::Byte: return "unterminated byte constant";
      case Quoted::ByteStr: return "unterminated double quote byte string";
      case Quoted::CStr: return "unterminated C string";
      case Quoted::Str: break;
    }
    return "unterminated double quote string";
  }

  // A quoted literal after a prefix of `prefix` characters (`b`, `c`).
  Status quoted(size_t prefix, Quoted kind) {
    const SourceLocation start = here();
    const size_t begin = pos_;
    bump(prefix + 1);  // the prefix and the opening quote
    const size_t body_begin = pos_;
    // Finding the end comes before judging the contents, so an unterminated literal is reported as
    // such even when its contents are faulty too.
    const bool terminated = is_char_kind(kind) ? scan_char_body() : scan_string_body();
    if (!terminated) return error(unterminated_message(kind), start);
    // The scan left the cursor after the closing quote, hence the 1 taken off. `value` is needed
    // only by `cook`'s interface and is discarded.
    const std::string_view body = text_.substr(body_begin, pos_ - 1 - body_begin);
    std::string value;
    if (auto e = cook(body, kind, value))
      return error(e->message, content_place(*e, start, begin, body_begin));
    eat_suffix();
    add_literal(begin, start);
    return success();
  }

  // Past the closing `'` of a character literal, by rustc's rule of where
  // an unterminated one ends; false when there is none.
  bool scan_char_body() {
    // Takes one-character literals first. `'/'` depends on this, since the loop below treats a
    // slash as the sign of a literal that was never closed.
    if (peek(1) == '\'' && peek() != '\\') {
      bump(2);
      return true;
    }
    while (true) {
      const char32_t c = peek();
      if (c == '\'') {
        bump();
        return true;
      }
      if (c == kEnd || c == '/' || (c == '\n' && peek(1) != '\'')) return false;
      // A backslash takes the next character with it, so the quote in `'\''` does not end the
      // literal.
      bump(c == '\\' ? 2 : 1);
    }
  }

  // Past the closing `"`; false at the end of the text.
  bool scan_string_body() {
    while (!at_end()) {
      const char32_t c = peek();
      // Skipping two characters after a backslash keeps `\"` from ending the string and lets `\\"`
      // end it. The test below uses `c`, read before the move.
      bump(c == '\\' ? 2 : 1);
      if (c == '"') return true;
    }
    return false;
  }

  // `r#"…"#` after a prefix of `prefix` characters (`r`, `br`, `cr`).
  Status raw_string(size_t prefix, Quoted kind) {
    const SourceLocation start = here();
    const size_t begin = pos_;
    bump(prefix);
    size_t hashes = 0;
    while (peek() == '#') {
      ++hashes;
      bump();
    }
    // The hashes are counted to the end first, so the message can give the real number.
    if (hashes > 255) {
      return error(
          "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, "
          "but found " +
              std::to_string(hashes),
          start);
    }
    if (peek() != '"') {
      return error("found invalid character; only `#` is allowed in raw string delimitation: " +
                       (at_end() ? std::string() : shown(peek())),
                   here());
    }
    bump();
    const size_t body_begin = pos_;
    size_t body_end = 0;
    while (true) {
      if (at_end()) return error("unterminated raw string", start);
      if (peek() == '"') {
        // Counts at most `hashes` marks after the quote. In `r##"a"#b"##` the first inner quote
        // has one `#`, so it is part of the contents; the second has two and closes the string.
        // Surplus marks are left for the next token.
        size_t n = 0;  // bytes: every `#` is one
        while (n < hashes && pos_ + 1 + n < text_.size() && text_[pos_ + 1 + n] == '#') ++n;
        if (n == hashes) {
          body_end = pos_;
          bump(1 + hashes);
          break;
        }
      }
      bump();
    }
    std::string value;
    const std::string_view body = text_.substr(body_begin, body_end - body_begin);
    if (auto e = cook_raw(body, kind, value))
      return error(e->message, content_place(*e, start, begin, body_begin));
    eat_suffix();
    add_literal(begin, start);
    return success();
  }

  void eat_suffix() {
    // Any identifier directly after a literal becomes part of it, whether or not the suffix means
    // anything for its kind: `1u8` is one token.
    if (!is_id_start(peek())) return;
    bump();
    eat_while(is_id_continue);
  }

  // Digits and `_`; true when at least one digit was read.
  bool eat_digits(bool (*digit)(char32_t)) {
    // Underscores alone do not count, so `0x_` is reported as having no digits.
    bool any = false;
    while (true) {
      const char32_t c = peek();
      if (c == '_') {
        bump();
      } else if (digit(c)) {
        any = true;
        bump();
      } else {
        return any;
      }
    }
  }

  bool eat_exponent() {
    // The caller has already seen the `e`. The sign and digits are consumed even if they turn out
    // to be incomplete; the result says whether a digit was found.
    bump();  // `e` or `E`
    if (peek() == '+' || peek() == '-') bump();
    return eat_digits(is_ascii_digit);
  }

  Status number() {
    const SourceLocation start = here();
    const size_t begin = pos_;
    unsigned base = 10;
    const char32_t first = peek();
    bump();
    bool no_digits = false;
    bool integer_only = false;
    if (first == '0') {
      const char32_t c = peek();
      if (c == 'b' || c == 'o') {
        base = c == 'b' ? 2 : 8;
        bump();
        // Decimal digits are read even in base 2 or 8, so that `0b12` stays one token and the `2`
        // is reported as an invalid digit below, not split off as a second number.
        no_digits = !eat_digits(is_ascii_digit);
      } else if (c == 'x') {
        base = 16;
        bump();
        no_digits = !eat_digits(is_hex_digit);
      } else if (is_ascii_digit(c) || c == '_') {
        eat_digits(is_ascii_digit);
      } else if (c != '.' && c != 'e' && c != 'E') {
        integer_only = true;
      }
    } else {
      eat_digits(is_ascii_digit);
    }
    if (no_digits) return error("no valid digits found for number", start);
    // Marks the end of the integer digits, before any fraction, exponent or suffix, so the digit
    // check for base 2 and 8 does not look at the `8` of `0b1u8`.
    const size_t digits_end = pos_;

    bool is_float = false;
    bool empty_exponent = false;
    if (!integer_only) {
      // `1.` is a float unless `.`, an identifier or a second `.` follows:
      // `1..2`, `1.foo()`, `x.0.1` (whose `0.1` is one float here).
      if (peek() == '.' && peek(1) != '.' && !is_id_start(peek(1))) {
        bump();
        is_float = true;
        if (is_ascii_digit(peek())) {
          eat_digits(is_ascii_digit);
          if (peek() == 'e' || peek() == 'E') empty_exponent = !eat_exponent();
        }
      } else if (base != 16 && (peek() == 'e' || peek() == 'E')) {
        is_float = true;
        empty_exponent = !eat_exponent();
      }
    }
    // Both faults are raised only after the number has been read as far as it goes. A missing
    // exponent digit is reported ahead of an unsupported base.
    if (empty_exponent) return error("expected at least one digit in exponent", start);
    if (is_float && base != 10) {
      static constexpr const char* kNames[] = {"binary", "octal", "hexadecimal"};
      return error(std::string(kNames[base == 2   ? 0
                                      : base == 8 ? 1
                                                  : 2]) +
                       " float literal is not supported",
                   start);
    }
    if (base == 2 || base == 8) {
      // Starts after the two characters of `0b` or `0o`. For `0b12` the `2` is 3 characters from
      // `begin`, so the error is placed 3 columns after the start.
      for (size_t i = begin + 2; i < digits_end; ++i) {
        const char d = text_[i];
        if (d != '_' && static_cast<unsigned>(d - '0') >= base) {
          return error("invalid digit for a base " + std::to_string(base) + " literal",
                       advance(start, text_.substr(begin), i - begin));
        }
      }
    }
    eat_suffix();
    add_literal(begin, start);
    return success();
  }

  std::string_view text_;
  LexMode mode_;
  size_t pos_ = 0;
  uint32_t line_ = 1;
  uint32_t column_ = 1;
  std::vector<Frame> stack_;
  TokenStream top_;
  std::vector<TreeLocation> locations_;
};

}  // namespace

SourceLocation LexedSource::locate(Span span) const {
  // Gives a default place for spans without a position here: the call site, or an index beyond the
  // trees of this source. The test also guards the `tree - 1` lookup below.
  if (span.is_call_site() || span.tree > locations.size()) return {};
  const TreeLocation& loc = locations[span.tree - 1];
  return span.part == SpanPart::Close ? loc.close_start : loc.start;
}

Result<LexedSource> lex(std::string_view source, LexMode mode) { return Lexer(source, mode).run(); }

std::optional<std::string> string_literal_value(std::string_view literal) {
  Result<LexedSource> lexed = lex(literal);
  // Lexing first ensures that the text holds exactly one well-formed literal, so the quotes
  // searched for below exist. An empty string yields no token and leaves here, before `front()` is
  // called.
  if (!lexed || lexed->tokens.size() != 1 || !lexed->tokens[0].literal()) return std::nullopt;
  // Searching from the back passes over a suffix or closing hashes, and over quotes inside a raw
  // string.
  const size_t close = literal.rfind('"');
  std::string value;
  if (literal.front() == '"') {
    // `cook` returns an error or nothing, so a true result means failure.
    if (cook(literal.substr(1, close - 1), Quoted::Str, value)) return std::nullopt;
    return value;
  }
  if (literal.front() == 'r') {
    const size_t open = literal.find('"');
    // For `r#"a"b"#` the first quote is at 2 and the last at 6, so 6 - 2 - 1 = 3 bytes from
    // position 3 are read: `a"b`.
    if (cook_raw(literal.substr(open + 1, close - open - 1), Quoted::Str, value))
      return std::nullopt;
    return value;
  }
  // Other literals, such as numbers, characters, byte strings and C strings, have no string value
  // here.
  return std::nullopt;
}

}  // namespace velmora::text
