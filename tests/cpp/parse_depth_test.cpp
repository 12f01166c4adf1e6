// The nesting budget of the syntax parser: one unit per level of syntactic
// nesting, so that inputs far deeper than the compiler itself accepts parse,
// the bound ends anything deeper with a clean error, and the stack used at
// the bound stays well inside the 1 MiB the compiler's thread may give us.
//
// The stack is measured, not guessed (`stack_high_water`).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/flat_input.h"
#include "support/golden.h"
#include "support/stack.h"
#include "syntax/syntax.h"
#include "token/limits.h"

namespace velmora {
namespace {

// The stack of the compiler's thread at its smallest. Unoptimised frames
// are several times larger, so those builds get more room.
#ifdef __OPTIMIZE__
constexpr size_t kThreadStack = size_t{1} << 20;
#else
constexpr size_t kThreadStack = size_t{8} << 20;
#endif

// The most stack a parse or an expansion at the nesting bound may use, of
// the 1 MiB a compiler thread may run macros on: the rest is the compiler's
// own frames below us. Most constructs take 100–300 bytes a level, so 2 048
// levels of them stay near half of it; the costliest (functions in function
// bodies, alternatives inside groups of patterns) stay under this.
// Unoptimised frames are several times larger, so only the optimised build
// is held to it.
constexpr size_t kStackBudget = size_t{800} << 10;

// One level of nesting: `before`, then a group of `delimiter` holding
// `inside_before`, the next level and `inside_after`, then `after`. Without a
// delimiter a level is `before`, the next level, `after`. The groups are built
// in code and laid out as flat trees directly, so the nesting can go past the
// lexer's and the buffer's own bound.
struct Nest {
  const char* before;
  std::optional<Delimiter> delimiter;
  const char* inside_before;
  const char* inside_after;
  const char* after;
  // Units of the nesting bound per level: 0 where a loop, not recursion,
  // parses it; more where a level nests more than once (a closure body or
  // a right operand, and then a group).
  size_t units = 1;
  const char* core = "a";
  // Once around the whole nesting: `use` … `;`.
  const char* around_before = "";
  const char* around_after = "";
};

text::TokenStream nested(const Nest& n, size_t levels) {
  text::TokenStream tokens = lex_input(n.core);
  const text::TokenStream before = lex_input(n.before);
  const text::TokenStream inside_before = lex_input(n.inside_before);
  const text::TokenStream inside_after = lex_input(n.inside_after);
  const text::TokenStream after = lex_input(n.after);
  for (size_t i = 0; i < levels; ++i) {
    text::TokenStream level = before;
    if (n.delimiter) {
      text::TokenStream inside = inside_before;
      append(inside, tokens);
      append(inside, inside_after);
      level.push_back(text::Group(*n.delimiter, std::move(inside)));
    } else {
      append(level, tokens);
    }
    append(level, after);
    tokens = std::move(level);
  }
  text::TokenStream around = lex_input(n.around_before);
  append(around, tokens);
  append(around, lex_input(n.around_after));
  return around;
}

std::string describe(const Nest& n) {
  std::string open = n.before;
  if (n.delimiter) {
    open += *n.delimiter == Delimiter::Parenthesis ? " ( "
            : *n.delimiter == Delimiter::Bracket   ? " [ "
                                                   : " { ";
    open += n.inside_before;
  }
  const std::string level = open + " … " + n.inside_after + " " + n.after;
  if (*n.around_before == '\0') return level;
  return std::string(n.around_before) + " " + level + " " + n.around_after;
}

constexpr auto kParen = Delimiter::Parenthesis;
constexpr auto kBracket = Delimiter::Bracket;
constexpr auto kBrace = Delimiter::Brace;

// Every construct through which an expression nests.
const Nest kExpressionNests[] = {
    {"", kParen, "", "", ""},
    {"", kBracket, "", "", ""},
    {"", kBrace, "", "", ""},
    {"f", kParen, "", "", ""},
    {"x", kBracket, "", "", ""},
    {"x.f", kParen, "", "", ""},
    {"", kParen, "a,", "", ""},
    {"", kBracket, "", "; 3", ""},
    {"a +", kParen, "", "", "* b", 2},
    {"a =", kParen, "", "", "", 2},
    {"-", std::nullopt, "", "", "", 0},
    {"!", std::nullopt, "", "", "", 0},
    {"&", std::nullopt, "", "", "", 0},
    {"&mut", std::nullopt, "", "", "", 0},
    {"*", std::nullopt, "", "", "", 0},
    {"||", std::nullopt, "", "", ""},
    {"|x|", std::nullopt, "", "", ""},
    {"move |x: u8|", std::nullopt, "", "", ""},
    {"return", std::nullopt, "", "", ""},
    {"break", std::nullopt, "", "", ""},
    {"..", std::nullopt, "", "", ""},
    {"-", kParen, "", "", ""},
    {"|x|", kParen, "", "", "", 2},
    {"S", kBrace, "a:", "", ""},
    {"S", kBrace, "..", "", ""},
    {"if a", kBrace, "", "", ""},
    {"if a {} else", kBrace, "", "", ""},
    {"if let Some(x) = a", kBrace, "", "", ""},
    {"if", kParen, "", "", "{}", 2},
    {"match x", kBrace, "_ =>", "", ""},
    {"match x", kBrace, "_ if", "=> 1", ""},
    {"match", kParen, "", "", "{}", 2},
    {"loop", kBrace, "", "", ""},
    {"while a", kBrace, "", "", ""},
    {"for x in a", kBrace, "", "", ""},
    {"'a:", kBrace, "", "", ""},
    {"'a: loop", kBrace, "", "", ""},
    {"unsafe", kBrace, "", "", ""},
    {"async", kBrace, "", "", ""},
    {"async move", kBrace, "", "", ""},
    {"const", kBrace, "", "", ""},
    {"!", kBrace, "", "", ""},
    {"", kBrace, "let a =", ";", ""},
    {"", kBrace, "a;", "", ""},
    {"", kBrace, "let a = b else", ";", "", 1, "{}"},
    {"", kBrace, "#![allow(x)] let _ = 1;", "", ""},
    {"", kBrace, "#[a]", "", ""},
    {"#[a]", kParen, "", "", ""},
    // Syntax that rustc gates after parsing it.
    {"yield", std::nullopt, "", "", ""},
    {"do yeet", std::nullopt, "", "", ""},
    {"", kBrace, "become", "", "", 2},
    {"try", kBrace, "", "", ""},
    {"gen", kBrace, "", "", ""},
    {"async gen move", kBrace, "", "", ""},
    {"x.match", kBrace, "_ =>", "", ""},
    {"static gen ||", std::nullopt, "", "", ""},
    {"const move ||", std::nullopt, "", "", ""},
    {"&pin mut", std::nullopt, "", "", "", 0},
    {"builtin # type_ascribe", kParen, "", ", u8", ""},
    {"builtin # wrap_binder", kParen, "", "", ""},
};

struct Outcome {
  bool ok = false;
  bool consumed_all = false;
  std::string message;
};

template <class Parse>
Outcome parse_on_measured_stack(const text::TokenStream& tokens, Parse parse, size_t* high_water) {
  FlatInput input({tokens}, FlatInput::Route::Direct);
  Outcome out;
  *high_water = stack_high_water(kThreadStack, [&] {
    ParseInput in = input.cursor();
    auto result = parse(in);
    out.ok = result.ok();
    out.consumed_all = in.is_empty();
    if (!out.ok) out.message = str(result.error().text);
  });
  return out;
}

// 1 500 units' worth of levels of each construct parse; one level past the
// bound fails with the nesting error; both within the stack budget.
template <class Parse>
void check_nests(const Nest* begin, const Nest* end, Parse parse, size_t* worst) {
  for (const Nest* n = begin; n != end; ++n) {
    SCOPED_TRACE(describe(*n));
    const size_t units = std::max<size_t>(n->units, 1);
    size_t high_water = 0;
    const Outcome deep = parse_on_measured_stack(nested(*n, 1500 / units), parse, &high_water);
    EXPECT_TRUE(deep.ok) << deep.message;
    EXPECT_TRUE(deep.consumed_all);
    const Outcome too_deep =
        parse_on_measured_stack(nested(*n, kMaxParseDepth / units + 1), parse, &high_water);
    if (n->units == 0) {
      EXPECT_TRUE(too_deep.ok && too_deep.consumed_all) << too_deep.message;
    } else {
      EXPECT_FALSE(too_deep.ok);
      EXPECT_TRUE(too_deep.message.ends_with("is nested too deeply")) << too_deep.message;
    }
    std::printf("[figures] stack at the bound %7zu bytes (%3zu per level): %s\n", high_water,
                high_water / (kMaxParseDepth / units + 1), describe(*n).c_str());
#ifdef __OPTIMIZE__
    EXPECT_LT(high_water, kStackBudget);
#endif
    *worst = std::max(*worst, high_water);
  }
}

// The nests above reach the parser as flat trees laid out directly, past
// the buffer's bound; within it, that layout is the decoder's own, record
// for record.
TEST(ParseDepth, DirectLayoutIsTheDecodedOne) {
  const Nest samples[] = {
      {"", kBrace, "let a = b else", ";", "", 1, "{}"},
      {"r#match", kParen, "'a: x,", "; 1.5e3", "#[a]"},
      {"S", kBracket, "A |", "", "::<T>"},
  };
  for (const Nest& n : samples) {
    SCOPED_TRACE(describe(n));
    const text::TokenStream tokens = nested(n, 50);
    FlatInput buffer({tokens});
    FlatInput direct({tokens}, FlatInput::Route::Direct);
    const TokenStream a = buffer.stream(), b = direct.stream();
    ASSERT_EQ(a.end - a.begin, b.end - b.begin);
    for (const TokenTree *x = a.begin, *y = b.begin; x != a.end; ++x, ++y) {
      const size_t record = static_cast<size_t>(x - a.begin);
      EXPECT_EQ(x->kind, y->kind) << "record " << record;
      EXPECT_EQ(x->flag, y->flag) << "record " << record;
      EXPECT_EQ(x->ch, y->ch) << "record " << record;
      EXPECT_EQ(x->tree, y->tree) << "record " << record;
      EXPECT_EQ(x->size, y->size) << "record " << record;
      EXPECT_EQ(str(x->text), str(y->text)) << "record " << record;
    }
  }
}

TEST(ParseDepth, ExpressionsNestOneUnitPerLevel) {
  size_t worst = 0;
  check_nests(std::begin(kExpressionNests), std::end(kExpressionNests), parse_expression, &worst);
  std::printf("[figures] deepest expression stack: %zu bytes\n", worst);
}

const Nest kPatternNests[] = {
    {"", kParen, "", ",", ""},
    {"", kBracket, "", "", ""},
    {"S", kParen, "", "", ""},
    {"S", kBrace, "a:", "", ""},
    {"A |", kParen, "", "", ""},
    {"&", std::nullopt, "", "", ""},
    {"&mut", std::nullopt, "", "", ""},
    {"box", std::nullopt, "", "", ""},
    {"x @", std::nullopt, "", "", ""},
    {"ref x @", std::nullopt, "", "", ""},
    // Syntax that rustc gates after parsing it.
    {"", kParen, "", "if c", ""},
    {"&pin mut", std::nullopt, "", "", ""},
    {"builtin # deref", kParen, "", "", ""},
    {"mut ref x @", std::nullopt, "", "", ""},
};

TEST(ParseDepth, PatternsNestOneUnitPerLevel) {
  size_t worst = 0;
  check_nests(std::begin(kPatternNests), std::end(kPatternNests), parse_pattern, &worst);
  std::printf("[figures] deepest pattern stack: %zu bytes\n", worst);
}

const Nest kTypeNests[] = {
    {"", kParen, "", ",", ""},
    {"", kParen, "", "", ""},
    {"", kBracket, "", "", ""},
    {"", kBracket, "", "; 3", ""},
    {"&", std::nullopt, "", "", ""},
    {"&'a mut", std::nullopt, "", "", ""},
    {"*const", std::nullopt, "", "", ""},
    {"Vec<", std::nullopt, "", "", ">"},
    {"HashMap<K,", std::nullopt, "", "", ">"},
    {"a::B<", std::nullopt, "", "", ">::C"},
    {"fn", kParen, "", "", ""},
    {"fn() ->", std::nullopt, "", "", ""},
    {"<", std::nullopt, "", "", "as Tr>::X"},
    {"<T as", std::nullopt, "", "", ">::X"},
    // Three levels: the generic argument, the trait object, its `Fn(…)`.
    {"Box<dyn Fn", kParen, "", "", ">", 3},
    // Two: the trait object, and the return type of its `Fn(…) ->`.
    {"impl Fn() ->", std::nullopt, "", "", "", 2},
    // Syntax that rustc gates after parsing it.
    {"unsafe<'a>", std::nullopt, "", "", ""},
    {"&pin mut", std::nullopt, "", "", ""},
    {"Box<dyn [const] Fn", kParen, "", "", ">", 3},
};

TEST(ParseDepth, TypesNestOneUnitPerLevel) {
  size_t worst = 0;
  check_nests(std::begin(kTypeNests), std::end(kTypeNests), parse_type, &worst);
  std::printf("[figures] deepest type stack: %zu bytes\n", worst);
}

// Every construct through which an item nests: a function's body, a use
// tree's braces, and a module, whose body is stepped over whole.
const Nest kItemNests[] = {
    {"mod m", kBrace, "", "", "", 0, "struct S;"},
    {"fn f()", kBrace, "", "", "", 1, "struct S;"},
    {"a::", kBrace, "", "", "", 1, "b", "use", ";"},
};

TEST(ParseDepth, ItemsNestOneUnitPerLevel) {
  size_t worst = 0;
  check_nests(std::begin(kItemNests), std::end(kItemNests), parse_item, &worst);
  std::printf("[figures] deepest item stack: %zu bytes\n", worst);
}

}  // namespace
}  // namespace velmora
