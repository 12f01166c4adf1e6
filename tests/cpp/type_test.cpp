// Where a type or a path ends, and how it fails.
//
// Each accepted row is an input and the tokens that must be left after the
// type: the consumed tokens must be the input's own first trees, with the
// cursor on the first tree of the rest. The splits where this parser and
// rustc could disagree were checked against rustc's `$t:ty` matcher.
#include <gtest/gtest.h>

#include <string>

#include "support/flat_input.h"
#include "support/golden.h"
#include "support/parse_rows.h"
#include "support/stack.h"
#include "syntax/parse_input.h"
#include "syntax/path.h"
#include "syntax/syntax.h"
#include "text/lexer.h"
#include "text/printer.h"

namespace velmora {
namespace {

const Split kTypes[] = {
    // Paths and their generic arguments.
    {"u8", ""},
    {"Self", ""},
    {"::std::vec::Vec<u8>", ""},
    {"crate::a::B", ""},
    {"self::a", ""},
    {"super::super::A", ""},
    {"Self::Item", ""},
    {"a::Self", ""},
    {"r#try::a", ""},
    {"union::auto::default::macro_rules::safe::raw", ""},
    {"Vec<u8>, x", ", x"},
    {"Vec::<u8>, x", ", x"},
    {"T::<>", ""},
    {"HashMap<K, V>, x", ", x"},
    {"Vec<Vec<u8>>, x", ", x"},
    {"Vec<Vec<Vec<u8>>>", ""},
    {"Vec<u8>>=y", ">=y"},
    {"Vec<Vec<u8>>>=y", ">=y"},
    {"Vec<u8>= v", "= v"},
    {"Vec<u8>>> x", ">> x"},
    {"Vec<<T as Tr>::Out>", ""},
    {"Foo<'a, 'static, '_>", ""},
    {"Foo<3, -1, - 2, true, false, 'c', \"s\", {N + 1}, N>", ""},
    {"Foo<-1>", ""},
    {"Foo<{ N }>", ""},
    {"Foo<Item = u8>", ""},
    {"Foo<Item=u8, Item: Send + Sync, Item<'a> = &'a u8>", ""},
    {"Foo<Item = 3, Other = -1, Block = { 1 }>", ""},
    {"Foo<Item: 'a + ?Sized>", ""},
    {"Foo<Item = Vec<u8>>", ""},
    {"Foo<Item<u8>::Out>", ""},
    {"Foo<Tr + Send>", ""},
    {"Foo<dyn Tr + Send, impl Fn()>", ""},
    {"Fn(u8, u16) -> u8", ""},
    {"Fn(u8,) -> u8, x", ", x"},
    {"FnOnce()", ""},
    {"a::Fn() -> Vec<u8>", ""},
    // Qualified paths.
    {"<T>::A", ""},
    {"<T as Iterator>::Item", ""},
    {"<Vec<T> as IntoIterator>::Item::Assoc<u8>", ""},
    {"<<T as A>::B as C>::D", ""},
    {"<dyn A + B>::X", ""},
    {"<T as Tr<Item = u8>>::Out, x", ", x"},
    // References, pointers, slices, arrays, tuples.
    {"&u8", ""},
    {"&'a mut T", ""},
    {"&&u8", ""},
    {"& &mut u8", ""},
    {"&'static str, x", ", x"},
    {"&self", ""},
    {"*const u8", ""},
    {"*mut *const u8", ""},
    {"[u8]", ""},
    {"[u8; 4]", ""},
    {"[u8; N + 1]", ""},
    {"[[u8; 2]; 3 * 4]", ""},
    {"[Vec<u8>; { N }]", ""},
    {"()", ""},
    {"(u8)", ""},
    {"(u8,)", ""},
    {"(u8, u16, )", ""},
    {"((), (u8,), [u8; 2])", ""},
    {"(A) + Send", ""},
    // Function pointers.
    {"fn()", ""},
    {"fn() -> !", ""},
    {"fn(u8, ...) -> u8", ""},
    {"unsafe extern \"C\" fn(x: u8, ...) -> u8", ""},
    {"extern fn()", ""},
    {"extern \"C\" fn(_: u8)", ""},
    {"for<'a> fn(&'a u8) -> &'a u8", ""},
    {"for<'a, 'b> unsafe fn(&'a u8, &'b u8)", ""},
    {"for<'a: 'b, T: Copy> fn(T)", ""},
    {"fn(_: u8, #[attr] b: u16, r#type: u8)", ""},
    {"fn() -> u8, x", ", x"},
    {"fn() -> fn() -> u8", ""},
    // Trait objects and `impl` types.
    {"impl Trait", ""},
    {"impl Trait + 'a + ?Sized", ""},
    {"impl Iterator<Item = u8> + Send", ""},
    {"impl Fn(u8,) -> u8 + Send +, x", ", x"},
    {"impl ?Sized + A", ""},
    {"impl (A) + (?Sized)", ""},
    {"impl async Fn()", ""},
    {"impl use<'a, T> + Tr", ""},
    {"impl", ""},
    {"dyn Trait + Send", ""},
    {"dyn Fn() -> A + Send", ""},
    {"dyn for<'a> Tr<'a>", ""},
    {"dyn 'a", ""},
    {"dyn ~const A + const B", ""},
    {"dyn ::std::any::Any + Send", ""},
    {"Trait + Send", ""},
    {"'a + Tr", ""},
    {"?Sized", ""},
    {"for<'a> Fn(&'a T) + Send", ""},
    {"for<'a> Tr<'a>", ""},
    // Never, inferred, macros.
    {"!", ""},
    {"_", ""},
    {"m!(x)", ""},
    {"a::m![x] , y", ", y"},
    {"m! { x }", ""},
    // Where a type stops.
    {"u8 { }", "{ }"},
    {"T where T: Copy", "where T: Copy"},
    {"u8 = 3", "= 3"},
    {"[u8; 4]; 3", "; 3"},
    {"u8 as u16", "as u16"},
    {"T: Copy", ": Copy"},
    {"T => x", "=> x"},
    {"T | U", "| U"},
    {"u8 > 3", "> 3"},
};

// Types that rustc parses and gates afterwards, and the names of older
// editions, each checked against rustc's `$t:ty` with the features on.
const Split kGatedAndEditionTypes[] = {
    {"unsafe<> u8, z", ", z"}, {"unsafe<'a> &'a u8 = x", "= x"},
    {"Vec<unsafe<> u8>", ""},  {"&pin mut u8, z", ", z"},
    {"&'a pin const u8", ""},  {"impl [const] Tr + Send, z", ", z"},
    {"impl ~const Tr", ""},    {"impl for<'a> async Fn(&'a u8) + Send", ""},
    {"Tr<f(..): Send>", ""},   {"T::f(..), z", ", z"},
    {"dyn::x::Y, z", ", z"},   {"Box<dyn ::std::fmt::Debug + Send>", ""},
    {"Vec<try>", ""},          {"async", ""},
};

TEST(Type, GatedSyntaxAndOlderEditionNames) {
  for (const Split& row : kGatedAndEditionTypes) expect_split(parse_type, row);
}

TEST(Type, EndsWhereRustcEndsIt) {
  for (const Split& row : kTypes) expect_split(parse_type, row);
}

// Without `+`, as a cast or a reference target takes a type.
const Split kTypesWithoutPlus[] = {
    {"u8 + 1", "+ 1"},         {"Trait + Send", "+ Send"}, {"Box<dyn A + Send> + x", "+ x"},
    {"fn() -> u8 + 1", "+ 1"}, {"&u8 + 1", "+ 1"},         {"Vec<u8>>=y", ">=y"},
    {"Vec<u8>>>=y", ">>=y"},   {"(u8, u16) - 1", "- 1"},
};

TEST(Type, WithoutPlusStopsBeforeIt) {
  for (const Split& row : kTypesWithoutPlus) expect_split(parse_type_no_plus, row);
}

const Failure kTypeFailures[] = {
    {"impl [const] ?Sized", "`[const]` trait not allowed with `?` trait polarity modifier", "1:14"},
    {"", "unexpected end of input, expected a type", "call site"},
    {"struct", "expected a type", "1:1"},
    {"{ u8 }", "expected a type", "1:1"},
    {"1", "expected a type", "1:1"},
    {"*u8", "expected `mut` or `const` keyword in raw pointer type", "1:2"},
    {"fn() -> A + Send", "expected a path on the left-hand side of `+`", "1:11"},
    {"[u8] + Send", "expected a path on the left-hand side of `+`", "1:6"},
    {"(u8, u16) + Send", "expected a path on the left-hand side of `+`", "1:11"},
    {"impl + A", "expected a path on the left-hand side of `+`", "1:6"},
    {"&dyn A + Send", "ambiguous `+` in a type", "1:2"},
    {"*const dyn A + Send", "ambiguous `+` in a type", "1:8"},
    {"a::fn", "expected identifier, found keyword `fn`", "1:4"},
    {"a::_", "expected identifier, found reserved identifier `_`", "1:4"},
    {"a::", "unexpected end of input, expected identifier", "call site"},
    {"Vec<u8", "unexpected end of input, expected `,` or `>`", "call site"},
    {"Vec<u8 u16>", "expected `,` or `>`", "1:8"},
    {"Vec<,>", "expected a type", "1:5"},
    {"[u8 u8]", "unexpected token", "1:5"},
    {"[u8; ]", "unexpected end of input, expected an expression", "1:6"},
    {"(u8 u8)", "expected `,`", "1:5"},
    {"<T>", "unexpected end of input, expected `::`", "call site"},
    {"<T as Tr>x", "expected `::`", "1:10"},
    {"<T as Tr", "unexpected end of input, expected `>`", "call site"},
    {"<T>::", "unexpected end of input, expected identifier", "call site"},
    {"dyn ~A", "expected `const`", "1:6"},
    {"dyn ?", "unexpected end of input, expected a trait bound", "call site"},
    {"fn", "unexpected end of input, expected `(`", "call site"},
    {"unsafe u8", "expected `fn`", "1:8"},
    {"fn(u8 u8)", "expected `,`", "1:7"},
    {"Fn(u8) -> ", "unexpected end of input, expected a type", "call site"},
    {"for<'a>", "unexpected end of input, expected identifier", "call site"},
    {"for<1> fn()", "expected a generic parameter", "1:5"},
};

TEST(Type, FailuresSayWhatWasExpectedWhere) {
  for (const Failure& row : kTypeFailures) expect_failure(parse_type, row);
  // Where no `+` may follow, one after a trait object is ambiguous; rustc
  // says so at the keyword.
  expect_failure(parse_type_no_plus, {"dyn A + Send", "ambiguous `+` in a type", "1:1"});
  expect_failure(parse_type_no_plus, {"impl A + B", "ambiguous `+` in a type", "1:1"});
}

TEST(Type, MissingTypeAtTheEndOfAGroupPointsAtItsClosingDelimiter) {
  FlatInput source("Vec<(u8, fn(u8) -> )>");
  ParseInput in = source.cursor();
  Result<Type> t = parse_type(in);
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(str(t.error().text), "unexpected end of input, expected a type");
  EXPECT_EQ(place(source.source(), t.error().start), "1:20");
}

// A type that a `macro_rules!` matcher captured (`$t:ty`) reaches the
// macro inside a group without delimiters, and stands as one type.
TEST(Type, UndelimitedGroupHoldsOneType) {
  const struct {
    const char* inside;
    const char* around;  // `#` marks where the group goes
    const char* outcome;
  } rows[] = {
      {"dyn A + Send", "Box<#>", "ok"},
      {"u8", "&#", "ok"},
      {"u8", "[#; 2]", "ok"},
      {"u8 u8", "Vec<#>", "unexpected token"},
      {"", "Vec<#>", "unexpected end of input, expected a type"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.around);
    const std::string around = row.around;
    const size_t hole = around.find('#');
    text::TokenStream tokens =
        lex_input(around.substr(0, hole) + "__hole__" + around.substr(hole + 1));
    // Put the group where the placeholder identifier is, at any depth.
    std::function<void(text::TokenStream&)> fill = [&](text::TokenStream& stream) {
      for (text::TokenTree& t : stream) {
        if (t.is_ident("__hole__")) {
          t = text::Group(Delimiter::None, lex_input(row.inside));
        } else if (const text::Group* g = t.group()) {
          text::TokenStream inner = g->tokens();
          fill(inner);
          t = text::Group(g->delimiter, std::move(inner), g->span);
        }
      }
    };
    fill(tokens);
    FlatInput input({tokens});
    ParseInput in = input.cursor();
    Result<Type> t = parse_type(in);
    EXPECT_EQ(t.ok() ? (in.is_empty() ? "ok" : "left tokens") : str(t.error().text), row.outcome);
  }
}

const Split kExpressionPaths[] = {
    {"a", ""},
    {"a::b::c", ""},
    {"::a", ""},
    {"a::<T>::b", ""},
    {"Vec::<u8>::new", ""},
    {"f::<A, B>(x)", "(x)"},
    {"a < b", "< b"},
    {"Vec<u8>", "<u8>"},
    {"a::b!(x)", "!(x)"},
    {"Fn(u8)", "(u8)"},
    {"S { x }", "{ x }"},
    {"<T>::f", ""},
    {"<T as Tr>::f::<u8>", ""},
    {"<Vec<u8> as Tr<u8>>::f", ""},
    {"self::a", ""},
    {"r#match", ""},
};

TEST(Path, ExpressionStyleNeedsTheTurbofish) {
  for (const Split& row : kExpressionPaths) {
    expect_status_split([](ParseInput& in) { return parse_path(in, PathStyle::Expression); }, row);
  }
}

const Split kTypePaths[] = {
    {"Vec<u8>", ""},       {"Vec::<u8>", ""},
    {"Fn(u8) -> u8", ""},  {"Fn(u8) -> u8 + Send", "+ Send"},
    {"a::b<c>::d<e>", ""},
};

// `$crate` reaches a macro as one identifier; the lexer cannot spell it.
TEST(Path, DollarCrateIsAFirstSegment) {
  text::TokenStream tokens = lex_input("x::a::b");
  tokens[0] = text::make_ident("$crate");
  FlatInput input({tokens});
  ParseInput in = input.cursor();
  ASSERT_TRUE(parse_path(in, PathStyle::Expression).ok());
  EXPECT_TRUE(in.is_empty());
}

TEST(Path, TypeStyleTakesAnglesAndParentheses) {
  for (const Split& row : kTypePaths) {
    expect_status_split([](ParseInput& in) { return parse_path(in, PathStyle::Type); }, row);
  }
}

TEST(Path, PeekPathStart) {
  const struct {
    const char* input;
    bool starts;
  } rows[] = {
      {"a", true},
      {"::a", true},
      {"<T>::a", true},
      {"self", true},
      {"Self", true},
      {"super", true},
      {"crate", true},
      {"r#fn", true},
      {"union", true},
      {"default", true},
      {"fn", false},
      {"_", false},
      {"match", false},
      {"1", false},
      {"(a)", false},
      {"<= a", false},
      {"'a", false},
      {"yield", false},
      {"box", false},
      {":a", false},
      // Keywords of newer editions only: identifiers in a 2015 crate.
      {"async", true},
      {"await", true},
      {"dyn", true},
      {"try", true},
      {"gen", true},
  };
  for (const auto& row : rows) {
    FlatInput tokens(row.input);
    EXPECT_EQ(peek_path_start(tokens.cursor()), row.starts) << row.input;
  }
}

// Generic parameters, bounds and where clauses, as items use them.
const Split kGenericParams[] = {
    {"<T>()", "()"},
    {"<>()", "()"},
    {"<'a, 'b: 'a + 'static, T: Clone + 'a = u8, const N: usize = 3,>", ""},
    {"<const N: usize = { 1 + 2 }, const M: i8 = -1, const P: bool = Q>", ""},
    {"<#[cfg(x)] T, #[a] 'a>", ""},
    {"<T: ?Sized + for<'a> Fn(&'a u8)>", ""},
    {"<T: Iterator<Item = Vec<u8>>>", ""},
    {"<T: Iterator<Item = Vec<u8>>>=", "="},
    {"<T:>", ""},
    {"(x)", "(x)"},
};

TEST(Generics, ParametersEndAtTheirClosingAngle) {
  for (const Split& row : kGenericParams) expect_status_split(parse_generic_params, row);
}

const Split kWhereClauses[] = {
    {"where T: Copy {}", "{}"},
    {"where T: Copy, {}", "{}"},
    {"where T: Copy + 'a, 'a: 'b + 'c, U: ;", ";"},
    {"where for<'a> &'a T: IntoIterator = u8;", "= u8;"},
    {"where [T; 1]: A, (A, B): C, <T as Tr>::Out: D {}", "{}"},
    {"where T: Fn() -> u8 {}", "{}"},
    {"where {}", "{}"},
    {"where", ""},
    {"{ }", "{ }"},
};

TEST(Generics, WhereClausesEndBeforeBodySemicolonOrEquals) {
  for (const Split& row : kWhereClauses) expect_status_split(parse_where_clause, row);
}

const Failure kGenericFailures[] = {
    {"<1>", "expected a generic parameter", "1:2"},
    {"<T U>", "expected `,` or `>`", "1:4"},
    {"<const N>", "expected `:`", "1:9"},
    {"<'a: T>", "expected `,` or `>`", "1:6"},
};

TEST(Generics, ParameterFailures) {
  for (const Failure& row : kGenericFailures) expect_failure(parse_generic_params, row);
}

TEST(Generics, WherePredicateNeedsAColon) {
  FlatInput source("where T Copy {}");
  ParseInput in = source.cursor();
  Status status = parse_where_clause(in);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(str(status.error().text), "expected `:`");
  EXPECT_EQ(place(source.source(), status.error().start), "1:9");
}

// Nesting without groups: every level of `&` or `Vec<` enters the type
// rule again, and the bound ends it cleanly.
TEST(Type, DeepNestingEndsInAnError) {
  for (const char* level : {"&", "Vec<", "*const ", "[", "fn() -> "}) {
    SCOPED_TRACE(level);
    std::string text;
    for (int i = 0; i < 100000; ++i) text += level;
    text += "u8";
    text::TokenStream tokens;
    if (std::string_view(level) == "[") {
      // Groups are built in code, laid out past a buffer's bound: the lexer
      // stops at its own depth bound. Freeing a nested tree recurses, so it
      // stays a few times the bound.
      tokens = lex_input("u8");
      for (int i = 0; i < 3000; ++i) {
        tokens = text::TokenStream{text::Group(Delimiter::Bracket, std::move(tokens))};
      }
    } else {
      tokens = lex_input(text);
    }
    FlatInput input({tokens}, FlatInput::Route::Direct);
    ParseInput in = input.cursor();
    Result<Type> t = parse_type(in);
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(str(t.error().text), "type is nested too deeply");
  }
}

TEST(Type, NestingBelowTheBoundIsAccepted) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "Vec<&[";
  text += "u8";
  for (int i = 0; i < 300; ++i) text += "]>";
  FlatInput tokens(text);
  ParseInput in = tokens.cursor();
  Result<Type> t = parse_type(in);
  ASSERT_TRUE(t.ok()) << str(t.error().text);
  EXPECT_TRUE(in.is_empty());
}

// Long lists are loops, not nesting: far more elements than the depth
// bound are accepted.
TEST(Type, LongFlatListsAreNotNesting) {
  const FlatList lists[] = {
      {"Foo<", "u8", ", ", ">"}, {"(", "u8", ", ", ")"},   {"dyn A", "", " + B", ""},
      {"", "a", "::", ""},       {"fn(", "u8", ", ", ")"},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.open);
    expect_whole(parse_type, flat_list(list, 50000));
  }
}

// The parser runs on the compiler's thread: at the depth bound, every
// kind of type nesting must fit in a small stack.
TEST(Type, DeepestNestingFitsInOneMebibyteOfStack) {
  const struct {
    const char* open;
    const char* close;
  } levels[] = {
      {"&", ""},       {"Vec<", ">"},     {"fn() -> ", ""}, {"dyn Fn() -> ", ""},
      {"<", ">::x"},   {"impl Tr<", ">"}, {"Fn(", ")"},     {"for<'a> fn(", ")"},
      {"*const ", ""}, {"(", ",)"},       {"[", "; 1]"},
  };
  for (const auto& level : levels) {
    SCOPED_TRACE(level.open);
    // Deeper than the bound where groups allow it: the lexer has its own.
    const int n =
        std::string_view(level.open).find_first_of("([") == std::string_view::npos ? 3000 : 1000;
    std::string text;
    for (int i = 0; i < n; ++i) text += level.open;
    text += "u8";
    for (int i = 0; i < n; ++i) text += level.close;
    FlatInput input(text);
    const std::string outcome = outcome_on_bound_stack(input, parse_type);
    EXPECT_TRUE(outcome == "ok" || outcome == "type is nested too deeply" ||
                outcome == "expression is nested too deeply")
        << outcome;
  }
}

}  // namespace
}  // namespace velmora
