// How the inside of a block splits into inner attributes and statements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/flat_input.h"
#include "support/golden.h"
#include "support/parse_rows.h"
#include "syntax/parse_input.h"
#include "syntax/syntax.h"
#include "text/lexer.h"
#include "text/printer.h"

namespace velmora {
namespace {

// One table row. `contents` is what stands between a block's braces, without the braces.
// `statements` lists the expected pieces in source order. Expected strings are lexed and printed
// before the comparison, so their spacing need not match the input's.
struct Case {
  const char* contents;
  std::vector<const char*> statements;
  const char* inner_attributes = "";
};

// Each statement must be the input's own trees, in order, covering it all.
void expect_statements(const Case& c) {
  // Many rows share this helper, so the trace puts the row's source text into a failure message.
  SCOPED_TRACE(c.contents);
  FlatInput tokens(c.contents);
  ParseInput in = tokens.cursor();
  Result<BlockContents> r = parse_block_contents(in);
  // A failed ASSERT returns from this helper alone, so the caller's loop still goes on to the next
  // row. It also keeps the lines below from reading a result that holds an error.
  ASSERT_TRUE(r.ok()) << str(r.error().text);
  // The parser works on the whole cursor, so tokens left unread are a failure even when the
  // statements found so far are right.
  EXPECT_TRUE(in.is_empty());
  EXPECT_EQ(print(tokens.trees(r->inner_attributes)), print(lex_input(c.inner_attributes)));
  std::vector<std::string> got, want;
  // `joined` rebuilds the input from the parse result: inner attributes first, then each statement
  // in turn. Comparing it with the lexed input at the end shows that no token was dropped,
  // repeated or moved between the pieces.
  text::TokenStream joined = tokens.trees(r->inner_attributes);
  for (const TokenStream& s : r->statements) {
    got.push_back(print(tokens.trees(s)));
    append(joined, tokens.trees(s));
  }
  for (const char* s : c.statements) want.push_back(print(lex_input(s)));
  EXPECT_EQ(got, want);
  EXPECT_TOKENS_EQ(joined, tokens.lexed());
}

// The rows fix where one statement ends and the next begins. `x;;` gives `x;` and a lone `;`,
// while `match x {} ;` keeps its semicolon. After a block-like expression an operator starts a new
// statement, so `{ 1 } - 1` is two, but a method call or `?` continues it, so `{ 1 }.f();` is one.
// `async {} - 1;` also stays whole.
TEST(BlockContents, StatementsSplit) {
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a;", {"a;"}},
      {"x; y", {"x;", "y"}},
      {"x;;", {"x;", ";"}},
      {";", {";"}},
      {"a + b; f(x)?; y", {"a + b;", "f(x)?;", "y"}},
      // let statements.
      {"let a = 1; a", {"let a = 1;", "a"}},
      {"let a: u8;", {"let a: u8;"}},
      {"let a;", {"let a;"}},
      {"let (a, b) = t;", {"let (a, b) = t;"}},
      {"let A | B = x;", {"let A | B = x;"}},
      {"let v: Vec<HashMap<K, V>> = Vec::new();", {"let v: Vec<HashMap<K, V>> = Vec::new();"}},
      {"let Some(x) = y else { return };", {"let Some(x) = y else { return };"}},
      {"let a = if c { 1 } else { 2 } - 1;", {"let a = if c { 1 } else { 2 } - 1;"}},
      {"let s = S { a: 1 };", {"let s = S { a: 1 };"}},
      {"#[cfg(x)] let a = 1; a", {"#[cfg(x)] let a = 1;", "a"}},
      // Block-like expressions need no `;`, and take one that follows.
      {"if a {} b", {"if a {}", "b"}},
      {"if a {} else {} - 1", {"if a {} else {}", "- 1"}},
      {"{ 1 } - 1", {"{ 1 }", "- 1"}},
      {"{ 1 }.f(); 2", {"{ 1 }.f();", "2"}},
      {"{ 1 }? ; 2", {"{ 1 }? ;", "2"}},
      {"match x {} ;", {"match x {} ;"}},
      {"loop {} while a {} for x in y {}", {"loop {}", "while a {}", "for x in y {}"}},
      {"'a: loop {} x", {"'a: loop {}", "x"}},
      {"unsafe { f() } g()", {"unsafe { f() }", "g()"}},
      {"const { 1 } - 1", {"const { 1 }", "- 1"}},
      {"async {} - 1;", {"async {} - 1;"}},
      {"async move {}", {"async move {}"}},
      {"#[a] { 1 } x", {"#[a] { 1 }", "x"}},
      // Macro statements: braces end them like a block, other delimiters do not.
      {"m! {} [1]", {"m! {}", "[1]"}},
      {"m! {}.f(); 0", {"m! {}.f();", "0"}},
      {"m!(x); m![y]", {"m!(x);", "m![y]"}},
      {"m!(x).f()", {"m!(x).f()"}},
      {"a::m! { x } y", {"a::m! { x }", "y"}},
      {"println!(\"{}\", x); x", {"println!(\"{}\", x);", "x"}},
      // Items.
      {"fn f() {} x", {"fn f() {}", "x"}},
      {"struct S; S", {"struct S;", "S"}},
      {"#[inline] fn f() {}", {"#[inline] fn f() {}"}},
      {"use a::b; b()", {"use a::b;", "b()"}},
      {"const X: u8 = 1; X", {"const X: u8 = 1;", "X"}},
      {"static X: u8 = 1; static || 1;", {"static X: u8 = 1;", "static || 1;"}},
      {"unsafe fn f() {} unsafe {}", {"unsafe fn f() {}", "unsafe {}"}},
      {"async fn f() {} async move {}", {"async fn f() {}", "async move {}"}},
      {"macro_rules! m { () => {} } m!()", {"macro_rules! m { () => {} }", "m!()"}},
      {"impl S {} enum E {} x", {"impl S {}", "enum E {}", "x"}},
      // Assignments and jumps.
      {"x = 1; y += 2;", {"x = 1;", "y += 2;"}},
      {"return; break 'a x; continue", {"return;", "break 'a x;", "continue"}},
  };
  for (const Case& c : cases) expect_statements(c);
}

// Inner attributes come back in their own field and do not appear among the statements; with
// nothing after them the statement list is empty. An outer attribute such as `#[b]` stays part of
// the item it precedes.
TEST(BlockContents, InnerAttributesHeldApart) {
  expect_statements({"#![allow(x)] #![deny(y)] a", {"a"}, "#![allow(x)] #![deny(y)]"});
  expect_statements({"#![allow(x)]", {}, "#![allow(x)]"});
  expect_statements({"#![a] #[b] fn f() {}", {"#[b] fn f() {}"}, "#![a]"});
}

// Each row gives the input, the message and the place as line and column, both counted from 1. In
// `a b` the missing semicolon is reported at `b`, 1:3. When the top-level input runs out there is
// no token to point at, so the place is the call site. For `let...else` it is the last closing
// brace before `else`: column 29, not 18, in the `if` row.
TEST(BlockContents, Errors) {
  const Failure cases[] = {
      {"a b", "expected `;`", "1:3"},
      {"f() g()", "expected `;`", "1:5"},
      {"m!() x", "expected `;`", "1:6"},
      {"let a = 1", "unexpected end of input, expected `;`", "call site"},
      {"let a = 1 b", "expected `;`", "1:11"},
      {"let a = ;", "expected an expression", "1:9"},
      {"let a: u8 = 1 else", "unexpected end of input, expected `{`", "call site"},
      {"let a = S {} else { return };",
       "right curly brace `}` before `else` in a `let...else` statement not allowed", "1:12"},
      {"let a = if b { c } else { d } else { return };",
       "right curly brace `}` before `else` in a `let...else` statement not allowed", "1:29"},
      {"a < b < c;", "comparison operators cannot be chained", "1:7"},
      {"x; #![a] y", "expected an expression", "1:4"},
  };
  for (const Failure& c : cases) expect_failure(parse_block_contents, c);
}

// A block nested in a block reports its errors at the inner place, and the
// end of a group's input points at its closing brace.
TEST(BlockContents, NestedBlockErrorsPointInside) {
  // The inner `let` lacks its semicolon. The same fault at top level is reported at the call site,
  // but here the input that ends is a group's, so the error lands on the inner closing brace,
  // column 15, and not on the outer one at 17.
  FlatInput source("{ { let a = 1 } }");
  ParseInput in = source.cursor();
  Result<BlockContents> r = parse_block_contents(in);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(str(r.error().text), "unexpected end of input, expected `;`");
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(source.locate(r.error().start), (text::SourceLocation{1, 15}));
}

}  // namespace
}  // namespace velmora
