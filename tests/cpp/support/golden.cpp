/*
 * Lexes test text, builds expected streams from templates, and describes and compares streams.
 * `splice` replaces the markers of a template with the input trees that spell the same tokens,
 * spans included, so that an expectation can be compared exactly. `tokens_equal` walks two streams
 * in step and reports the first difference, using the same one-line form of a token as the
 * descriptions. Bad text or a bad marker records a test failure and the helper carries on with
 * what it has, so one slip in a template can also show up as a mismatch later.
 */
#include "support/golden.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "text/printer.h"

namespace velmora {

// The text side's trees throughout (this file sees none of the core's).
using text::Group;
using text::Ident;
using text::LexedSource;
using text::LexMode;
using text::Literal;
using text::Punct;
using text::SourceLocation;
using text::TokenStream;
using text::TokenTree;

namespace {

// Gives an empty source after a failure, so callers use the result without a test of their own.
LexedSource lex_or_fail(std::string_view text, LexMode mode) {
  text::Result<LexedSource> lexed = text::lex(text, mode);
  if (!lexed) {
    ADD_FAILURE() << "does not lex: " << lexed.error().message() << "\n  text: " << text;
    return {};
  }
  return std::move(lexed).value();
}

// --- Splicing input pieces into expected text

// Same tokens, spans and spacing aside.
bool same_text(const TokenTree& a, const TokenTree& b);

// Taking a pointer and a size lets `occurrences` compare a window in the middle of a stream
// without copying it. The sizes are compared first, which keeps `b[i]` within the window.
bool same_text(const TokenStream& a, const TokenTree* b, size_t b_size) {
  if (a.size() != b_size) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!same_text(a[i], b[i])) return false;
  return true;
}

bool same_text(const TokenTree& a, const TokenTree& b) {
  // Equal kinds are what make it valid to use `b`'s accessors below without a null test.
  if (a.kind() != b.kind()) return false;
  if (const Ident* i = a.ident()) return i->text == b.ident()->text;
  if (const Punct* p = a.punct()) return p->ch == b.punct()->ch;
  if (const Literal* l = a.literal()) return l->text == b.literal()->text;
  // Only groups are left here. They match when the delimiters agree and the contents do, at every
  // depth.
  const Group& g = *a.group();
  const Group& h = *b.group();
  return g.delimiter == h.delimiter && same_text(g.tokens(), h.tokens().data(), h.tokens().size());
}

// Every run of input trees, at any depth and in source order, that spells
// `piece`.
std::vector<TokenStream> occurrences(const TokenStream& piece, const TokenStream& input) {
  std::vector<TokenStream> found;
  // Pre-order: a stream's runs starting at index i come before those inside
  // tree i, which come before the runs at i + 1.
  struct Level {
    const TokenStream* stream;
    size_t next;
  };
  std::vector<Level> stack{{&input, 0}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.stream->size()) {
      stack.pop_back();
      continue;
    }
    const size_t i = level.next++;
    // `s` refers to the stream and not to the stack entry, so it stays valid when the push below
    // moves the stack's entries.
    const TokenStream& s = *level.stream;
    // The length test comes first, so the window never runs past the stream. Runs may overlap: the
    // piece `a a` is found twice in `a a a`, at 0 and at 1.
    if (i + piece.size() <= s.size() && same_text(piece, s.data() + i, piece.size()))
      found.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(i),
                         s.begin() + static_cast<std::ptrdiff_t>(i + piece.size()));
    if (const Group* g = s[i].group()) stack.push_back({&g->tokens(), 0});
  }
  return found;
}

// The piece marker at `t[i]`: `$` then an optional occurrence number and a
// parenthesized group. Gives the number of tokens of the marker (0 if none).
size_t marker_length(const TokenStream& t, size_t i, size_t* occurrence, const Group** piece) {
  // `occurrence` and `piece` have a meaning only when the returned length is not 0; this early
  // return leaves both untouched.
  if (!t[i].is_punct('$')) return 0;
  size_t n = i + 1;
  *occurrence = 0;
  if (n < t.size() && t[n].literal()) {
    const std::string& digits = t[n].literal()->text;
    // Only plain digits are an occurrence number. After a `$`, a literal such as `"x"` or `1u8`
    // means that there is no marker here.
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return 0;
    *occurrence = std::stoul(digits);
    ++n;
  }
  if (n >= t.size() || !t[n].group() || t[n].group()->delimiter != Delimiter::Parenthesis) return 0;
  *piece = t[n].group();
  // `$(a)` has length 2 and `$2(a)` has length 3, with the group as the last token counted.
  return n + 1 - i;
}

// The input trees that the piece marker names, or a test failure and none.
const TokenStream* find_piece(const Group* piece, size_t occurrence, const TokenStream& input,
                              std::vector<TokenStream>& found) {
  const std::string shown = print(piece->tokens());
  // The result points into `found`, which the caller owns and must keep for as long as it uses the
  // trees.
  found = occurrences(piece->tokens(), input);
  // Tested before the counts, because an empty piece matches at every position and would otherwise
  // be reported as ambiguous.
  if (piece->tokens().empty()) {
    ADD_FAILURE() << "empty input piece `$()`";
  } else if (found.empty()) {
    ADD_FAILURE() << "input piece `" << shown << "` is not in the input";
  } else if (occurrence == 0 && found.size() != 1) {
    ADD_FAILURE() << "input piece `" << shown << "` occurs " << found.size()
                  << " times in the input; name one as `$k(" << shown << ")`";
  } else if (occurrence > found.size()) {
    ADD_FAILURE() << "input piece `" << shown << "` occurs only " << found.size()
                  << " times in the input, not " << occurrence;
  } else {
    // Occurrences count from 1, so `$2(a)` takes found[1]. An unnumbered marker has occurrence 0
    // and gets here only when there is exactly one run.
    return &found[occurrence == 0 ? 0 : occurrence - 1];
  }
  return nullptr;
}

// The template tokens of `stream` (call site, origin 0) placed at `at`.
void place(TokenStream& stream, Span at) {
  for (TokenTree& t : stream) {
    // A tree with an origin came from the input and keeps its span, and so do its contents.
    if (t.origin() != 0) continue;
    if (const Group* g = t.group()) {
      // The contents are changed in a copy and the group is built again around it.
      TokenStream inner = g->tokens();
      place(inner, at);
      t = Group(g->delimiter, std::move(inner), g->span.is_call_site() ? at : g->span);
    } else if (t.span().is_call_site()) {
      // Only call-site spans are replaced, so text already placed by an inner `@` marker keeps the
      // position it was given there.
      t.set_span(at);
    }
  }
}

TokenStream splice(const TokenStream& tmpl, const TokenStream& input) {
  TokenStream out;
  for (size_t i = 0; i < tmpl.size();) {
    size_t occurrence = 0;
    const Group* piece = nullptr;
    // `@$( … ){ … }`: template text placed at an input piece.
    if (tmpl[i].is_punct('@') && i + 1 < tmpl.size()) {
      const size_t len = marker_length(tmpl, i + 1, &occurrence, &piece);
      // In `@$(a){b}` at i = 0 the marker has length 2, so the body is at 3 and the scan goes on
      // at 4.
      const size_t body = i + 1 + len;
      // A length of 0 has to be refused here: in `@{b}` the brace would otherwise pass for a body,
      // with no piece to place it at. An `@` that fails these tests is copied as an ordinary token
      // further down.
      if (len && body < tmpl.size() && tmpl[body].group() &&
          tmpl[body].group()->delimiter == Delimiter::Brace) {
        std::vector<TokenStream> found;
        // The body is spliced before it is placed, so markers inside it work and their input trees
        // keep their own spans.
        TokenStream placed = splice(tmpl[body].group()->tokens(), input);
        if (const TokenStream* at = find_piece(piece, occurrence, input, found)) {
          // A piece of several trees gives the position of its first one. There is always a first,
          // since `find_piece` refuses an empty piece.
          place(placed, Span::located_at(at->front().span()));
        }
        append(out, std::move(placed));
        i = body + 1;
        continue;
      }
    }
    if (size_t len = marker_length(tmpl, i, &occurrence, &piece)) {
      std::vector<TokenStream> found;
      // A marker that names nothing is dropped after its failure is recorded, and the scan still
      // moves past it.
      if (const TokenStream* at = find_piece(piece, occurrence, input, found)) append(out, *at);
      i += len;
      continue;
    }
    // Groups are rebuilt around their spliced contents, so markers are found at any depth.
    if (const Group* g = tmpl[i].group()) {
      Group copy(g->delimiter, splice(g->tokens(), input), g->span);
      // The constructor takes no origin, so it is carried over by hand.
      copy.origin = g->origin;
      out.push_back(std::move(copy));
    } else {
      out.push_back(tmpl[i]);
    }
    ++i;
  }
  return out;
}

// --- Describing

std::string place(Span span, const LexedSource* source) {
  // Gives `call`, a position such as `3:14` when the source knows the span, or else the tree
  // number, as in `#7:open`.
  if (span.is_call_site()) return "call";
  if (source) {
    const SourceLocation at = source->locate(span);
    if (at.line != 0) return std::to_string(at.line) + ":" + std::to_string(at.column);
  }
  std::string text = "#" + std::to_string(span.tree);
  if (span.part == SpanPart::Open) text += ":open";
  if (span.part == SpanPart::Close) text += ":close";
  return text;
}

std::string span_text(const TokenTree& t, const LexedSource* source) {
  const Span span = t.span();
  std::string text = "@" + place(span, source);
  const uint32_t origin = t.origin();
  // A tree just as it came from the input gets no suffix. With origin 0 the located test has to
  // come first, or placed tokens would be shown as built. Input trees with a changed span name
  // their origin: origin 4 with the span of tree 7 gives `@#7 origin #4`.
  if (origin == 0 && span.is_located()) {
    text += " placed";
  } else if (origin == 0 && !span.is_call_site()) {
    text += " built";
  } else if (origin != 0 && (origin != span.tree || span.part != SpanPart::Whole)) {
    text += " origin #" + std::to_string(origin);
  }
  return text;
}

// `shape` takes characters 0 and 1 of the result as the opening and closing delimiter, so the
// three bracket forms must stay two characters long.
const char* delimiters(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return "()";
    case Delimiter::Brace: return "{}";
    case Delimiter::Bracket: return "[]";
    case Delimiter::None: return "none";
  }
  return "?";
}

// The line of one tree, without indentation or children.
std::string line_of(const TokenTree& t, const LexedSource* source) {
  std::string text;
  if (const Ident* i = t.ident()) {
    text = "ident `" + i->text + "`";
  } else if (const Punct* p = t.punct()) {
    text =
        std::string("punct `") + p->ch + "` " + (p->spacing == Spacing::Joint ? "joint" : "alone");
  } else if (const Literal* l = t.literal()) {
    text = "literal `" + l->text + "`";
  } else {
    text = std::string("group ") + delimiters(t.group()->delimiter);
  }
  return text + " " + span_text(t, source);
}

std::string describe_impl(const TokenStream& stream, const LexedSource* source) {
  std::string out;
  struct Level {
    const TokenStream* stream;
    size_t next;
  };
  std::vector<Level> stack{{&stream, 0}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.stream->size()) {
      stack.pop_back();
      continue;
    }
    const TokenTree& t = (*level.stream)[level.next++];
    // Two spaces for each enclosing group: the top level has a stack of 1 and no indent, and trees
    // two groups deep get 4 spaces. It is computed before the push below adds a level.
    out.append(2 * (stack.size() - 1), ' ');
    out += line_of(t, source);
    out += '\n';
    if (const Group* g = t.group()) stack.push_back({&g->tokens(), 0});
  }
  return out;
}

// --- Comparing

bool same_token(const TokenTree& a, const TokenTree& b) {
  // Stricter than `same_text`: spans and origins count here, and so does the spacing of
  // punctuation.
  if (a.kind() != b.kind() || a.span() != b.span() || a.origin() != b.origin()) return false;
  if (const Ident* i = a.ident()) return i->text == b.ident()->text;
  if (const Punct* p = a.punct()) return p->ch == b.punct()->ch && p->spacing == b.punct()->spacing;
  if (const Literal* l = a.literal()) return l->text == b.literal()->text;
  // The contents are left out, because `tokens_equal` walks into the group itself and can then
  // report the exact place inside it.
  return a.group()->delimiter == b.group()->delimiter;
}

// The tokens around index `at` of `s`, one line each (groups without their
// contents), the one at `at` marked.
std::string context(const TokenStream& s, size_t at) {
  std::string out;
  // Up to three tokens on either side: `at` = 5 shows 2 to 8 and `at` = 1 shows 0 to 4. The test
  // keeps the unsigned subtraction from wrapping.
  const size_t from = at >= 3 ? at - 3 : 0;
  const size_t to = std::min(s.size(), at + 4);
  for (size_t i = from; i < to; ++i)
    out += (i == at ? "  > " : "    ") + std::to_string(i) + ": " + line_of(s[i], nullptr) + "\n";
  // When one stream ends before the other, the difference lies at its end, where there is no token
  // to mark.
  if (at >= s.size()) out += "  > " + std::to_string(at) + ": (end)\n";
  return out;
}

}  // namespace

TokenStream lex_input(std::string_view text) { return lex_or_fail(text, LexMode::Input).tokens; }

LexedSource lex_located(std::string_view text) { return lex_or_fail(text, LexMode::Input); }

TokenStream lex_template(std::string_view text) {
  return lex_or_fail(text, LexMode::Template).tokens;
}

// The spliced trees bring the spans they have in `input`, so it must be lexed from the same text
// as the input that was expanded.
TokenStream expected_tokens(std::string_view text, const TokenStream& input) {
  return splice(lex_template(text), input);
}

// A form on one line without spans, in which `~` marks joint punctuation: `f(a, b)` gives `f (a ,
// b)`.
std::string shape(const TokenStream& stream) {
  std::string out;
  struct Level {
    const TokenStream* stream;
    size_t next;
    const Group* group;
  };
  // Puts a space before each word except at the start and straight after an opening delimiter. `«`
  // takes more than one byte, so it is tested with `ends_with` and not by the last character.
  const auto word = [&out](std::string_view w) {
    if (!out.empty() && out.back() != '(' && out.back() != '[' && out.back() != '{' &&
        !out.ends_with("«"))
      out += ' ';
    out += w;
  };
  std::vector<Level> stack{{&stream, 0, nullptr}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.stream->size()) {
      // The closing delimiter is written when a level runs out. The outermost level has no group
      // and writes none.
      if (const Group* g = level.group)
        out += g->delimiter == Delimiter::None ? "»" : std::string(1, delimiters(g->delimiter)[1]);
      stack.pop_back();
      continue;
    }
    const TokenTree& t = (*level.stream)[level.next++];
    if (const Ident* i = t.ident()) word(i->text);
    if (const Literal* l = t.literal()) word(l->text);
    if (const Punct* p = t.punct())
      word(std::string(1, p->ch) + (p->spacing == Spacing::Joint ? "~" : ""));
    if (const Group* g = t.group()) {
      word(g->delimiter == Delimiter::None ? "«" : std::string(1, delimiters(g->delimiter)[0]));
      stack.push_back({&g->tokens(), 0, g});
    }
  }
  return out;
}

std::string describe(const TokenStream& stream) { return describe_impl(stream, nullptr); }

std::string describe(const TokenStream& stream, const LexedSource& source) {
  return describe_impl(stream, &source);
}

::testing::AssertionResult tokens_equal(const TokenStream& actual, const TokenStream& expected) {
  // One index serves both streams, since the walk goes on only while they agree.
  struct Level {
    const TokenStream* a;
    const TokenStream* b;
    size_t next;
  };
  std::vector<Level> stack{{&actual, &expected, 0}};
  std::vector<std::string> inside;  // the groups around the current level
  while (!stack.empty()) {
    Level& level = stack.back();
    const size_t i = level.next;
    const bool a_done = i >= level.a->size();
    const bool b_done = i >= level.b->size();
    if (a_done && b_done) {
      stack.pop_back();
      // The outermost level has no entry in `inside`, so there is nothing to remove when it ends.
      if (!inside.empty()) inside.pop_back();
      continue;
    }
    // The end tests come first, so neither stream is indexed past its end when one is shorter.
    if (a_done || b_done || !same_token((*level.a)[i], (*level.b)[i])) {
      std::string path;
      // The path names one index for each level: a difference at tree 1 of the group at top-level
      // index 3 gives `3/1`, where the outer level's `next` is already 4.
      for (const Level& l : stack) {
        // An enclosing level has moved past the group being compared.
        const size_t index = &l == &level ? i : l.next - 1;
        path += (path.empty() ? "" : "/") + std::to_string(index);
      }
      std::string where;
      for (const std::string& g : inside) where += (where.empty() ? "" : " > ") + g;
      std::ostringstream report;
      report << "token streams differ at " << path;
      if (!where.empty()) report << " (inside " << where << ")";
      report << "\n  actual:   " << (a_done ? "(end)" : line_of((*level.a)[i], nullptr))
             << "\n  expected: " << (b_done ? "(end)" : line_of((*level.b)[i], nullptr))
             << "\nactual around it:\n"
             << context(*level.a, i) << "expected around it:\n"
             << context(*level.b, i) << "actual:   " << print(actual)
             << "\nexpected: " << print(expected);
      return ::testing::AssertionFailure() << report.str();
    }
    // Advanced before the walk goes into a group, so that it resumes after the group; the path
    // above counts on this when it subtracts 1.
    ++level.next;
    if (const Group* g = (*level.a)[i].group()) {
      inside.push_back(std::string("`") + delimiters(g->delimiter)[0] + "` at " +
                       std::to_string(i));
      // The other side's `group()` cannot be null here, as `same_token` has found the kinds equal.
      // `level` may be invalid after this push.
      stack.push_back({&g->tokens(), &(*level.b)[i].group()->tokens(), 0});
    }
  }
  return ::testing::AssertionSuccess();
}

std::string describe_error(const TokenStream& rendered, const LexedSource& source) {
  // Each message: `:` `:` core `:` `:` compile_error `!` {"…"}.
  static constexpr size_t kInvocation = 8;
  std::string out;
  const auto not_an_error = [&] { return "not a compile error: " + print(rendered); };
  // Several messages follow one another without separators, so two of them are exactly 16 trees.
  // Even one stray token makes the whole stream something other than an error.
  if (rendered.empty() || rendered.size() % kInvocation != 0) return not_an_error();
  for (size_t i = 0; i < rendered.size(); i += kInvocation) {
    const TokenTree* t = rendered.data() + i;
    // The order of the tests matters at the end: the group has to exist and hold exactly one tree
    // before that tree is examined.
    const bool shape = t[0].is_punct(':') && t[1].is_punct(':') && t[2].is_ident("core") &&
                       t[3].is_punct(':') && t[4].is_punct(':') && t[5].is_ident("compile_error") &&
                       t[6].is_punct('!') && t[7].group() &&
                       t[7].group()->delimiter == Delimiter::Brace &&
                       t[7].group()->tokens().size() == 1 && t[7].group()->tokens()[0].literal();
    if (!shape) return not_an_error();
    // The literal is decoded, so a golden file shows the message itself and not its escapes.
    const std::optional<std::string> message =
        text::string_literal_value(t[7].group()->tokens()[0].literal()->text);
    if (!message) return not_an_error();
    // The span of the first `:` stands for the whole invocation; the spans of the other seven
    // trees are not compared with it.
    const Span at = t[0].span();
    const SourceLocation loc = source.locate(at);
    if (!out.empty()) out += '\n';
    out += *message + " @ ";
    if (at.is_call_site()) {
      out += "call site";
    } else if (loc.line == 0) {
      out += "#" + std::to_string(at.tree) + " (not in the source)";
    } else {
      out += std::to_string(loc.line) + ":" + std::to_string(loc.column);
    }
  }
  return out;
}

// Any span that the source cannot place comes out as `call site`, whereas `describe_error` tells
// the two cases apart.
std::string place(const LexedSource& source, Span span) {
  const SourceLocation at = source.locate(span);
  if (at.line == 0) return "call site";
  return std::to_string(at.line) + ":" + std::to_string(at.column);
}

// Separators go only between elements, so a count of 0 gives just the opening and closing text.
std::string flat_list(const FlatList& list, int count) {
  std::string text = list.open;
  for (int i = 0; i < count; ++i) {
    if (i) text += list.separator;
    text += list.element;
  }
  text += list.close;
  return text;
}

DeepParentheses::DeepParentheses(TokenStream inner, size_t depth) {
  levels_.reserve(depth);
  // Built from the inside out: depth 2 around `x` gives `((x))`, and depth 0 leaves `inner` as it
  // is.
  for (size_t i = 0; i < depth; ++i) {
    Group g(Delimiter::Parenthesis, std::move(inner));
    // Taken before the group is moved into the next level, which leaves `g` without its stream.
    levels_.push_back(g.stream);
    inner = TokenStream{std::move(g)};
  }
  tokens_ = std::move(inner);
}

DeepParentheses::~DeepParentheses() {
  // The outer tokens go first, then the levels from the outermost inwards, the reverse of the
  // order they were added in. Each inner stream is still held while the one around it is released,
  // so the nest comes apart level by level and not in one deep recursion.
  tokens_.clear();
  while (!levels_.empty()) levels_.pop_back();
}

}  // namespace velmora
