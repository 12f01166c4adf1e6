/*
 * Feeds source text to the lexer and compares what comes back with tables of expected strings.
 * Many tests go through two helpers that reduce a result to one string, either the token shape or
 * the error message, and wrap the outcome that was not wanted in parentheses, so a wrong outcome
 * fails as an ordinary mismatch. In a shape, `~` after a punctuation character means it is joint
 * with what follows. The other tests look at spans, tree numbers and locations, which count from
 * 1, at the nesting bound, and at inputs large enough to expose slow scanning.
 */
#include "text/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/golden.h"
#include "token/limits.h"

namespace velmora::text {
namespace {

// The message already ends in its place, as in `@ 1:3`, so one comparison covers both. Text that
// lexes without error comes back as `(lexes as: …)`, which equals no expected message and shows
// what was accepted by mistake.
std::string lex_error(std::string_view source, LexMode mode = LexMode::Input) {
  Result<LexedSource> lexed = lex(source, mode);
  if (lexed) return "(lexes as: " + shape(lexed->tokens) + ")";
  return lexed.error().message();
}

// The counterpart of lex_error: here a failure is the unwanted outcome, and its message lands in
// the mismatch instead of being lost.
std::string shape_of(std::string_view source, LexMode mode = LexMode::Input) {
  Result<LexedSource> lexed = lex(source, mode);
  if (!lexed) return "(error: " + lexed.error().message() + ")";
  return shape(lexed->tokens);
}

TEST(Lexer, EveryLiteralFormIsOneLiteralWithItsSourceText) {
  const char* const kLiterals[] = {
      // integers, every base, separators and suffixes
      "0",
      "123_456",
      "0xFF_u8",
      "0x1f32",
      "0o777",
      "0b1010_1010i64",
      "1usize",
      "7isize",
      "1i128",
      "1_f32",
      "0_u8",
      "1__",
      "5my_suffix",
      // floats
      "1.0",
      "1e10",
      "1E+10",
      "1.5e-3f32",
      "1.0e5_f64",
      "2.",
      "0.1",
      "1_000.000_1",
      "3e-7_",
      // strings: escapes, line continuations, CRLF
      R"("")",
      R"("s")",
      R"("a\n\t\\\"\'\0\x7f\u{1F600}\u{1_F6_0_0}")",
      "\"line \\\n   continued\"",
      "\"two\r\nlines\"",
      R"("é🦀")",
      R"("s"suffix)",
      // raw strings with any number of hashes
      R"(r"raw")",
      R"(r"a\n")",
      R"(r#"with "quote""#)",
      R"(r###"x"##"###)",
      R"(r#"a"#x)",
      // byte strings, raw byte strings, C strings
      R"(b"bytes\xff\0")",
      R"(b"")",
      R"(br"b")",
      R"(br##"b"#"##)",
      R"(c"c\u{e9}é\xff")",
      R"(cr"c")",
      R"(cr#"c"#)",
      // chars and bytes
      "'a'",
      R"('\n')",
      R"('\'')",
      R"('"')",
      R"('\u{1F600}')",
      "'é'",
      "'🦀'",
      "'_'",
      "'/'",
      R"(b'a')",
      R"(b'\xff')",
      R"(b'\'')",
      "'a'suf",
  };
  for (const char* text : kLiterals) {
    SCOPED_TRACE(text);
    const TokenStream tokens = lex_input(text);
    // Both checks are fatal because the lines after them index the stream and dereference the
    // literal. A failure therefore ends the loop, and the literals further down the table go
    // untested in that run.
    ASSERT_EQ(tokens.size(), 1u) << shape(tokens);
    ASSERT_NE(tokens[0].literal(), nullptr) << shape(tokens);
    // The stored text is the source unchanged: prefix, quotes, hashes, underscores, suffix and
    // even a CRLF inside the quotes stay as written. Decoding is a separate step, tested with
    // string_literal_value below.
    EXPECT_EQ(tokens[0].literal()->text, text);
  }
}

// Where rustc's lexer splits numbers, dots and identifiers.
TEST(Lexer, NumbersSplitWhereRustcSplitsThem) {
  // A dot joins the number before it unless another dot or the start of an identifier follows. So
  // `2.` and `2. x` keep the dot, while `1..2` and `2.foo()` give it up. The lexer knows nothing
  // of field access, so `x.0.1` yields the single float `0.1` after the first dot. A minus sign is
  // a token of its own and not part of the literal.
  const std::pair<const char*, const char*> kCases[] = {
      {"x.0.1", "x . 0.1"},  // the field access of a tuple in a tuple
      {"t.0.1.2", "t . 0.1 . 2"}, {"1.0.0", "1.0 . 0"},
      {"1..2", "1 .~ . 2"},       {"1...2", "1 .~ .~ . 2"},
      {"2.e", "2 . e"},           {"1.e3", "1 . e3"},
      {"2.foo()", "2 . foo ()"},  {"2._x", "2 . _x"},
      {"2. x", "2. x"},           {"2.", "2."},
      {"2.é", "2 . é"},           {"0.5.max(1)", "0.5 . max (1)"},
      {"1f32.x", "1f32 . x"},     {"-1", "- 1"},
  };
  // The check is not fatal, so one wrong row does not hide the rows after it; the streamed source
  // tells which row failed.
  for (const auto& [source, tokens] : kCases) EXPECT_EQ(shape_of(source), tokens) << source;
}

TEST(Lexer, IdentifiersRawIdentifiersAndLifetimes) {
  // A lifetime is two trees, a joint apostrophe and an identifier, so `'a` has the shape `'~ a`.
  // In `'r#a` the identifier keeps its raw prefix. The combining accent in the last identifier row
  // may continue a name; the error table further down shows that it cannot start one.
  const std::pair<const char*, const char*> kCases[] = {
      {"r#x r#match r#async", "r#x r#match r#async"},
      {"r#a#b", "r#a # b"},  // a raw identifier is no reserved prefix
      {"'a 'static '_ 'r#a", "'~ a '~ static '~ _ '~ r#a"},
      {"'ab", "'~ ab"},
      {"&'a T", "&~ '~ a T"},  // joint: an apostrophe follows
      {"<'a>", "<~ '~ a >"},
      {"_ _x x_1 é 日本語 x·y a\u0301", "_ _x x_1 é 日本語 x·y a\u0301"},
      {"b c r br cr", "b c r br cr"},  // prefixes on their own are identifiers
  };
  for (const auto& [source, tokens] : kCases) EXPECT_EQ(shape_of(source), tokens) << source;

  // A shape only prints the name, so the raw flag is read from the identifier itself.
  const TokenStream raw = lex_input("r#type");
  ASSERT_EQ(raw.size(), 1u);
  ASSERT_NE(raw[0].ident(), nullptr);
  EXPECT_TRUE(raw[0].ident()->is_raw());
}

TEST(Lexer, CommentsAreSkippedAndDocCommentsBecomeAttributes) {
  const std::pair<const char*, const char*> kCases[] = {
      {"a // line\nb", "a b"},
      {"a /* block */ b", "a b"},
      {"a /* outer /* nested */ still */ b", "a b"},
      {"a /**/ b /***/ c //// d\n e", "a b c e"},
      {"a+//x\n=b", "a + = b"},  // a comment keeps punctuation apart
      {"a+/* */=b", "a + = b"},
      {"/// doc", R"(# [doc = " doc"])"},
      {"///x\ny", R"(# [doc = "x"] y)"},
      {"//! inner", R"(# ! [doc = " inner"])"},
      {"/** block */", R"(# [doc = " block "])"},
      {"/*! inner */", R"(# ! [doc = " inner "])"},
      {"/*!*/", R"(# ! [doc = ""])"},
      {"/** a /* nested */ b */", R"(# [doc = " a /* nested */ b "])"},
      {"/// \"q\" \\ x", R"(# [doc = " \"q\" \\ x"])"},
      {"///\ttab é", R"(# [doc = "\ttab é"])"},
      {"/// crlf\r\nx", R"(# [doc = " crlf"] x)"},
      {"/**\r\n * a\r\n */", R"(# [doc = "\n * a\n "])"},
  };
  for (const auto& [source, tokens] : kCases) EXPECT_EQ(shape_of(source), tokens) << source;
}

TEST(Lexer, DocCommentTokensAllSpanTheComment) {
  const LexedSource lexed = lex_located("x\n  //! d\ny");
  // x, #, !, [doc = "…"] and its three tokens, y
  ASSERT_EQ(lexed.locations.size(), 8u);
  // Tree numbers start at 1 and the vector at 0, hence the `tree - 1`. Trees 2 to 7 are the six
  // made from the comment: `#`, `!`, the bracket group, `doc`, `=` and the string.
  for (uint32_t tree = 2; tree <= 7; ++tree) {
    const TreeLocation& loc = lexed.locations[tree - 1];
    EXPECT_EQ(loc.start, (SourceLocation{2, 3})) << tree;
    // The end is exclusive: `//! d` is five characters from column 3, so it ends at column 8.
    EXPECT_EQ(loc.end, (SourceLocation{2, 8})) << tree;
  }
  // Tree 4 is the bracket group. The source holds no closing bracket for it, so its closing part
  // also resolves to the start of the comment.
  EXPECT_EQ(lexed.locate(Span{4, SpanPart::Close}), (SourceLocation{2, 3}));
  EXPECT_EQ(lexed.locations[7].start, (SourceLocation{3, 1}));
}

TEST(Lexer, InputPunctuationIsJointExactlyWhenPunctuationFollows) {
  // For input only adjacency counts, not whether the two characters form an operator: `x?,` makes
  // the `?` joint with the comma. A space ends jointness, and so does a delimiter, which is why
  // `#` is joint in `#!x` but not in `#[a]`.
  const std::pair<const char*, const char*> kCases[] = {
      {"a+=b", "a +~ = b"},
      {"a+ =b", "a + = b"},
      {"a::b", "a :~ : b"},
      {"a : : b", "a : : b"},
      {"x=>y", "x =~ > y"},
      {"> >", "> >"},
      {">>=", ">~ >~ ="},
      {"x?,", "x ?~ ,"},
      {"f(x?)", "f (x ?)"},  // a closing delimiter is no punctuation
      {"#[a] #!x", "# [a] #~ ! x"},
      {"a..=b", "a .~ .~ = b"},
      {"$x @ ~ ;;", "$ x @ ~ ;~ ;"},
      {"-'a'", "-~ 'a'"},  // so does the quote of a character literal
      {"!'a", "!~ '~ a"},  // and the apostrophe of a lifetime
  };
  for (const auto& [source, tokens] : kCases) EXPECT_EQ(shape_of(source), tokens) << source;
}

TEST(Lexer, TemplatePunctuationFollowsTheGeneratedCodeRule) {
  // Here a character is joint only inside one operator, and the longest operator is taken first.
  // `&&&x` splits into `&&` and `&`, so only the first `&` is joint, and `=>>` splits into `=>`
  // and `>`. Neighbours that form no operator stay apart: `x?;` has no joint character, whereas
  // the input rule would join the `?`. The apostrophe of a lifetime is still joint with its name.
  const std::pair<const char*, const char*> kCases[] = {
      {"a::b", "a :~ : b"},
      {"a+=b", "a +~ = b"},
      {"x>>=1", "x >~ >~ = 1"},
      {"a<<b", "a <~ < b"},
      {"Context<'_>|", "Context < '~ _ > |"},
      {"Poll<_>>", "Poll < _ >~ >"},
      {"> >", "> >"},
      {"&&&x", "&~ & & x"},  // longest operator first
      {"=>>", "=~ > >"},
      {"a..b a...b a..=b", "a .~ . b a .~ .~ . b a .~ .~ = b"},
      {"x?;", "x ? ;"},
      {"f()?.g", "f () ? . g"},
      {"->!=<=>=||", "-~ > !~ = <~ = >~ = |~ |"},
      {"%=^=&=|=*=/=-=", "%~ = ^~ = &~ = |~ = *~ = /~ = -~ ="},
      {"#(#x),*", "# (# x) , *"},
      {"&'a", "& '~ a"},
  };
  for (const auto& [source, tokens] : kCases)
    EXPECT_EQ(shape_of(source, LexMode::Template), tokens) << source;
}

// Every tree of a nested stream, in pre-order.
void collect(const TokenStream& stream, std::vector<const TokenTree*>& out) {
  for (const TokenTree& t : stream) {
    // A group goes in before its contents, so `a (b)` gives `a`, the group, then `b`. The
    // numbering test relies on this order. The pointers refer into the stream, which has to
    // outlive the vector.
    out.push_back(&t);
    if (const Group* g = t.group()) collect(g->tokens(), out);
  }
}

TEST(Lexer, TemplateTokensAreAtTheCallSite) {
  const Result<LexedSource> lexed = lex("let x = f(a, [1]) + 'a';", LexMode::Template);
  ASSERT_TRUE(lexed.ok());
  std::vector<const TokenTree*> trees;
  collect(lexed->tokens, trees);
  // Ten leaves and two groups: `let`, `x`, `=`, `f`, the parentheses, `a`, the comma, the
  // brackets, `1`, `+`, `'a'` and `;`.
  ASSERT_EQ(trees.size(), 12u);
  for (const TokenTree* t : trees) {
    EXPECT_TRUE(t->span().is_call_site());
    // Origin 0 keeps template tokens distinct from input trees, whose origins start at 1.
    EXPECT_EQ(t->origin(), 0u);
  }
}

TEST(Lexer, InputTreesAreNumberedInPreOrderWithTheirLocations) {
  const LexedSource lexed = lex_located("a (b [c]) d\n  é {}\r\n  'x");
  std::vector<const TokenTree*> trees;
  collect(lexed.tokens, trees);
  ASSERT_EQ(trees.size(), 10u);
  ASSERT_EQ(lexed.locations.size(), trees.size());
  for (uint32_t k = 1; k <= trees.size(); ++k) {
    // The span and the origin carry the same number, which is the position in pre-order: `(` is 2,
    // `b` is 3, `[` is 4 and `c` is 5.
    EXPECT_EQ(trees[k - 1]->span(), (Span{k})) << k;
    EXPECT_EQ(trees[k - 1]->origin(), k) << k;
  }
  EXPECT_EQ(describe(lexed.tokens, lexed),
            "ident `a` @1:1\n"
            "group () @1:3\n"
            "  ident `b` @1:4\n"
            "  group [] @1:6\n"
            "    ident `c` @1:7\n"
            "ident `d` @1:11\n"
            "ident `é` @2:3\n"
            "group {} @2:5\n"
            "punct `'` joint @3:3\n"
            "ident `x` @3:4\n");

  // Index 1 is tree 2, the group `(b [c])`. It starts at column 3, its opening delimiter ends at
  // 4, the closing one starts at 9 and the group ends at 10; both ends are exclusive.
  const TreeLocation& paren = lexed.locations[1];
  EXPECT_EQ(paren.start, (SourceLocation{1, 3}));
  EXPECT_EQ(paren.open_end, (SourceLocation{1, 4}));
  EXPECT_EQ(paren.close_start, (SourceLocation{1, 9}));
  EXPECT_EQ(paren.end, (SourceLocation{1, 10}));
  EXPECT_EQ(lexed.locate(Span{2, SpanPart::Open}), (SourceLocation{1, 3}));
  EXPECT_EQ(lexed.locate(Span{2, SpanPart::Close}), (SourceLocation{1, 9}));
  // Tree 8 is the empty `{}`: the brace opens at column 5 and closes at 6, even with nothing
  // between.
  EXPECT_EQ(lexed.locate(Span{8, SpanPart::Close}), (SourceLocation{2, 6}));
  const TreeLocation& e = lexed.locations[6];
  EXPECT_EQ(e.end, (SourceLocation{2, 4}));  // one character, however many bytes
  EXPECT_EQ(lexed.locate(Span::call_site()), SourceLocation{});
  // Only ten trees exist, so number 11 is past the end. Like the call site, it gives a default
  // location instead of reading outside the vector.
  EXPECT_EQ(lexed.locate(Span{11}), SourceLocation{});
}

TEST(Lexer, ErrorsNameTheFaultAndItsPlace) {
  // The place depends on the fault. An unterminated token or unclosed delimiter is reported where
  // it starts, a bad escape at its backslash, and a bad digit at the digit, so `0b102` points to
  // column 5. Some rows are the near misses of forms accepted above: `'ab` is a lifetime but
  // `'ab'` an error, and `\xff` is fine in a byte string while `\x80` is out of range in a plain
  // one.
  const std::pair<const char*, const char*> kCases[] = {
      // delimiters
      {"(a]", "mismatched closing delimiter: `]` @ 1:3"},
      {"a)", "unexpected closing delimiter: `)` @ 1:2"},
      {"x\n  {y (z)", "unclosed delimiter: `{` @ 2:3"},
      // unterminated tokens
      {"x \"abc", "unterminated double quote string @ 1:3"},
      {"b\"abc", "unterminated double quote byte string @ 1:1"},
      {"a /* x /* y */", "unterminated block comment @ 1:3"},
      {"r##\"a\"#", "unterminated raw string @ 1:1"},
      {"'\\", "unterminated character literal @ 1:1"},
      {"r#", "found invalid character; only `#` is allowed in raw string delimitation:  @ 1:3"},
      {"r#=\"\"#",
       "found invalid character; only `#` is allowed in raw string delimitation: = @ 1:3"},
      // character and string contents
      {"''", "empty character literal @ 1:1"},
      {"'ab'", "character literal may only contain one codepoint @ 1:1"},
      {"b'ab'", "character literal may only contain one codepoint @ 1:1"},
      {"'\t'", "character constant must be escaped: `\\t` @ 1:2"},
      {"b'\t'", "byte constant must be escaped: `\\t` @ 1:3"},
      {"x\n \"a\\q\"", "unknown character escape: `q` @ 2:4"},
      {"'\\z'", "unknown character escape: `z` @ 1:2"},
      {"\"\\x80\"", "out of range hex escape @ 1:2"},
      {"\"\\x4\"", "numeric character escape is too short @ 1:2"},
      {"\"\\xz1\"", "invalid character in numeric character escape: `z` @ 1:2"},
      {"\"\\u12\"", "incorrect unicode escape sequence @ 1:2"},
      {"'\\u{}'", "empty unicode escape @ 1:2"},
      {"'\\u{1234567}'", "overlong unicode escape @ 1:2"},
      {"'\\u{D800}'", "invalid unicode character escape @ 1:2"},
      {"'\\u{110000}'", "invalid unicode character escape @ 1:2"},
      {"\"\\u{_1}\"", "invalid start of unicode escape: `_` @ 1:2"},
      {"\"\\u{z}\"", "invalid character in unicode escape: `z` @ 1:2"},
      {"\"\\u{41\"", "unterminated unicode escape @ 1:2"},
      {"b'\\u{41}'", "unicode escape in byte string @ 1:3"},
      {"b\"é\"", "non-ASCII character in byte string literal @ 1:3"},
      {"b'é'", "non-ASCII character in byte literal @ 1:3"},
      {"br\"é\"", "non-ASCII character in raw byte string literal @ 1:4"},
      {"c\"a\\0\"", "null characters in C string literals are not supported @ 1:4"},
      {"c\"\\x00\"", "null characters in C string literals are not supported @ 1:3"},
      {"c\"\\u{0}\"", "null characters in C string literals are not supported @ 1:3"},
      {"\"a\rb\"", "bare CR not allowed in string, use `\\r` instead @ 1:3"},
      {"/// a\rb", "bare CR not allowed in doc-comment @ 1:6"},
      // numbers
      {"0b102", "invalid digit for a base 2 literal @ 1:5"},
      {"0o9", "invalid digit for a base 8 literal @ 1:3"},
      {"0x", "no valid digits found for number @ 1:1"},
      {"0b_", "no valid digits found for number @ 1:1"},
      {"1e", "expected at least one digit in exponent @ 1:1"},
      {"1.0e+", "expected at least one digit in exponent @ 1:1"},
      {"1else", "expected at least one digit in exponent @ 1:1"},
      {"0x1.0", "hexadecimal float literal is not supported @ 1:1"},
      {"0b1e3", "binary float literal is not supported @ 1:1"},
      {"0o7.5", "octal float literal is not supported @ 1:1"},
      // identifiers and lifetimes
      {"r#_", "`_` cannot be a raw identifier @ 1:1"},
      {"r#self", "`self` cannot be a raw identifier @ 1:1"},
      {"x r#crate", "`crate` cannot be a raw identifier @ 1:3"},
      {"'1a", "lifetimes cannot start with a number @ 1:1"},
      {"x\"a\"", "prefix `x` is unknown @ 1:1"},
      {"k#x", "prefix `k` is unknown @ 1:1"},
      {"foo'a'", "prefix `foo` is unknown @ 1:1"},
      // characters that start no token
      {"a € b", "unknown start of token: \\u{20ac} @ 1:3"},
      {"🦀", "unknown start of token: \\u{1f980} @ 1:1"},
      {"`", "unknown start of token: ` @ 1:1"},
      {"a \\", "unknown start of token: \\ @ 1:3"},
      {"\u0301a", "unknown start of token: \\u{301} @ 1:1"},
      {"x\x01", "unknown start of token: \\u{1} @ 1:2"},
      {"ab\xff", "stream did not contain valid UTF-8 @ 1:3"},
      {"\xc0\x80", "stream did not contain valid UTF-8 @ 1:1"},      // overlong
      {"\xed\xa0\x80", "stream did not contain valid UTF-8 @ 1:1"},  // a surrogate
  };
  for (const auto& [source, message] : kCases) EXPECT_EQ(lex_error(source), message) << source;
  // Template text is checked by the same rules.
  EXPECT_EQ(lex_error("f(]", LexMode::Template), "mismatched closing delimiter: `]` @ 1:3");
}

TEST(Lexer, AnErrorAtAGroupCarriesItsSpan) {
  const Result<LexedSource> mismatched = lex("a (b [c)");
  ASSERT_FALSE(mismatched.ok());
  // The message points at the stray `)`, but the span names the innermost group still open, here
  // `[`. That is tree 4, after `a`, `(` and `b`.
  EXPECT_EQ(mismatched.error().span, (Span{4, SpanPart::Open}));
  const Result<LexedSource> unclosed = lex("a (b");
  ASSERT_FALSE(unclosed.ok());
  EXPECT_EQ(unclosed.error().span, (Span{2, SpanPart::Open}));
}

// Follows only the first tree of each level, so `[[]]` measures 2 but `a [b]` measures 0. That is
// enough for the pure nests below, and the loop uses no more stack however deep the stream is.
size_t depth_of(const TokenStream& stream) {
  size_t depth = 0;
  for (const TokenStream* s = &stream; !s->empty() && s->front().group();
       s = &s->front().group()->tokens())
    ++depth;
  return depth;
}

TEST(Lexer, NestingUpToTheBoundLexesAndDeeperFailsAtTheGroupPastIt) {
  const std::string deepest = std::string(kMaxGroupDepth, '[') + std::string(kMaxGroupDepth, ']');
  const Result<LexedSource> ok = lex(deepest);
  ASSERT_TRUE(ok.ok()) << ok.error().message();
  EXPECT_EQ(depth_of(ok->tokens), kMaxGroupDepth);

  const std::string column = std::to_string(kMaxGroupDepth + 1);
  const std::string expected = "delimiters are nested too deeply @ 1:" + column;
  const std::string too_deep =
      std::string(kMaxGroupDepth + 1, '{') + std::string(kMaxGroupDepth + 1, '}');
  EXPECT_EQ(lex_error(too_deep), expected);
  // 100 000 levels, closed or not, stop at the same group.
  EXPECT_EQ(lex_error(std::string(100000, '(') + std::string(100000, ')')), expected);
  // Without closers the input is also unclosed, yet the message is the same: the depth is checked
  // as a group opens, before the end of the text is reached.
  EXPECT_EQ(lex_error(std::string(100000, '(')), expected);
  // A doc comment is a group of its own.
  EXPECT_EQ(lex_error(std::string(kMaxGroupDepth, '(') + "/// d"),
            "delimiters are nested too deeply @ 1:" + column);
}

TEST(Lexer, LongFlatInputLexes) {
  std::string source;
  for (int i = 0; i < 50000; ++i) source += "a+=1, ";
  const Result<LexedSource> lexed = lex(source);
  ASSERT_TRUE(lexed.ok());
  // Each repetition gives five trees, `a`, `+`, `=`, `1` and the comma, so 50000 of them give
  // 250000.
  EXPECT_EQ(lexed->tokens.size(), 250000u);
  // Each repetition is six characters wide with the comma in fifth place and a space last, so the
  // final comma starts one column before the end, at 299999.
  EXPECT_EQ(lexed->locations.back().start, (SourceLocation{1, 50000 * 6 - 1}));
}

// Inputs that a quadratic scan would not finish: a long lifetime, and a
// raw string full of quotes that almost close it.
TEST(Lexer, LongTokensLexInOnePass) {
  // With no closing quote this is a lifetime; a quote after the name would make it an overlong
  // character literal. Telling the two apart must not mean scanning the name again and again.
  const std::string name(200000, 'a');
  EXPECT_EQ(shape_of("'" + name), "'~ " + name);
  std::string body;
  // Each quote is followed by 254 hashes, one fewer than the 255 that close the string. A scan
  // that went back after each near miss would repeat that work 20000 times.
  for (int i = 0; i < 20000; ++i) body += "\"" + std::string(254, '#');
  const std::string hashes(255, '#');
  const std::string raw = "r" + hashes + "\"" + body + "\"" + hashes;
  const TokenStream tokens = lex_input(raw);
  ASSERT_EQ(tokens.size(), 1u);
  // Equal sizes show that no inner quote ended the literal early and that its text includes both
  // delimiters.
  EXPECT_EQ(tokens[0].literal()->text.size(), raw.size());
  EXPECT_EQ(
      lex_error("r" + std::string(256, '#') + "\"\"" + std::string(256, '#')),
      "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, but found 256 @ 1:1");
}

TEST(Lexer, StringLiteralValues) {
  // The second column is the decoded value. A backslash at a line end drops the line break and the
  // indentation after it, CRLF becomes a line feed, and a suffix is left out. Raw strings keep
  // their backslashes, so `r"\n"` is two characters.
  const std::pair<const char*, const char*> kValues[] = {
      {R"("a\nb")", "a\nb"},
      {R"("\"q\" \\ \x41\u{e9}")", "\"q\" \\ A\u00e9"},
      {"\"line \\\n    next\"", "line next"},
      {"\"a\r\nb\"", "a\nb"},
      {R"("x"suffix)", "x"},
      {R"(r#"a"b"#)", "a\"b"},
      {R"(r"\n")", "\\n"},
  };
  for (const auto& [literal, value] : kValues) {
    const std::optional<std::string> got = string_literal_value(literal);
    // Must be fatal, since the next line dereferences the optional.
    ASSERT_TRUE(got.has_value()) << literal;
    EXPECT_EQ(*got, value) << literal;
  }
  // Only a single, valid, plain or raw string literal has a value. Two literals in a row, byte and
  // C strings, and a bad escape such as `\z` give an empty optional instead of a partial value.
  for (const char* other : {"'a'", "1", R"("a" "b")", R"(b"x")", R"(c"x")", R"("\z")", "x", ""})
    EXPECT_FALSE(string_literal_value(other).has_value()) << other;
}

}  // namespace
}  // namespace velmora::text
