// Where an expression ends, what kind it is, and how it fails.
//
// Each accepted case is parsed from `EXPR , rest`: the consumed tokens must
// be the input's own first trees (spans kept) and print as EXPR, and the
// cursor must stop at the `,`. Where rustc and this parser could disagree,
// the splits were checked against rustc's `$e:expr` matcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/flat_input.h"
#include "support/golden.h"
#include "support/parse_rows.h"
#include "support/stack.h"
#include "syntax/parse_input.h"
#include "syntax/syntax.h"
#include "text/lexer.h"
#include "text/printer.h"
#include "token/limits.h"

namespace velmora {
namespace {

// One-letter names keep each table row on one line. `P` marks an expression that is nothing but a
// path, with or without attributes: `#[a] #[b(c)] a::b` is still `P`, while `(fut)` and `fut?` are
// `O`.
constexpr ExprKind P = ExprKind::Path;
// `B` is for plain braces, also behind a label or an attribute, as in `'a: {}`. Braces opened by a
// keyword, such as `unsafe { x }`, are `L` instead.
constexpr ExprKind B = ExprKind::Block;
// `L` covers keyword blocks and control flow: `if`, `match`, loops, `unsafe`, `async`, `const`,
// `try` and `gen` blocks. A label does not change it, so `'a: loop {}` stays `L`.
constexpr ExprKind L = ExprKind::BlockLike;
// `O` is whatever fits none of the other three. Applying an operator or a postfix turns any of
// them into `O`: `loop {}` is `L`, but `loop {} + 1` and `loop {}.f` are `O`.
constexpr ExprKind O = ExprKind::Other;

// An expression taken whole before `, rest`, and its kind.
struct ExprCase {
  // Serves as both the input and the expected result, so a row here can only state that the whole
  // text is taken. Cases that stop early use `Early`.
  const char* expr;
  ExprKind kind;
};

using Parser = Result<Expression> (*)(ParseInput&);

// Parses `input` and checks that exactly the trees of `expected` were taken,
// as they stood in the input, with the cursor at the tree after them.
void expect_split(Parser parse, const std::string& input, const std::string& expected,
                  ExprKind kind) {
  // The helper runs from loops over tables, so the trace is what tells which row a failure belongs
  // to.
  SCOPED_TRACE(input);
  FlatInput tokens(input);
  // `expected` is lexed on its own, so its spans count from its own start. It supplies the number
  // of trees and the printed text; the comparison that includes spans uses the trees of `input`
  // itself.
  const text::TokenStream want = lex_input(expected);
  // The prefix taken below must exist in the input. A fatal assertion leaves only this function,
  // so the calling loop still goes on to its remaining rows.
  ASSERT_LE(want.size(), tokens.lexed().size());
  ParseInput in = tokens.cursor();
  Result<Expression> e = parse(in);
  // Must be fatal, because the checks after it read the expression held in `e`, which is there
  // only on success.
  ASSERT_TRUE(e.ok()) << str(e.error().text);
  EXPECT_EQ(print(tokens.trees(e->tokens)), print(want));
  EXPECT_TOKENS_EQ(tokens.trees(e->tokens), tokens.lexed_prefix(want.size()));
  // Positions count trees, and a group is one tree whatever it holds. For `f(a, b) , rest` the
  // expected text lexes to two trees, `f` and the parenthesis group, so the cursor must be at
  // index 2, the outer `,`.
  EXPECT_EQ(tokens.index_of(in.position()), want.size());
  EXPECT_EQ(e->kind, kind);
}

// A table row that is accepted whole, followed by `, rest`.
void expect_expression(const ExprCase& c) {
  // A `,` outside a group can't continue an expression, so it gives the parser a definite place to
  // stop while tokens still follow. It also makes open forms such as `a..` and `return` end before
  // a token instead of at the end of input.
  expect_split(parse_expression, std::string(c.expr) + " , rest", c.expr, c.kind);
}

// The rows pin both the extent and the kind. Generic arguments are not token groups, so in `f::<A,
// B>` the parser has to follow the angle brackets itself to know that the inner `,` does not end
// the expression.
const ExprCase kPaths[] = {
    {"fut", P},
    {"a::b", P},
    {"::a::b", P},
    {"a::<T>", P},
    {"Vec::<u8>::new", P},
    {"f::<A, B>", P},
    {"a::<Vec<u8>>", P},
    {"<T>::x", P},
    {"<T as Tr>::f", P},
    {"<Vec<T> as IntoIterator>::Item", P},
    {"<<A as B>::C as D>::E", P},
    {"self", P},
    {"Self", P},
    {"super::x", P},
    {"crate::a::b", P},
    {"r#type", P},
    {"raw", P},
    {"union", P},
    {"#[allow(x)] fut", P},
    {"#[a] #[b(c)] a::b", P},
    // Not paths: something is applied to the path, or it is no path at all.
    {"(fut)", O},
    {"self.fut", O},
    {"make()", O},
    {"a::b::<T>()", O},
    {"<T>::f()", O},
    {"-x", O},
    {"&fut", O},
    {"fut?", O},
    {"fut.await", O},
    {"S {}", O},
    {"m!(x)", O},
    {"true", O},
    {"false", O},
    {"_", O},
};

TEST(ExprSplit, Paths) {
  for (const ExprCase& c : kPaths) expect_expression(c);
}

// Commas inside `()` and `[]` belong to the group's tree and never compete with the `,` that
// follows the row. The kind does not tell a tuple from a parenthesised expression: `(a)` and
// `(a,)` are both `O`.
const ExprCase kLiteralsAndGroups[] = {
    {"1", O},
    {"1u8", O},
    {"0x1f_u32", O},
    {"1.5e3", O},
    {"\"s\"", O},
    {"r#\"raw\"#", O},
    {"b\"bytes\"", O},
    {"c\"cstr\"", O},
    {"'c'", O},
    {"b'c'", O},
    {"-1", O},
    {"()", O},
    {"(a)", O},
    {"((a))", O},
    {"(a,)", O},
    {"(a, b)", O},
    {"(a, b,)", O},
    {"(a, (b, c), d)", O},
    {"[]", O},
    {"[a]", O},
    {"[a,]", O},
    {"[1, 2, 3]", O},
    {"[0; 8]", O},
    {"[[0u8; 4]; N * 2]", O},
    {"[f(a, b), |x| x, c]", O},
};

TEST(ExprSplit, LiteralsTuplesArrays) {
  for (const ExprCase& c : kLiteralsAndGroups) expect_expression(c);
}

// The result is a flat run of tokens, so these rows prove how far an expression reaches, not how
// it is grouped: `a + b * c` passes once all five trees are taken. Precedence shows only where it
// moves the end or causes an error, as with two comparisons in one chain. `a < b && c > d` is
// accepted because `&&` separates them.
const ExprCase kOperators[] = {
    {"a + b", O},
    {"a + b * c", O},
    {"a * b + c", O},
    {"a - b - c", O},
    {"1 + 2 * 3 - 4 / 5 % 6", O},
    {"a << b >> c", O},
    {"a & b | c ^ d", O},
    {"a == b && c != d || e", O},
    {"a < b", O},
    {"a <= b", O},
    {"a > b", O},
    {"a >= b", O},
    {"a < b && c > d", O},
    {"a < b || c < d", O},
    {"(a < b) < c", O},
    {"a && b || c && d", O},
    {"a || b && c", O},
    {"x = y == z", O},
    {"a = b", O},
    {"a = b = c", O},
    {"a += 1", O},
    {"a -= 1", O},
    {"a *= 2", O},
    {"a /= 2", O},
    {"a %= 2", O},
    {"a ^= b", O},
    {"a &= b", O},
    {"a |= b", O},
    {"a <<= 1", O},
    {"a >>= 1", O},
    {"*a = b + c", O},
    {"a[i] += f(x)", O},
    {"a+b", O},
    {"a&&b", O},
    {"a&b", O},
    {"a& &b", O},
    {"a&&&b", O},
    {"a||b", O},
    {"a|b", O},
    {"a<<=b", O},
    {"a-=-b", O},
    {"a!=b", O},
    {"a== -b", O},
    // Unary prefixes.
    {"!a", O},
    {"-a", O},
    {"*a", O},
    {"&a", O},
    {"&mut a", O},
    {"&&a", O},
    {"& &mut a", O},
    {"&raw const a", O},
    {"&raw mut a", O},
    {"&raw", O},
    {"!!a", O},
    {"- -a", O},
    {"*&mut *a", O},
    {"-a * b", O},
    {"!a && b", O},
    {"&a[0]", O},
    {"-a.b()", O},
    {"- #[a] x", O},
    // Casts take a type, which may hold commas and `<` `>`.
    {"x as u8", O},
    {"x as u8 as u16", O},
    {"x as HashMap<K, V>", O},
    {"x as Vec<Vec<u8>>", O},
    {"-x as u8", O},
    {"x as u8 + 1", O},
    {"x as u8 == y", O},
    {"x as u8 > y", O},
    {"(x as u8) < y", O},
    {"x as *const T", O},
    {"&x as *const u8", O},
    {"x as &dyn Tr", O},
    {"x as Box<dyn Fn(u8) -> u8>", O},
    {"x as fn(u8) -> u8", O},
    {"x as <T as Tr>::Out", O},
    {"x as _", O},
    {"x as u8 * 2", O},
    {"a * b as u8", O},
    {"x as u8 == y as u8", O},
    {"!x as u8", O},
    {"&mut &raw const x", O},
    {"a = b += c", O},
    {"-1.f()", O},
    {"#[a] x + 1", O},
};

TEST(ExprSplit, Operators) {
  for (const ExprCase& c : kOperators) expect_expression(c);
}

// The end of a range is optional, so the parser must decide from the next token whether an operand
// follows: `a..` stops at the `,`, while `a..b` goes on. What follows `..` may be a looser
// expression than a sum, as in `a .. b == c`, or a range of its own, as in `a.. ..b`.
const ExprCase kRanges[] = {
    {"..", O},          {"a..", O},      {"..b", O},          {"a..b", O},
    {"a..=b", O},       {"..=b", O},     {"a + 1..b * 2", O}, {"a || b..c || d", O},
    {"a.. ..b", O},     {"-..b", O},     {"&..b", O},         {"a + ..b", O},
    {"a == ..b", O},    {"x = a..b", O}, {"x = ..", O},       {"(a..b).rev()", O},
    {"x[a..b]", O},     {"x[..]", O},    {"x[1..]", O},       {"f(..)", O},
    {"a .. b == c", O}, {"..a == b", O}, {"return..", O},
};

TEST(ExprSplit, Ranges) {
  for (const ExprCase& c : kRanges) expect_expression(c);
}

// Rust tokens can hold `0.1` as a single float literal, so `a.0.1` needs the parser to read one
// literal as two field accesses. The rows that start with a block show that `parse_expression`
// lets a postfix or an operator continue it, which `parse_arm_body` does only under the conditions
// tested further down.
const ExprCase kPostfix[] = {
    {"a?", O},
    {"a??", O},
    {"a.b", O},
    {"a.b.c", O},
    {"a.0", O},
    {"a.0.1", O},
    {"a.0.1.2", O},
    {"a.r#type", O},
    {"a.f()", O},
    {"a.f(1, 2)", O},
    {"a.f(1, 2,)", O},
    {"a.f::<T>()", O},
    {"a.f::<A, B>(x)", O},
    {"x.collect::<Vec<_>>()", O},
    {"a.f::<'a, 3, { N }>()", O},
    {"a.await", O},
    {"a.await?", O},
    // rustc's parser takes an exponent literal as a field too.
    {"x.1e5", O},
    {"f(a)(b)", O},
    {"f()", O},
    {"a[0]", O},
    {"a[i][j]", O},
    {"f()?.g().await", O},
    {"a.b().c()?.d[0].e", O},
    {"iter.map(|x| x * 2).sum::<i32>()", O},
    {"HashMap::<K, V>::new()", O},
    {"<T as Default>::default()", O},
    {"<[u8]>::len(&x)", O},
    {"f(|a, b| a + b, c)", O},
    {"f::<A, B>()", O},
    {"(a, b).0", O},
    {"{ x }.f()", O},
    {"{ x }(1)", O},
    {"unsafe { f() }.g()", O},
    {"match x { _ => a }.b", O},
    {"if a { b } else { c }[0]", O},
    {"a?.0.1?", O},
    {"loop {}.f", O},
    {"m! {}.f", O},
    {"match x { _ => 1, } + 1", O},
    {"|| -> u8 { 1 }.f()", O},
    {"|| -> u8 { 1 } + 1", O},
};

TEST(ExprSplit, Postfix) {
  for (const ExprCase& c : kPostfix) expect_expression(c);
}

// Braces after a path are read as fields here, and the result is `O`, not a block kind. The same
// tokens mean something else in the head of an `if`, `while`, `for` or `match`, where the braces
// are the body.
const ExprCase kStructLiterals[] = {
    {"S {}", O},
    {"S { a }", O},
    {"S { a, b }", O},
    {"S { a: 1, b: 2, }", O},
    {"S { ..Default::default() }", O},
    {"S { a, ..base }", O},
    {"S { a, .. }", O},
    {"P { 0: x, 1: y }", O},
    {"a::S::<T> { x }", O},
    {"Self { a }", O},
    {"S { #[cfg(x)] a: 1, b }", O},
    {"S { a: S { b: 1 } }", O},
    {"S { r#type: 1 }", O},
    {"S { a } == s", O},
};

TEST(ExprSplit, StructLiterals) {
  for (const ExprCase& c : kStructLiterals) expect_expression(c);
}

// Many rows test where a head ends and its body begins. In `if x == S {}` the braces are the body
// and `S` is a plain path, while in `if f(S {}) {}` the parentheses allow a struct literal again.
// The `match` rows cover the optional comma: `B => {} C => 2` needs none after a block body.
const ExprCase kBlocks[] = {
    {"{}", B},
    {"{ x }", B},
    {"{ let a = 1; a }", B},
    {"{ { x } }", B},
    {"'a: { break 'a 1 }", B},
    {"#[allow(x)] { x }", B},
    {"#[a] 'a: {}", B},
    {"unsafe { x }", L},
    {"async {}", L},
    {"async move { x.await }", L},
    {"const { 1 }", L},
    {"if a {}", L},
    {"if a { 1 } else { 2 }", L},
    {"if a {} else if b {} else {}", L},
    {"if a {} else if b {}", L},
    {"if let Some(x) = y {}", L},
    {"if let A | B = x {}", L},
    {"if let A = b && c && let D = e {}", L},
    {"if let Some(a) = b && a > 0 {}", L},
    {"if !x {}", L},
    {"if { x } {}", L},
    {"if f(S {}) {}", L},
    {"if (S { a: 1 }).a {}", L},
    {"if [S {}].len() > 0 {}", L},
    {"if x == S {}", L},
    {"if a..b == c {}", L},
    {"if match x { _ => true } {}", L},
    {"while x {}", L},
    {"while let Some(x) = it.next() {}", L},
    {"while let Some(x) = s.pop() && x > 0 {}", L},
    {"while a < S {}", L},
    {"loop {}", L},
    {"'a: loop { break 'a; }", L},
    {"'a: while c {}", L},
    {"for x in xs {}", L},
    {"for (a, b) in map {}", L},
    {"for i in 0.. {}", L},
    {"for i in 0..n {}", L},
    {"for x in S {}", L},
    {"for A | B in x {}", L},
    {"'outer: for i in 0..n { continue 'outer; }", L},
    {"match x {}", L},
    {"match S { _ => 1 }", L},
    {"match x { A => 1, B => {} C => 2 }", L},
    {"match x { A => 1, B => 2, }", L},
    {"match x { Some(v) if v > 0 => v, _ => 0 }", L},
    {"match x { | A | B => {} }", L},
    {"match s { S { a } => a }", L},
    {"match x { #![allow(x)] #[cfg(y)] _ => if a { 1 } else { 2 } _ => 3 }", L},
    {"match x { _ => unsafe { 1 } _ => loop {} }", L},
    {"match x { _ => a = b, _ => return, _ => |y| y }", L},
    {"match x { A => async {}, _ => m! {}, }", L},
    // Operators after a block-like expression continue it in the full grammar.
    {"{ a } + b", O},
    {"if a { 1 } else { 2 } + 3", O},
    {"loop {} + 1", O},
    {"async {} - 1", O},
    {"a + { b }", O},
    {"a + if c { 1 } else { 2 }", O},
    {"a + match x { _ => 1 }", O},
    {"m! {} + 1", O},
};

TEST(ExprSplit, BlocksAndControlFlow) {
  for (const ExprCase& c : kBlocks) expect_expression(c);
}

// A closure is `O` even when it ends in braces: `async || {}` differs from `async {}`, which is
// `L`. Jumps take an operand only if one follows, so `return` alone must stop at the `,` and
// `f(return)` at the end of the group.
const ExprCase kClosuresAndJumps[] = {
    {"|| 1", O},
    {"| | 0", O},
    {"|x| x + 1", O},
    {"|a, b| a + b", O},
    {"|a, b,| a", O},
    {"|a: u8, b: u8| -> u8 { a + b }", O},
    {"|x: Vec<u8>| x.len()", O},
    {"|x: HashMap<K, V>| x", O},
    {"|&x| x", O},
    {"|(a, b)| a", O},
    {"|_| ()", O},
    {"|S { a, .. }: S| a", O},
    {"|#[a] x| x", O},
    {"move || x", O},
    {"async || {}", O},
    {"async move |x| x", O},
    {"static || 1", O},
    {"static move || 1", O},
    {"for<'a> |x: &'a u8| *x", O},
    {"|x| |y| x + y", O},
    {"|x| x = 1", O},
    {"|| -> Result<(), E> { Ok(()) }", O},
    {"&|x| x + 1", O},
    {"a = || b", O},
    {"return", O},
    {"return 1", O},
    {"return a + b", O},
    {"return S { a }", O},
    {"break", O},
    {"break 'a", O},
    {"break 'a 1", O},
    {"break 1", O},
    {"break a = b", O},
    {"continue", O},
    {"continue 'a", O},
    {"a = return", O},
    {"f(return)", O},
    {"m![a]", O},
    {"m!{a}", O},
    {"m!(a, b)", O},
    {"a::m!(x)", O},
    {"vec![1, 2]", O},
    {"m!(x).f()", O},
    {"m![x][0]", O},
    {"#[a] f()", O},
};

TEST(ExprSplit, ClosuresJumpsMacros) {
  for (const ExprCase& c : kClosuresAndJumps) expect_expression(c);
}

// Syntax that rustc parses and gates afterwards, and the names of older
// editions; each split checked against rustc's `$e:expr` with the features on.
const ExprCase kGatedAndEditionSyntax[] = {
    {"yield", O},
    {"yield x + 1", O},
    {"yield yield x", O},
    {"yield.x", O},
    {"do yeet", O},
    {"do yeet x", O},
    {"{ become f() }", B},
    {"try { 1 }", L},
    {"try {}?", O},
    {"try {} + 1", O},
    {"gen {}", L},
    {"gen move {}", L},
    {"async gen move { 1 }", L},
    {"gen {} - 1", O},
    {"static gen || 1", O},
    {"async gen move |x| x", O},
    {"const || 1", O},
    {"const move || 1", O},
    {"(use || 1)", O},
    {"async use || 1", O},
    {"x.use.y", O},
    {"x.yield", O},
    {"x.match { _ => 1 }", L},
    {"x.match {}.y", O},
    {"x.match {} + 1", O},
    {"&pin mut x", O},
    {"&pin const x", O},
    {"builtin # offset_of(T, a.b.0)", O},
    {"builtin # offset_of(T, a,) + 1", O},
    {"builtin # type_ascribe(x, u8)", O},
    {"builtin # unwrap_binder(x, u8)", O},
    {"match x { Err(!), Ok(y) => y }", L},
    {"match x { Ok(y) => y, Err(!) }", L},
    {"|!| 1", O},
    // Names in a 2015 crate.
    {"try!(x)", O},
    {"try", P},
    {"async", P},
    {"async + 1", O},
    {"await", P},
    {"dyn::x", P},
    {"{ let async = 1; async }", B},
    {"|async| async", O},
    // In a condition, `gen {` is a 2021 name and a body.
    {"if gen { x }", L},
    {"match gen { _ => 1 }", L},
};

// Words such as `try`, `async` and `gen` can be names or keywords, and the tokens around them
// decide: `try { 1 }` is `L`, `try!(x)` is a macro call and so `O`, and `try` alone is `P`.
TEST(ExprSplit, GatedSyntaxAndOlderEditionNames) {
  for (const ExprCase& c : kGatedAndEditionSyntax) expect_expression(c);
}

// Where the expression stops short of the next `,`: the rest is the caller's.
struct Early {
  // The complete text to parse. Whether `, rest` is added to it is up to the test that uses the
  // row.
  const char* input;
  // The leading part of `input` that must be taken; it equals `input` in rows where nothing is
  // left over.
  const char* consumed;
  // The kind of the consumed part alone: `a => b` gives `P`, since only `a` was taken.
  ExprKind kind;
};

TEST(ExprSplit, StopsWhereRustcStops) {
  // No `, rest` is added to these rows, because each already holds the token to stop at. For
  // `a..b..c` the parser takes `a..b` and leaves the cursor at the second `..`, and that is no
  // error: reporting the leftover is up to the caller.
  const Early cases[] = {
      // A struct literal cannot stand in a head: the braces are the body.
      {"if S { a } {}", "if S { a }", L},
      {"match S {} {}", "match S {}", L},
      {"for x in S { a } {}", "for x in S { a }", L},
      {"while S { a } {}", "while S { a }", L},
      // No range can be an operand of what follows it.
      {"a..b..c", "a..b", O},
      {"..a = b", "..a", O},
      {"a..b = c", "a..b", O},
      {"a.. = b", "a..", O},
      // `=>` is no assignment, `->` no subtraction, `...` no range.
      {"a => b", "a", P},
      {"a -> b", "a", P},
      {"a ... b", "a", P},
      {"x as u8.f()", "x as u8", O},
      {"f() g()", "f()", O},
      {"if a {} else {} else {}", "if a {} else {}", L},
  };
  for (const Early& c : cases) expect_split(parse_expression, c.input, c.consumed, c.kind);
}

// After `=>` in a `match`, a block body ends the arm without a comma, so in `{ x } - 1` the `- 1`
// belongs to the next pattern. `parse_expression` would take the same text whole. `BlockLike`
// alone does not decide this: `async {}` has that kind in the tables above, yet as an arm body it
// continues through `- 1`.
TEST(ArmBody, BlockLikeStartEndsAtItsBrace) {
  const Early cases[] = {
      {"{ x } - 1", "{ x }", B},
      {"{ x } (1)", "{ x }", B},
      {"{ x } [0]", "{ x }", B},
      {"{ x } as u8", "{ x }", B},
      {"{ x } .. 1", "{ x }", B},
      {"'a: {} - 1", "'a: {}", B},
      {"#[a] {} - 1", "#[a] {}", B},
      {"unsafe { x } - 1", "unsafe { x }", L},
      {"const { 1 } * 2", "const { 1 }", L},
      {"if a { 1 } else { 2 } as u8", "if a { 1 } else { 2 }", L},
      {"match x {} - 1", "match x {}", L},
      {"loop {} .. 1", "loop {}", L},
      {"while a {} * 2", "while a {}", L},
      {"for x in y {} - 1", "for x in y {}", L},
      {"'a: loop {} - 1", "'a: loop {}", L},
      // `.` and `?` continue it, and then so does everything else.
      {"{ x }.f() - 1", "{ x }.f() - 1", O},
      {"{ x }? - 1", "{ x }? - 1", O},
      {"{ 1 }.f()(2)[3] - 1", "{ 1 }.f()(2)[3] - 1", O},
      {"match x {}.await? + 1", "match x {}.await? + 1", O},
      // rustc continues these: async blocks and brace macros are not block-like here.
      {"async {} - 1", "async {} - 1", O},
      {"async move {} - 1", "async move {} - 1", O},
      {"m! {} - 1", "m! {} - 1", O},
      // Only a leading block-like construct ends early.
      {"m!() - 1", "m!() - 1", O},
      {"x + { 1 } - 1", "x + { 1 } - 1", O},
      {"-{ x } - 1", "-{ x } - 1", O},
      {"a = { 1 }", "a = { 1 }", O},
      {"|| {} - 1", "|| {} - 1", O},
      {"S { a } - 1", "S { a } - 1", O},
      {"fut", "fut", P},
  };
  for (const Early& c : cases) {
    // The rows that continue to the end of their text need a token after it too; the ones that
    // stop early are not affected by the suffix.
    expect_split(parse_arm_body, std::string(c.input) + " , rest", c.consumed, c.kind);
  }
}

// Each row gives the input, the message and the place as `line:column`, counted from 1. When the
// outermost input runs out there is no token to point at, so the place is `call site`. When a
// group runs out, its closing delimiter is used: in `(1 + )` that is column 6. Chained comparisons
// are reported at the second operator, so `a < b > c` fails at column 7.
TEST(ExprErrors, MessagesAndPlaces) {
  const Failure cases[] = {
      {"", "unexpected end of input, expected an expression", "call site"},
      {"a +", "unexpected end of input, expected an expression", "call site"},
      {"#[a]", "unexpected end of input, expected an expression", "call site"},
      {"(1 + )", "unexpected end of input, expected an expression", "1:6"},
      {",", "expected an expression", "1:1"},
      {"fn", "expected an expression", "1:1"},
      {"a + * ;", "expected an expression", "1:7"},
      {"a < b < c", "comparison operators cannot be chained", "1:7"},
      {"a == b != c", "comparison operators cannot be chained", "1:8"},
      {"a < b > c", "comparison operators cannot be chained", "1:7"},
      {"a < b + 1 >= c", "comparison operators cannot be chained", "1:11"},
      {"x as u8 < y",
       "`<` is interpreted as a start of generic arguments for `u8`, not a comparison", "1:9"},
      {"f(x as usize < y)",
       "`<` is interpreted as a start of generic arguments for `usize`, not a comparison", "1:14"},
      {"x as std::primitive::u8 < y",
       "`<` is interpreted as a start of generic arguments for `std::primitive::u8`, not a "
       "comparison",
       "1:25"},
      {"x as u8 << y", "`<<` is interpreted as a start of generic arguments for `u8`, not a shift",
       "1:9"},
      // At the operator, also when the input ends after it.
      {"a..= , b", "inclusive range with no end", "1:2"},
      {"..=", "inclusive range with no end", "1:1"},
      {"(1..=)", "inclusive range with no end", "1:3"},
      {"x.f::<T>", "unexpected end of input, field expressions cannot have generic arguments",
       "call site"},
      {"x.f::<T> + 1", "field expressions cannot have generic arguments", "1:10"},
      {"x.", "unexpected end of input, expected identifier or integer", "call site"},
      {"x.fn", "expected identifier or integer", "1:3"},
      // A postfix `match` takes its arms as a `match` in front does.
      {"x.match", "unexpected end of input, expected `{`", "call site"},
      {"x.\"s\"", "expected identifier or integer", "1:3"},
      {"x.0u8", "suffixes on a tuple index are invalid", "1:3"},
      {"(a b)", "expected `,`", "1:4"},
      {"f(a b)", "expected `,`", "1:5"},
      {"[a b]", "expected `,`", "1:4"},
      {"[a; n m]", "unexpected token", "1:7"},
      {"x[a b]", "unexpected token", "1:5"},
      {"S { a b }", "expected `,`", "1:7"},
      {"S { 0 }", "unexpected end of input, expected `:`", "1:7"},
      {"S { ..a, }", "unexpected token", "1:8"},
      {"S { fn: 1 }", "expected identifier or integer", "1:5"},
      {"if x 1", "expected `{`", "1:6"},
      {"if x", "unexpected end of input, expected `{`", "call site"},
      {"if x {} else 1", "expected `{`", "1:14"},
      {"while x", "unexpected end of input, expected `{`", "call site"},
      {"for x y {}", "expected `in`", "1:7"},
      {"if let A b {}", "expected `=`", "1:10"},
      {"let x = 1", "expected expression, found `let` statement", "1:1"},
      {"if (let x = y) {}", "expected expression, found `let` statement", "1:5"},
      {"match x { A 1 }", "expected `=>`", "1:13"},
      {"match x { A = 1 }", "expected `=>`", "1:13"},
      {"match x { A => 1 B => 2 }", "expected `,`", "1:18"},
      {"match x { A => async {} B => 2 }", "expected `,`", "1:25"},
      {"match x { A => m! {} B => 2 }", "expected `,`", "1:22"},
      {"match x 1", "expected `{`", "1:9"},
      // After a block body the arm is over: `- 1` begins the next pattern.
      {"match x { _ => {} - 1 x }", "expected `=>`", "1:23"},
      {"'a: x", "expected `while`, `for`, `loop` or `{` after a label", "1:5"},
      {"'a {}", "expected `:`", "1:4"},
      {"unsafe x", "expected `{`", "1:8"},
      // `const` starts a block or a closure: rustc finds neither at `const`.
      {"const 1", "expected an expression", "1:1"},
      {"|x x", "expected `,`", "1:4"},
      {"|x", "unexpected end of input, expected `,`", "call site"},
      {"|| -> u8 x", "expected `{`", "1:10"},
      {"{ become }", "unexpected end of input, expected an expression", "1:10"},
      {"builtin # foo(x)", "unknown `builtin #` construct", "1:1"},
      {"builtin # offset_of(T,)", "unexpected end of input, expected identifier or integer",
       "1:23"},
      {"builtin # type_ascribe(x, u8,)", "unexpected token", "1:29"},
      {"const async || 1", "expected an expression", "1:1"},
      {"box x", "expected an expression", "1:1"},
      {"{ a b }", "expected `;`", "1:5"},
  };
  for (const Failure& c : cases) expect_failure(parse_expression, c);
}

// These failures must come out of the arm entry point with the same kind of message and place,
// whether the error lies after an operator or inside the block that would have ended the arm.
TEST(ExprErrors, ArmBodyFailsLikeTheFullGrammar) {
  expect_failure(parse_arm_body,
                 {"a <", "unexpected end of input, expected an expression", "call site"});
  expect_failure(parse_arm_body, {"{ x y }", "expected `;`", "1:5"});
}

// A declarative macro hands its `$e` on as one invisible group: one operand
// that holds exactly one expression.
TEST(ExprInvisibleGroup, IsOneOperand) {
  // `Delimiter::None` has no characters in source text, so the lexer can't produce such a group
  // and the test builds it by hand.
  auto wrap = [](std::string_view rust) {
    return text::TokenTree(text::Group(Delimiter::None, lex_input(rust)));
  };
  {
    // Spliced in flat, the text would read `a + b * c` and the `*` would bind to `b` alone. The
    // group keeps `a + b` together as the left operand of `*`.
    text::TokenStream tokens{wrap("a + b")};
    append(tokens, lex_input("* c , rest"));
    FlatInput input({tokens});
    ParseInput in = input.cursor();
    Result<Expression> e = parse_expression(in);
    ASSERT_TRUE(e.ok()) << str(e.error().text);
    // The three trees are the group, `*` and `c`. A count of five would mean that the group had
    // been opened up in the result.
    EXPECT_EQ(e->tokens.count(), 3u);
    EXPECT_EQ(e->kind, ExprKind::Other);
    EXPECT_TRUE(in.peek_punct(","));
  }
  // The content must be one expression with nothing left over. In `a b` the parser takes `a` and
  // then finds `b`; an empty group offers no expression at all.
  const std::pair<const char*, const char*> bad[] = {
      {"a b", "unexpected token"},
      {"", "unexpected end of input, expected an expression"},
  };
  for (const auto& [inside, message] : bad) {
    SCOPED_TRACE(inside);
    FlatInput input({text::TokenStream{wrap(inside)}});
    ParseInput in = input.cursor();
    Result<Expression> e = parse_expression(in);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(str(e.error().text), message);
  }
}

// Nested constructs, each `depth` levels deep, parsed on a 1 MiB stack. A
// level costs one unit of the nesting bound, or two where it nests twice
// (the right operand of a binary operator or a closure body, and then a
// group): 1 500 single levels parse, 1 500 double ones meet the bound.
TEST(ExprDepth, DeepNestingFitsInOneMebibyteOfStack) {
  struct Nest {
    const char* open;
    const char* close;
    // What one level adds to the nesting depth. `|x| (` needs 2, one for the closure body and one
    // for the parenthesis inside it. A new row whose piece nests twice must set this, or the
    // expected outcome below is computed wrongly.
    int units = 1;
  };
  const Nest nests[] = {
      {"(", ")"},        {"[", "]"},
      {"{", "}"},        {"f(", ")"},
      {"x[", "]"},       {"-(", ")"},
      {"|x| (", ")", 2}, {"if a { ", " }"},
      {"S { a: ", " }"}, {"match x { _ => ", " }"},
      {"(a, ", ")"},     {"a + (", ") * b", 2},
      {"x.f(", ")"},     {"[a; ", "]"},
      {"loop { ", " }"}, {"{ let a = ", "; }"},
      {"a = (", ")", 2}, {"!{ ", " }"},
  };
  for (const Nest& n : nests) {
    // With two units a level, depth 400 costs 800 and parses, while 1 500 costs 3 000. The error
    // branch below is reached only while `kMaxParseDepth` is under 3 000, so raising it that far
    // calls for larger depths here.
    for (size_t depth : {size_t{400}, size_t{1500}}) {
      // The pieces wrap a single `a`. For `a + (` and `) * b` at depth 2 this gives `a + (a + (a)
      // * b) * b`.
      const std::string text = repeat(n.open, depth) + "a" + repeat(n.close, depth);
      SCOPED_TRACE(std::string(n.open) + " x" + std::to_string(depth));
      FlatInput tokens(text);
      // Without tokens the parser would only report the end of input, and the row would say
      // nothing about nesting.
      ASSERT_FALSE(tokens.lexed().empty());
      // The input is lexed before this call, so the bounded stack is there to measure the parser.
      // The outcome is `ok` or the text of the error.
      const std::string outcome = outcome_on_bound_stack(tokens, parse_expression);
      // The expectation follows the constant, so a change of the bound moves the line between the
      // two outcomes without edits to the table.
      if (depth * n.units <= kMaxParseDepth) {
        EXPECT_EQ(outcome, "ok");
      } else {
        // Only the end of the message is compared, so the check does not depend on which construct
        // the message names.
        EXPECT_TRUE(outcome.ends_with("is nested too deeply")) << outcome;
      }
    }
  }
}

// Chains built in code, far beyond anything the lexer would nest.
TEST(ExprDepth, HugeInputsEndQuickly) {
  // 100 000 nested parentheses: rejected at the bound.
  {
    const DeepParentheses nested({text::make_ident("a")}, 100000);
    FlatInput input({nested.tokens()}, FlatInput::Route::Direct);
    ParseInput in = input.cursor();
    Result<Expression> e = parse_expression(in);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(str(e.error().text), "expression is nested too deeply");
  }
  // Long flat chains of up to a million tokens: each is one expression.
  struct Chain {
    // The text is `first`, then `piece` repeated `count` times, then `last`. Infix and postfix
    // chains put their operand in `first`; prefix chains leave it empty and end with the operand
    // in `last`.
    const char* first;
    const char* piece;
    // Counts pieces, not tokens: ` + a` adds two tokens, so 500 000 of them after the first `a`
    // make 1 000 001.
    size_t count;
    const char* last;
  };
  // Each count is far above the nesting bound, so these forms must not use up a level per piece.
  // That includes the ones that nest to the right by grammar: assignments, prefix operators and
  // `else if`. A change that makes one of them recurse per piece would turn its row into a nesting
  // error or exhaust the stack.
  const Chain accepted[] = {
      {"a", " + a", 500000, ""},        {"a", " = a", 200000, ""},
      {"a", ".b", 200000, ""},          {"a", "?", 200000, ""},
      {"a", "(b)", 200000, ""},         {"a", " as u8", 200000, ""},
      {"a", " && a", 200000, ""},       {"", "- ", 200000, "a"},
      {"", "&raw const ", 200000, "a"}, {"if a {}", " else if a {}", 100000, ""},
  };
  for (const Chain& c : accepted) {
    SCOPED_TRACE(c.piece);
    FlatInput tokens(c.first + repeat(c.piece, c.count) + c.last);
    ParseInput in = tokens.cursor();
    Result<Expression> e = parse_expression(in);
    ASSERT_TRUE(e.ok()) << str(e.error().text);
    // Nothing follows the chain, so success also requires that no token is left behind. The count
    // below checks that the returned range covers them all.
    EXPECT_TRUE(in.is_empty());
    EXPECT_EQ(e->tokens.count(), tokens.lexed().size());
  }
  {
    // The chain has to fail as a chained comparison and not as deep nesting, although it is as
    // long as the accepted ones.
    FlatInput tokens("a" + repeat(" < a", 200000));
    ParseInput in = tokens.cursor();
    Result<Expression> e = parse_expression(in);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(str(e.error().text), "comparison operators cannot be chained");
  }
  // Constructs that recurse once per level are cut off at the bound.
  for (const char* piece : {"return ", "|x| ", "break ", ".. ", "move || "}) {
    // These are valid Rust in form, but each piece takes the rest of the input as its operand or
    // body. Unlike the prefix operators above, they count against the nesting bound, so 200 000 of
    // them must end in an error and not in a stack overflow.
    SCOPED_TRACE(piece);
    FlatInput tokens(repeat(piece, 200000) + "a");
    ParseInput in = tokens.cursor();
    Result<Expression> e = parse_expression(in);
    ASSERT_FALSE(e.ok());
    EXPECT_TRUE(str(e.error().text).ends_with("is nested too deeply")) << str(e.error().text);
  }
}

}  // namespace
}  // namespace velmora
