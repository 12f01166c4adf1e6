// Items as they stand in a block: where each ends, which statements begin
// one, and the function item that the async test attribute takes apart.
//
// The item splits were checked against rustc's `$i:item` matcher; the
// item/expression decisions follow rustc's statement parser.
#include <gtest/gtest.h>

#include <string>

#include "support/flat_input.h"
#include "support/golden.h"
#include "support/parse_rows.h"
#include "syntax/function_item.h"
#include "syntax/parse_input.h"
#include "syntax/syntax.h"
#include "text/lexer.h"
#include "text/printer.h"

namespace velmora {
namespace {

// The place of `t` among the top-level trees of `s`.
size_t position_in(TokenStream s, const TokenTree* t) {
  size_t i = 0;
  // The match is by address, so an equal token elsewhere does not count. A `t` that is not found
  // gives the number of top-level trees, one past the last valid place, and not an error value.
  for (const TokenTree* at = s.begin; at != s.end && at != t; at = at->next()) ++i;
  return i;
}

// A row pairs the source with what must be left after the item, so the trailing `x` catches a
// parser that reads too far. A `;` belongs to the item only where its form needs one: `struct S;
// x` leaves `x`, but `enum E {} ; x` leaves `; x`. Some rows pin a choice made by looking ahead:
// `impl <T as X>::Y {}` starts a qualified path where `impl < T > X {}` starts generics, whatever
// the spacing, and `fn f(self::X: u8) {}` has a path pattern and no receiver.
const Split kItems[] = {
    // Functions: qualifiers, generics, receivers, parameters, bodies.
    {"fn f() {} x", "x"},
    {"fn f(); x", "x"},
    {"pub fn f<T: Copy>(x: T) -> T where T: Clone { x } x", "x"},
    {"const fn f() {}", ""},
    {"const fn f();", ""},
    {"async fn f() {}", ""},
    {"unsafe fn f() {}", ""},
    {"const async unsafe extern \"C\" fn f() {}", ""},
    {"extern fn f() {}", ""},
    {"extern \"C\" fn f() {}", ""},
    {"extern r\"C\" fn f() {}", ""},
    {"safe fn f();", ""},
    {"default fn f() {}", ""},
    {"fn f<>() {}", ""},
    {"fn f(self) {}", ""},
    {"fn f(&self, x: u8) {}", ""},
    {"fn f(&mut self,) {}", ""},
    {"fn f(&'a mut self) {}", ""},
    {"fn f(mut self: Box<Self>) {}", ""},
    {"fn f(self: &Self) {}", ""},
    {"fn f(self::X: u8) {}", ""},
    {"fn f(#[attr] x: u8, (a, b): (u8, u8), S { c }: S, _: u8, mut m: u8, &r: &u8) {}", ""},
    {"unsafe extern \"C\" fn f(x: u8, ...) {}", ""},
    {"fn f() -> impl Iterator<Item = u8> + Send {}", ""},
    {"fn f() -> u8 where {} x", "x"},
    {"fn f() where T: for<'a> Fn(&'a u8) -> u8 {} x", "x"},
    {"fn f() { let x = 1; x } y", "y"},
    {"fn f() { fn g() {} struct S; g() } y", "y"},
    // Structs, enums, unions.
    {"struct S; x", "x"},
    {"struct S<T>(T) where T: X; x", "x"},
    {"struct S where T: X { } x", "x"},
    {"struct S { a: u8, pub b: u8, } x", "x"},
    {"pub(crate) struct S(pub (u8)); x", "x"},
    {"struct S<T: Tr<X = u8>>(T); x", "x"},
    {"enum E { A = 1, B(u8), C { x: u8 } } x", "x"},
    {"enum E {} ; x", "; x"},
    {"enum E<T> where T: Copy { A(T) }", ""},
    {"union U { a: u8 } x", "x"},
    {"union U<T> where T: Copy { a: T }", ""},
    // Traits and impls.
    {"trait T {} x", "x"},
    {"trait T: {} x", "x"},
    {"unsafe trait T {}", ""},
    {"auto trait A {}", ""},
    {"unsafe auto trait A {}", ""},
    {"pub trait T<A>: Sized + Clone where A: Copy { fn f(); }", ""},
    {"trait A = B + C; x", "x"},
    {"trait A = ;", ""},
    {"trait A<T> = B<T> where T: C;", ""},
    {"impl S {} x", "x"},
    {"impl<T> Tr for S<T> where T: Copy {}", ""},
    {"impl<T> Tr for T where T: A, {} x", "x"},
    {"unsafe impl<T> Send for X<T> {}", ""},
    {"impl<T> !Tr for X {}", ""},
    {"impl <T as X>::Y {}", ""},
    {"impl <T>::Y {}", ""},
    {"impl dyn Tr {}", ""},
    {"impl Tr for dyn A + Send {} x", "x"},
    {"impl<> X {}", ""},
    {"impl < T > X {}", ""},
    {"impl<const N: usize> X {}", ""},
    {"impl<T> const Tr for X {}", ""},
    {"impl<'a, T: 'a> Tr<'a> for &'a T {}", ""},
    {"impl<#[cfg(x)] T> X<T> {}", ""},
    {"impl<T = u8> X<T> {}", ""},
    // Modules, imports, extern items.
    {"mod m; x", "x"},
    {"mod m { fn f() {} } x", "x"},
    {"unsafe mod m {}", ""},
    {"pub(in a::b) mod m;", ""},
    {"pub(self) fn f() {} x", "x"},
    {"pub(super) fn f() {} x", "x"},
    {"use a::{self, b as c, d::*}; x", "x"},
    {"use ::{a}; x", "x"},
    {"use {a, b};", ""},
    {"use a as _;", ""},
    {"use *;", ""},
    {"use ::*;", ""},
    {"use a::{};", ""},
    {"use a::b::{*};", ""},
    {"use super::*;", ""},
    {"use crate::a::{b::{c, d}, e,};", ""},
    {"pub use self::a;", ""},
    {"use r#try;", ""},
    {"extern crate a;", ""},
    {"extern crate self as x;", ""},
    {"extern crate a as _;", ""},
    {"extern \"C\" { fn f(); } x", "x"},
    {"unsafe extern \"C\" {} x", "x"},
    {"extern {}", ""},
    // Constants, statics, type aliases.
    {"const X: u8 = 1; x", "x"},
    {"const _: u8 = 1;", ""},
    {"const X: u8;", ""},
    {"pub const X: [u8; 2] = [1, 2];", ""},
    {"const X: Vec<u8> = Vec::new();", ""},
    {"static X: u8 = 1;", ""},
    {"static mut X: u8 = 1;", ""},
    {"static X: u8;", ""},
    {"static union: u8 = 1;", ""},
    {"type A = B; x", "x"},
    {"type A<T> where T: X = T;", ""},
    {"type A: B;", ""},
    {"type A = B where T: C;", ""},
    {"type A<T> = T where T: C; x", "x"},
    // Macros.
    {"macro_rules! m { } x", "x"},
    {"macro_rules! m ( ); x", "x"},
    {"macro_rules! m [ ]; x", "x"},
    {"macro_rules!{} x", "x"},
    {"m!{} x", "x"},
    {"m!(); x", "x"},
    {"a::b![]; x", "x"},
    {"::a::m! { } x", "x"},
    // Attributes, doc comments.
    {"#[derive(Debug)] struct S; x", "x"},
    {"#[a] #[b] pub fn f() {} x", "x"},
    {"/// doc\nfn f() {}", ""},
    // Items that rustc parses and gates afterwards.
    {"macro m() {} x", "x"},
    {"macro m { () => {} } x", "x"},
    {"pub macro m($x:expr) { $x } x", "x"},
    {"reuse Tr::f; x", "x"},
    {"reuse Tr::{f, g}; x", "x"},
    {"reuse Tr::f { self.0 } x", "x"},
    {"reuse <S as Tr>::f; x", "x"},
    {"reuse impl Tr for S { self.0 } x", "x"},
    {"const trait T {} x", "x"},
    {"const impl Tr for S {} x", "x"},
    {"gen fn f() {} x", "x"},
    {"async gen fn f() {} x", "x"},
    {"final fn f() {} x", "x"},
    {"pub final const X: u8 = 1; x", "x"},
    {"final impl Tr for S {} x", "x"},
    // Names in a 2015 crate.
    {"fn async() {} x", "x"},
    {"struct try; x", "x"},
};

TEST(Item, EndsWhereRustcEndsIt) {
  for (const Split& row : kItems) expect_status_split(parse_item, row);
}

// A row gives the input, the message and the place as line:column, both counted from 1. Input that
// ends at the top level has no token to point at and reports the call site. Input that ends inside
// a group points at the closing delimiter: in `fn f(u8) {}` the missing `:` is reported at 1:8,
// the `)`. A change that moves an error to another token fails here even if its message stays the
// same.
const Failure kItemFailures[] = {
    {"", "unexpected end of input, expected an item", "call site"},
    {"x", "expected an item", "1:1"},
    {"#[a]", "unexpected end of input, expected an item", "call site"},
    {"pub x", "visibility `pub` is not followed by an item", "1:5"},
    {"pub(crate) let x = 1;", "visibility `pub` is not followed by an item", "1:12"},
    // `final` qualifies functions, constants, type aliases and impls only.
    {"final struct S;", "expected an item", "1:1"},
    {"final m!();", "expected an item", "1:1"},
    {"fn f() x", "expected `{`", "1:8"},
    {"fn f", "unexpected end of input, expected `(`", "call site"},
    {"fn f(u8) {}", "unexpected end of input, expected `:`", "1:8"},
    {"fn f(x: u8,,) {}", "expected a pattern", "1:12"},
    {"fn match() {}", "expected identifier, found keyword `match`", "1:4"},
    {"async const fn f() {}", "expected an item", "1:1"},
    {"struct S", "unexpected end of input, expected `{`, `(` or `;`", "call site"},
    {"struct S(u8)", "unexpected end of input, expected `;`", "call site"},
    {"struct fn;", "expected identifier, found keyword `fn`", "1:8"},
    {"struct _;", "expected identifier, found reserved identifier `_`", "1:8"},
    {"enum E;", "expected `{`", "1:7"},
    {"union U;", "expected `{`", "1:8"},
    {"impl !Tr {}", "inherent impls cannot be negative", "1:6"},
    {"impl X for {}", "expected a type", "1:12"},
    {"use a::{b c};", "expected `,`", "1:11"},
    {"use a::;", "expected identifier", "1:8"},
    {"use a::::b;", "expected identifier", "1:8"},
    {"use a::<b>;", "expected identifier", "1:8"},
    {"unsafe auto x {}", "expected `trait`", "1:13"},
    {"use a", "unexpected end of input, expected `;`", "call site"},
    {"use a::b as c::d;", "expected `;`", "1:14"},
    {"const X = 1;", "expected `:`", "1:9"},
    {"const X: u8 = ;", "expected an expression", "1:15"},
    {"static mut: u8 = 1;", "expected identifier", "1:11"},
    {"macro_rules! m ( )",
     "unexpected end of input, macros that expand to items must be delimited with braces or "
     "followed by a semicolon",
     "call site"},
    {"m!() x",
     "macros that expand to items must be delimited with braces or followed by a semicolon", "1:6"},
    {"extern crate;", "expected identifier", "1:13"},
    {"mod;", "expected identifier", "1:4"},
    {"type A = ;", "expected a type", "1:10"},
    {"fn f() { let }", "unexpected end of input, expected a pattern", "1:14"},
};

// The place tells how far the parser had committed. `pub x` fails at `x`, since the visibility was
// already accepted, while `final struct S;` fails at 1:1 because `final` does not begin an item in
// front of `struct`.
TEST(Item, FailuresSayWhatWasExpectedWhere) {
  for (const Failure& row : kItemFailures) expect_failure(parse_item, row);
}

// What a statement in a block begins with: an item, or an expression (or
// `let`). A macro invocation is an item only where rustc makes it a
// statement on its own: braces not continued by `.` or `?`, or other
// delimiters followed by `;`.
TEST(Item, PeekDecidesBetweenItemAndExpression) {
  // Contextual words such as `union`, `auto` and `default` count as item starts only when the next
  // tokens fit, so `union U {}` is an item and `union::f()` is not. `const`, `static`, `async` and
  // `unsafe` need the same look ahead, because they also begin closures or blocks. Attributes are
  // looked past before the choice is made. A true answer does not promise that parsing succeeds:
  // `pub x` is true here, and parse_item then rejects it with the message about the visibility.
  const struct {
    const char* input;
    bool item;
  } rows[] = {
      {"fn f() {}", true},
      {"pub x", true},
      {"pub(crate) fn f() {}", true},
      {"#[a] fn f() {}", true},
      {"#[a] #[b] struct S;", true},
      {"#[a] x", false},
      {"#[a] let x = 1;", false},
      {"let x = 1;", false},
      {"struct S;", true},
      {"enum E {}", true},
      {"union U {}", true},
      {"union = 1", false},
      {"union::f()", false},
      {"union(x)", false},
      {"auto trait A {}", true},
      {"auto = 1", false},
      {"trait T {}", true},
      {"impl S {}", true},
      {"mod m;", true},
      {"use a;", true},
      {"type A = B;", true},
      {"extern crate a;", true},
      {"extern \"C\" {}", true},
      {"extern fn f() {}", true},
      {"static X: u8 = 1;", true},
      {"static || 1", false},
      {"static move || 1", false},
      {"const X: u8 = 1;", true},
      {"const _: u8 = 1;", true},
      {"const fn f() {}", true},
      {"const unsafe fn f() {}", true},
      {"const { 1 }", false},
      {"const || 1", false},
      {"const move || 1", false},
      {"async fn f() {}", true},
      {"async unsafe fn f() {}", true},
      {"async extern \"C\" fn f() {}", true},
      {"async {}", false},
      {"async move {}", false},
      {"async || 1", false},
      {"async move |x| x", false},
      {"unsafe fn f() {}", true},
      {"unsafe impl Send for X {}", true},
      {"unsafe trait T {}", true},
      {"unsafe auto trait T {}", true},
      {"unsafe extern \"C\" {}", true},
      {"unsafe mod m {}", true},
      {"unsafe {}", false},
      {"safe fn f();", true},
      {"default fn f() {}", true},
      {"default impl X {}", true},
      {"default()", false},
      {"default::x()", false},
      {"default", false},
      // A macro call after `default` is looked at past the qualifier.
      {"default m!{}", true},
      {"default m!()", false},
      {"default a::m!();", true},
      {"macro_rules! m {}", true},
      {"macro_rules!{}", true},
      {"m!{}", true},
      {"m! {} x", true},
      {"m!{}.x()", false},
      {"m!{}?", false},
      {"m!();", true},
      {"m![];", true},
      {"m!()", false},
      {"m!().x;", false},
      {"m!() + 1;", false},
      {"a::b!{}", true},
      {"x != y", false},
      {"r#fn", false},
      {"_ = 1", false},
      {"1", false},
      {"{}", false},
      {"if x {}", false},
      {"match x {}", false},
      {"'a: loop {}", false},
      {"return", false},
      {"self.x", false},
      {"", false},
  };
  for (const auto& row : rows) {
    FlatInput tokens(row.input);
    // The answer is a plain bool with no message, so the input is printed to tell which row
    // failed.
    EXPECT_EQ(peek_item(tokens.cursor()), row.item) << row.input;
  }
}

// `prefix { inner }`, built in code: the lexer (and a buffer) stops at its
// own depth bound, so the flat trees are laid out directly.
text::TokenStream wrap(std::string_view prefix, text::TokenStream inner) {
  // Each call adds one level of braces: `fn f()` around `fn f() {}` gives `fn f() { fn f() {} }`.
  // The prefix stays outside the new group, in front of it.
  text::TokenStream out = lex_input(prefix);
  out.push_back(text::Group(Delimiter::Brace, std::move(inner)));
  return out;
}

// Input nested far deeper than the parser allows has to come back as an ordinary error instead of
// exhausting the stack. Function bodies and import trees are both tried, since each nests through
// its own part of the grammar.
TEST(Item, DeepNestingEndsInAnError) {
  text::TokenStream functions = lex_input("fn f() {}");
  // With the innermost function this makes 5001 functions, one inside the other.
  for (int i = 0; i < 5000; ++i) functions = wrap("fn f()", std::move(functions));
  FlatInput input({functions}, FlatInput::Route::Direct);
  ParseInput in = input.cursor();
  Status status = parse_item(in);
  ASSERT_FALSE(status.ok());
  // Only the ending is compared, so this case leaves open which construct the message names. The
  // import case below fixes the whole text.
  EXPECT_TRUE(str(status.error().text).ends_with("is nested too deeply"))
      << str(status.error().text);

  text::TokenStream tree = lex_input("x");
  // Each round turns the tree into `a::{ tree }`, so the innermost `x` ends up under 5000 brace
  // groups.
  for (int i = 0; i < 5000; ++i) tree = wrap("a::", std::move(tree));
  // The keyword and the `;` go on after the loop because they belong to the outermost level alone.
  // Wrapped along with the tree, they would land inside the braces, where an import tree cannot
  // hold them.
  text::TokenStream use = lex_input("use");
  append(use, tree);
  append(use, lex_input(";"));
  FlatInput use_input({use}, FlatInput::Route::Direct);
  ParseInput use_in = use_input.cursor();
  status = parse_item(use_in);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(str(status.error().text), "item is nested too deeply");
}

// Long lists are loops, not nesting.
TEST(Item, LongFlatListsAreNotNesting) {
  // A row is the opening text, the repeated element, the separator and the closing text. Imports,
  // where clauses, parameters, generics, statements and nested items are each read by a loop of
  // their own, so each has a row.
  const FlatList lists[] = {
      {"use a::{", "b::c as d", ", ", "};"},  {"fn f() where ", "T: A + B", ", ", " {}"},
      {"fn f(", "a: u8", ", ", ") {}"},       {"fn f<", "'a", ", ", ">() {}"},
      {"fn f() { ", "let x = 1;", " ", " }"}, {"fn f() { ", "fn g() {}", " ", " }"},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.open);
    // 50000 elements are ten times the 5000 levels that fail above. A list parser that called
    // itself for the next element, or that counted elements as depth, would run into the limit or
    // the end of the stack here.
    expect_whole(parse_item, flat_list(list, 50000));
  }
}

// The function item of the async test attribute.

TEST(FunctionItem, HoldsItsPartsAsWritten) {
  // The item has every part at once, so a boundary that slips by one token shows up in two
  // neighbouring parts. In top-level trees, the attributes are 0 to 4, the visibility 4 to 6, then
  // comes the signature, and the body is the single last tree. The ranges used below leave out
  // their end.
  const char* text =
      "/// Doc.\n"
      "#[ignore]\n"
      "pub(crate) const async unsafe extern \"C\" fn f<'a, T: Copy>(&'a self, x: T) -> u8\n"
      "where T: Send\n"
      "{\n"
      "    #![allow(unused)]\n"
      "    let y = x;\n"
      "    g(y).await\n"
      "}";
  FlatInput source(text);
  Result<FunctionItem> parsed = parse_function_item(source.stream(), source.arena());
  // This has to stop the test on failure, because the next line reads the parsed value.
  ASSERT_TRUE(parsed.ok()) << str(parsed.error().text);
  const FunctionItem& f = *parsed;
  const size_t all = source.lexed().size();

  // Two attributes of two trees each, the doc comment first.
  EXPECT_TOKENS_EQ(source.trees(f.outer_attributes), source.lexed_range(0, 4));
  // A doc comment becomes a `#` and a bracket group, like a written attribute, and its text keeps
  // the space that followed the slashes. That is why the two attributes take four trees.
  EXPECT_EQ(print(source.trees(f.outer_attributes)),
            print(lex_input("#[doc = \" Doc.\"] #[ignore]")));
  // `pub` and `(crate)` are two trees, the parenthesized part being one group.
  EXPECT_TOKENS_EQ(source.trees(f.visibility), source.lexed_range(4, 6));
  const size_t body_at = all - 1;
  // The signature begins at the first qualifier, not at `fn`, and takes in the where clause up to
  // the body.
  EXPECT_TOKENS_EQ(source.trees(f.signature), source.lexed_range(6, body_at));
  EXPECT_EQ(
      print(source.trees(f.signature)),
      print(lex_input("const async unsafe extern \"C\" fn f<'a, T: Copy>(&'a self, x: T) -> u8 "
                      "where T: Send")));
  ASSERT_NE(f.async_keyword, nullptr);
  EXPECT_TRUE(f.async_keyword->is_ident("async"));
  // `const` is at place 0, so `async` is at 1. Because the search is by address, this also shows
  // that the pointer leads into the signature's own trees and not to a copy.
  EXPECT_EQ(position_in(f.signature, f.async_keyword), 1u);
  // The span is that of the `fn` keyword. The signature itself starts at column 12 of that line,
  // with `const`.
  EXPECT_EQ(place(source.source(), f.fn_span), "3:42");
  ASSERT_NE(f.body, nullptr);
  // The body's index is counted in the whole item, unlike the place of `async`, which is counted
  // from the start of the signature.
  EXPECT_EQ(source.index_of(f.body), body_at);
  EXPECT_TRUE(f.body->is_group(Delimiter::Brace));
  // Inner attributes are split off from the body's statements, so code that puts something in
  // front of the statements can keep the attributes first, where Rust requires them.
  EXPECT_EQ(print(source.trees(f.contents.inner_attributes)),
            print(lex_input("#![allow(unused)]")));
  // The inner attribute is not counted as a statement. The `let` keeps its `;`, and the final
  // expression, which has none, is a statement of its own.
  ASSERT_EQ(f.contents.statements.size, 2u);
  EXPECT_EQ(print(source.trees(f.contents.statements[0])), print(lex_input("let y = x;")));
  EXPECT_EQ(print(source.trees(f.contents.statements[1])), print(lex_input("g(y).await")));
}

// Places are relative to the signature, so attributes and `pub` do not shift them: `pub async fn
// t() {}` gives 0, while `const async fn t() {}` gives 1. In `fn r#async() {}` the raw identifier
// is the function's name and must not be taken for the keyword.
TEST(FunctionItem, AsyncIndexIsThePlaceOfAsyncInTheSignature) {
  const struct {
    const char* item;
    int async_index;  // -1: no `async`
  } rows[] = {
      {"fn t() {}", -1},
      {"async fn t() {}", 0},
      {"pub async fn t() {}", 0},
      {"#[test] async fn t() {}", 0},
      {"const async fn t() {}", 1},
      {"async unsafe fn t() {}", 0},
      {"const async unsafe extern \"C\" fn t() {}", 1},
      {"unsafe fn t() {}", -1},
      {"extern fn t() {}", -1},
      {"fn r#async() {}", -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.item);
    FlatInput input(row.item);
    Result<FunctionItem> f = parse_function_item(input.stream(), input.arena());
    ASSERT_TRUE(f.ok()) << str(f.error().text);
    // The -1 rows have to be handled before the cast below, which would turn -1 into a huge
    // size_t.
    if (row.async_index < 0) {
      EXPECT_EQ(f->async_keyword, nullptr);
    } else {
      ASSERT_NE(f->async_keyword, nullptr);
      EXPECT_TRUE(f->async_keyword->is_ident("async"));
      EXPECT_EQ(position_in(f->signature, f->async_keyword), static_cast<size_t>(row.async_index));
    }
  }
}

// None of these items has attributes or a visibility, so the signature must be everything but the
// last tree. The rows try places where it could end too early or too late, such as a bound after
// `+` in the return type or a trailing comma in the where clause. A `self` in second place is
// accepted too: the order of parameters is not checked at this point.
TEST(FunctionItem, SignaturesOfEveryShape) {
  const char* items[] = {
      "fn t() {}",
      "fn t<'a: 'b, 'b, T: ?Sized + 'a = u8, const N: usize = 3>() {}",
      "fn t(self) {}",
      "fn t(mut self) {}",
      "fn t(&self) {}",
      "fn t(&mut self) {}",
      "fn t(&'a self) {}",
      "fn t(&'a mut self, x: u8) {}",
      "fn t(self: Box<Self>) {}",
      "fn t(self: Pin<&mut Self>,) {}",
      "fn t(#[a] x: u8, #[b] self: Self) {}",
      "fn t((a, b): (u8, u8), [c, ..]: [u8; 2], S { d, .. }: S, ref e: u8) {}",
      "fn t() -> Result<(), Box<dyn Error + Send>> {}",
      "fn t() -> impl Future<Output = ()> + 'static {}",
      "fn t<T>() where T: Iterator<Item = u8>, for<'a> &'a T: IntoIterator, {}",
      "fn t() -> ! { loop {} }",
  };
  for (const char* item : items) {
    SCOPED_TRACE(item);
    FlatInput tokens(item);
    Result<FunctionItem> f = parse_function_item(tokens.stream(), tokens.arena());
    ASSERT_TRUE(f.ok()) << str(f.error().text);
    // The body counts as one tree whatever it holds, so size - 1 is also right for `{ loop {} }`.
    EXPECT_TOKENS_EQ(tokens.trees(f->signature), tokens.lexed_range(0, tokens.lexed().size() - 1));
  }
}

// Anything but one function item with a body is rejected where the
// function grammar breaks.
const Failure kFunctionFailures[] = {
    {"", "unexpected end of input, expected `fn`", "call site"},
    {"struct S;", "expected `fn`", "1:1"},
    {"#[test] struct S;", "expected `fn`", "1:9"},
    {"pub enum E {}", "expected `fn`", "1:5"},
    {"const X: u8 = 1;", "expected `fn`", "1:7"},
    {"async move {}", "expected `fn`", "1:7"},
    {"unsafe async fn t() {}", "expected `fn`", "1:8"},
    {"async const fn t() {}", "expected `fn`", "1:7"},
    {"fn t();", "expected `{`", "1:7"},
    {"fn t()", "unexpected end of input, expected `{`", "call site"},
    {"fn t() {} fn u() {}", "unexpected token", "1:11"},
    {"fn t() {};", "unexpected token", "1:10"},
    {"fn t {}", "expected `(`", "1:6"},
    {"fn () {}", "expected identifier", "1:4"},
    {"fn yield() {}", "expected identifier, found keyword `yield`", "1:4"},
    {"fn t(x) {}", "unexpected end of input, expected `:`", "1:7"},
    {"fn t(x: u8 y: u8) {}", "expected `,`", "1:12"},
    {"fn t() -> {}", "expected a type", "1:11"},
    {"fn t() where T {}", "expected `:`", "1:16"},
    {"fn t() { x y }", "expected `;`", "1:12"},
    {"#![allow(x)] fn t() {}", "expected `fn`", "1:1"},
};

// This entry point is stricter than parse_item, which takes `fn f();` and leaves what follows an
// item unread. Here a missing body is an error, and so is any token after the body, even a lone
// `;`. Qualifiers are read in their fixed order before `fn` is required, so `unsafe async fn t()
// {}` fails at `async`, 1:8, and `const X: u8 = 1;` fails at `X`, not at `const`.
TEST(FunctionItem, FailuresSayWhatWasExpectedWhere) {
  for (const Failure& row : kFunctionFailures) {
    SCOPED_TRACE(row.input);
    FlatInput source(row.input);
    Result<FunctionItem> f = parse_function_item(source.stream(), source.arena());
    // A row that parses by mistake ends the test here, since there is no error to read below. The
    // trace names the row.
    ASSERT_FALSE(f.ok());
    EXPECT_EQ(str(f.error().text), row.message);
    // The start of the error's range is what gets compared; where it ends is not checked.
    EXPECT_EQ(place(source.source(), f.error().start), row.at);
  }
}

// The parts cover the item: attributes, visibility, signature and body are
// its trees in order, with nothing left out or between them.
TEST(FunctionItem, PartsTogetherAreTheWholeItem) {
  // The first item has no attributes and no visibility, so those two parts must add nothing. The
  // second has both, with a doc comment among the attributes, and an inner attribute that has to
  // stay inside the body and not appear among the outer ones.
  for (const char* item : {"fn t<T>(x: T) where T: Copy { let y = x; }",
                           "#[a] /// b\n pub(crate) async fn t() -> u8 { #![x] 1 }"}) {
    SCOPED_TRACE(item);
    FlatInput input(item);
    Result<FunctionItem> f = parse_function_item(input.stream(), input.arena());
    ASSERT_TRUE(f.ok()) << str(f.error().text);
    // The parts are joined in source order, so the comparison also fails when a tree is claimed by
    // two parts or by the wrong one.
    text::TokenStream parts = input.trees(f->outer_attributes);
    append(parts, input.trees(f->visibility));
    append(parts, input.trees(f->signature));
    // The body is one tree and not a stream, so it is pushed as a single group with its delimiters
    // and contents.
    parts.push_back(input.tree(*f->body));
    EXPECT_TOKENS_EQ(parts, input.lexed());
  }
}

}  // namespace
}  // namespace velmora
