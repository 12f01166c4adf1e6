// The parser against rustc's own: a corpus of inputs goes through both, and
// every decision must agree.
//
//   - comma-separated expression lists, as join!, try_join! and
//     stream_select! take them: accepted or not, how many operands, the
//     tokens of each;
//   - select cases `pattern = future => handler`: the tokens of the pattern
//     and of the future expression;
//   - whether a lone expression is a path expression, and whether it is a
//     block expression;
//   - comma-separated type lists: accepted or not, the tokens of each type;
//   - arm bodies: `match x { _ => BODY _ => () }` is accepted exactly when
//     BODY ends the arm without a comma;
//   - rejections: where both reject, the first error is at the same token,
//     where rustc's message names one.
//
// rustc is asked through a generated crate whose `macro_rules!` matchers
// capture `$e:expr` and `$p:pat` fragments and `stringify!` the tokens left
// after each: the split points, token-exact, with no pretty printer between.
// Every case is one line; a case rustc rejects shows as an error on its line,
// and is taken out before the crate is compiled again. One crate holds every
// case, so the whole harness is a few rustc runs.
//
// The corpus is tests/differential/*.txt (hand-written) plus the
// combinations generated below. Disagreements that are the matcher's and not
// the grammar's are listed in `kExplained`, each with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "expand/join/join.h"
#include "expand/select/select.h"
#include "support/flat_input.h"
#include "syntax/syntax.h"
#include "text/lexer.h"
#include "text/printer.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpusDir = fs::path(__FILE__).parent_path().parent_path() / "differential";

enum class Kind { List, Select, Classify, Arm, Types };

// What one parser decided about one case.
struct Decision {
  bool accepted = false;
  std::vector<std::string> parts;      // squashed tokens: operands, or pattern and future
  std::optional<size_t> error_column;  // 1-based column in the case; nullopt at the end
  std::string message;
  // rustc: the places of all its errors on the case (it recovers and goes on).
  std::vector<std::optional<size_t>> error_columns;
};

struct Case {
  Kind kind;
  std::string text;
  std::string origin;  // the corpus file, or "generated"
};

// Token text with all whitespace removed: both sides print tokens with
// their own spacing, and this is what they must agree on.
std::string squash(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != ' ' && c != '\t' && c != '\n') out += c;
  }
  return out;
}

// ---------------------------------------------------------------- corpus

std::vector<std::string> read_lines(const fs::path& file) {
  std::ifstream in(file);
  EXPECT_TRUE(in) << "cannot read " << file;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.starts_with("//")) continue;
    lines.push_back(line);
  }
  return lines;
}

// Every expression construct, each to be placed in every operand position.
const char* const kConstructs[] = {
    "x",
    "1",
    "1.5",
    "'c'",
    "\"s\"",
    "b'b'",
    "r#\"raw\"#",
    "true",
    "r#type",
    "self",
    "Self",
    "crate::x",
    "super::x",
    "::std::x",
    "<T>::x",
    "<T as U>::x",
    "a::<T>",
    "a::b::<T>::c",
    "f()",
    "x.f()",
    "x.f::<T>()",
    "x.0",
    "x.await",
    "x?",
    "S {}",
    "S { a }",
    "S { a: 1, ..b }",
    "()",
    "(x,)",
    "(x, y)",
    "[]",
    "[x; 2]",
    "[x, y]",
    "{}",
    "{ x }",
    "'a: {}",
    "unsafe {}",
    "async {}",
    "async move {}",
    "const {}",
    "if a {}",
    "if a {} else {}",
    "if let Some(x) = y {}",
    "match x {}",
    "match x { _ => 1 }",
    "loop {}",
    "while a {}",
    "while let Some(x) = y {}",
    "for x in y {}",
    "'a: loop {}",
    "|| x",
    "|x| x",
    "move || x",
    "async || x",
    "|x: u8| -> u8 { x }",
    "return",
    "return x",
    "break",
    "break 'a x",
    "continue",
    "..",
    "..x",
    "x..",
    "x..y",
    "x..=y",
    "..=x",
    "m!()",
    "m![]",
    "m! {}",
    "-x",
    "!x",
    "*x",
    "&x",
    "&mut x",
    "&raw const x",
    "&&x",
    "x as u8",
    "x as Vec<u8>",
    "#[a] x",
    "#[a] (x)",
    "_",
    "x = y",
    "x += 1",
    "a && b",
    "a || b",
    "a == b",
    "a < b",
    "let x = y",
    "[x][0]",
    "f(x)(y)",
    // Syntax that rustc parses and reports as experimental afterwards.
    "yield",
    "yield x",
    "do yeet",
    "do yeet x",
    "try {}",
    "gen {}",
    "async gen move {}",
    "static gen || x",
    "const || x",
    "use || x",
    "x.match {}",
    "x.use",
    "x.yield",
    "&pin mut x",
    "builtin # offset_of(T, a.0)",
    // Names in a 2015 crate.
    "async",
    "try!(x)",
};

// Where a construct C may stand; `$` marks it.
const char* const kPositions[] = {
    "$",     "$ + z",   "z + $",      "-$",         "$.f()",         "$?",     "$ as u8",
    "z = $", "$ = z",   "$..",        "..$",        "($)",           "&$",     "$[0]",
    "$(1)",  "if $ {}", "match $ {}", "while $ {}", "for v in $ {}", "$ || z", "$, z",
    "z, $",  "$,",      "z, $, w",    "{ $ }",      "|| $",
};

const char* const kBinaryOperators[] = {
    "=",  "+=",  "-=", "*=", "/=", "%=", "^=", "&=", "|=", "<<=", ">>=",
    "..", "..=", "||", "&&", "==", "!=", "<",  ">",  "<=", ">=",  "|",
    "^",  "&",   "<<", ">>", "+",  "-",  "*",  "/",  "%",
};

// Pattern pieces, each in every pattern position.
const char* const kPatternAtoms[] = {
    "x",
    "_",
    "ref x",
    "ref mut x",
    "mut x",
    "x @ 1",
    "1",
    "-1",
    "'c'",
    "\"s\"",
    "true",
    "1..=2",
    "1..",
    "..=2",
    "'a'..='z'",
    "A::B",
    "A::B(x)",
    "S { a, .. }",
    "S { a: 1 }",
    "(x, y)",
    "(x,)",
    "()",
    "[x, ..]",
    "[.., x]",
    "[x, y @ .., z]",
    "&x",
    "&mut x",
    "&(x, y)",
    "Some(x)",
    "None",
    "<T>::C",
    "<T as U>::C",
    "m!()",
    "r#type",
    "x | y",
    "(x | y)",
    "..",
    "a::b::<T>",
    "box x",
    "&1..=2",
    "const { 1 }",
    "1 | 2",
    "Some(1..=2)",
    "x @ (1 | 2)",
    "S(..)",
    "!",
    "mut ref x",
    "(x if c)",
    "&pin mut x",
    "deref!(x)",
    "builtin # deref(x)",
    "async",
    "dyn",
};

const char* const kPatternPositions[] = {
    "$",      "Some($)",   "($, z)", "($,)",       "[$, ..]",    "&$",
    "&mut $", "| $",       "$ | z",  "z | $",      "S { a: $ }", "S { a: $, .. }",
    "w @ $",  "ref w @ $", "box $",  "A::B($, z)", "[$]",
};

// Type pieces, each in every type position.
const char* const kTypeAtoms[] = {
    "u8",
    "_",
    "!",
    "()",
    "(u8,)",
    "[u8]",
    "[u8; 4]",
    "&'a u8",
    "&'static str",
    "*const u8",
    "*mut u8",
    "fn()",
    "unsafe extern \"C\" fn(u8, ...) -> u8",
    "for<'a> fn(&'a u8)",
    "fn(x: u8)",
    "Vec<u8>",
    "Vec<Vec<u8>>",
    "HashMap<K, V>",
    "a::b::C<D>",
    "::std::x::Y",
    "<T as Tr>::X",
    "<T>::X",
    "T::X",
    "dyn Tr",
    "dyn Tr + Send",
    "dyn Tr + 'a",
    "impl Tr",
    "impl Fn(u8) -> u8",
    "impl Fn() -> u8 + Send",
    "Box<dyn Fn() + Send + 'static>",
    "m!()",
    "Self",
    "crate::T",
    "r#type",
    "Iterator<Item = u8>",
    "Foo<-1>",
    "Foo<{ N + 1 }>",
    "Foo<'a, T>",
    "Tr<A: B>",
    "dyn for<'a> Fn(&'a u8)",
    "impl Sized + use<'a>",
    "Fn(u8)",
    "FnMut() -> ()",
    "dyn Tr<u8>",
    "(dyn Tr)",
    "(u8)",
    "Foo<3>",
    "Foo<true>",
    "?Sized",
    "'a",
    "Tr + Send",
    "dyn ?Sized",
    "&pin mut u8",
    "unsafe<'a> &'a u8",
    "impl [const] Tr",
    "T::f(..)",
    "dyn::x",
};

const char* const kTypePositions[] = {
    "$",         "&$",          "&mut $",       "&'a $",          "*const $",   "[$]",
    "[$; 3]",    "($,)",        "($, u8)",      "Vec<$>",         "Box<$>",     "fn($) -> u8",
    "fn() -> $", "Fn($) -> u8", "<$ as Tr>::X", "impl Fn() -> $", "Option<$>>", "$, u8",
};

std::string place(std::string_view position, std::string_view piece) {
  std::string out(position);
  out.replace(out.find('$'), 1, piece);
  return out;
}

std::vector<Case> build_corpus() {
  std::vector<Case> cases;
  auto add_file = [&](Kind kind, const char* name) {
    for (const std::string& line : read_lines(kCorpusDir / name))
      cases.push_back({kind, line, name});
  };
  add_file(Kind::List, "expressions.txt");
  add_file(Kind::Select, "select.txt");
  add_file(Kind::Arm, "arms.txt");
  add_file(Kind::Types, "types.txt");
  for (const std::string& p : read_lines(kCorpusDir / "patterns.txt")) {
    cases.push_back({Kind::Select, p + " = f => ()", "patterns.txt"});
  }
  for (const char* position : kPositions) {
    for (const char* c : kConstructs)
      cases.push_back({Kind::List, place(position, c), "generated"});
  }
  for (const char* a : kBinaryOperators) {
    for (const char* b : kBinaryOperators) {
      cases.push_back({Kind::List, std::string("a ") + a + " b " + b + " c", "generated"});
    }
    cases.push_back({Kind::List, std::string("x as T ") + a + " y", "generated"});
    cases.push_back({Kind::List, std::string("x as T<u8> ") + a + " y", "generated"});
    cases.push_back({Kind::List, std::string("-x ") + a + " y", "generated"});
  }
  for (const char* position : kPatternPositions) {
    for (const char* atom : kPatternAtoms) {
      cases.push_back({Kind::Select, place(position, atom) + " = f => ()", "generated"});
    }
  }
  for (const char* position : kTypePositions) {
    for (const char* atom : kTypeAtoms)
      cases.push_back({Kind::Types, place(position, atom), "generated"});
  }
  // Each construct as an arm body, and as a whole expression to classify.
  for (const char* c : kConstructs) {
    cases.push_back({Kind::Arm, c, "generated"});
    cases.push_back({Kind::Arm, std::string(c) + " - 1", "generated"});
    cases.push_back({Kind::Arm, std::string(c) + ".f()", "generated"});
    cases.push_back({Kind::Classify, c, "generated"});
  }
  return cases;
}

// ---------------------------------------------------------------- the C++ side

std::optional<size_t> column_of(const text::LexedSource& src, const SyntaxError& error) {
  const Span at = error.start;
  if (at.is_call_site()) return std::nullopt;
  const text::SourceLocation loc = src.locate(at);
  return loc.column;
}

// The invocation that an arm body case stands for.
std::string arm_match(const std::string& body) { return "match x { _ => " + body + " _ => () }"; }

std::string case_body(const Case& c) { return c.kind == Kind::Arm ? arm_match(c.text) : c.text; }

Decision decide_cpp(const Case& c) {
  Decision d;
  text::Result<text::LexedSource> lexed = text::lex(case_body(c));
  if (!lexed.ok()) {
    d.message = "lexer: " + lexed.error().message();
    return d;
  }
  const text::LexedSource& src = *lexed;
  FlatInput input({src.tokens});
  ParseInput in = input.cursor();
  auto reject = [&](const SyntaxError& e) {
    d.accepted = false;
    d.message = str(e.text);
    d.error_column = column_of(src, e);
  };
  switch (c.kind) {
    case Kind::List: {
      Result<Join> list = parse_join(in);
      if (!list.ok()) {
        reject(list.error());
        break;
      }
      d.accepted = true;
      for (const Expression& e : list->operands) {
        d.parts.push_back(squash(print(input.trees(e.tokens))));
      }
      break;
    }
    case Kind::Select: {
      Result<Select> select = parse_select(in);
      if (!select.ok()) {
        reject(select.error());
        break;
      }
      d.accepted = true;
      if (!select->future_handlers.empty()) {
        d.parts.push_back(squash(print(input.trees(select->future_handlers[0].pattern.tokens))));
        d.parts.push_back(squash(print(input.trees(select->future_exprs[0].tokens))));
      }
      break;
    }
    case Kind::Classify: {
      Result<Expression> e = parse_expression(in);
      if (!e.ok() || !in.is_empty()) {
        if (e.ok())
          d.message = "left tokens";
        else
          reject(e.error());
        break;
      }
      d.accepted = true;
      d.parts = {e->is_path() ? "path" : "-", e->is_block() ? "block" : "-"};
      break;
    }
    case Kind::Types: {
      // A comma-separated list of types, as join! takes expressions.
      d.accepted = true;
      while (!in.is_empty()) {
        Result<Type> t = parse_type(in);
        if (!t.ok()) {
          reject(t.error());
          break;
        }
        d.parts.push_back(squash(print(input.trees(t->tokens))));
        if (in.is_empty()) break;
        if (!in.eat_punct(",")) {
          reject(in.error("expected `,`"));
          break;
        }
      }
      if (!d.accepted) d.parts.clear();
      break;
    }
    case Kind::Arm: {
      Result<Expression> e = parse_expression(in);
      if (!e.ok()) {
        reject(e.error());
      } else if (!in.is_empty()) {
        d.message = "left tokens";
      } else {
        d.accepted = true;
      }
      break;
    }
  }
  return d;
}

// ---------------------------------------------------------------- the rustc side

// rustc parses syntax that is not stable and reports it as experimental
// afterwards (E0658), also in tokens that a matcher captured and only
// `stringify!`s. The features let it go through, so that the cases show
// where rustc's parser splits them; stable rustc takes them with
// `RUSTC_BOOTSTRAP=1`, set where rustc is run.
const char* const kPrelude =
    R"(#![feature(coroutines, gen_blocks, yeet_expr, explicit_tail_calls, try_blocks)]
#![feature(builtin_syntax, box_patterns, deref_patterns, guard_patterns, never_patterns, mut_ref)]
#![feature(postfix_match, ergonomic_clones, pin_ergonomics, unsafe_binders, const_closures)]
#![feature(const_trait_impl, closure_lifetime_binder, return_type_notation, decl_macro)]
#![feature(fn_delegation, async_trait_bounds, auto_traits, trait_alias, unsafe_fields)]
#![feature(more_qualified_paths, stmt_expr_attributes, final_associated_functions, yield_expr)]
#![allow(warnings)]
// Operands of a comma-separated list: what is left after each.
macro_rules! list {
    (@go [$($acc:expr),*]) => { &[$($acc),*] };
    (@go [$($acc:expr),*] $e:expr $(, $($rest:tt)*)?) => {
        list!(@go [$($acc,)* stringify!($($($rest)*)?)] $($($rest)*)?)
    };
}
// Types of a comma-separated list: what is left after each.
macro_rules! types {
    (@go [$($acc:expr),*]) => { &[$($acc),*] };
    (@go [$($acc:expr),*] $t:ty $(, $($rest:tt)*)?) => {
        types!(@go [$($acc,)* stringify!($($($rest)*)?)] $($($rest)*)?)
    };
}
// A select case: what is left after the pattern's `=`, and after the future's `=>`.
macro_rules! case {
    ($p:pat = $($rest:tt)*) => { (stringify!($($rest)*), case!(@future $($rest)*)) };
    (@future $e:expr => $($rest:tt)+) => { stringify!($($rest)*) };
}
// A whole expression, and whether it is a path expression / a block expression.
// (A captured `$e:expr` is opaque to later matchers, so the tokens go on
// as they are, and `arm!` checks that they are one expression.)
macro_rules! classify {
    ($($t:tt)*) => { (arm!($($t)*), is_path!($($t)*), is_block!($($t)*)) };
}
macro_rules! is_path {
    (#[$($a:tt)*] $($rest:tt)*) => { is_path!($($rest)*) };
    // `$p:path` would start on a keyword and fail for good: they start none.
    (_ $($t:tt)*) => { false };
    (true $($t:tt)*) => { false };
    (false $($t:tt)*) => { false };
    (if $($t:tt)*) => { false };
    (match $($t:tt)*) => { false };
    (loop $($t:tt)*) => { false };
    (while $($t:tt)*) => { false };
    (for $($t:tt)*) => { false };
    (unsafe $($t:tt)*) => { false };
    (async $($t:tt)*) => { false };
    (const $($t:tt)*) => { false };
    (move $($t:tt)*) => { false };
    (static $($t:tt)*) => { false };
    (return $($t:tt)*) => { false };
    (break $($t:tt)*) => { false };
    (continue $($t:tt)*) => { false };
    (let $($t:tt)*) => { false };
    (yield $($t:tt)*) => { false };
    (do $($t:tt)*) => { false };
    (try $($t:tt)*) => { false };
    (use $($t:tt)*) => { false };
    ($p:path) => { true };
    (< $($rest:tt)*) => { is_qualified!(< $($rest)*) };
    ($($t:tt)*) => { false };
}
macro_rules! is_qualified {
    ($t:ty) => { true };
    ($($t:tt)*) => { false };
}
macro_rules! is_block {
    (#[$($a:tt)*] $($rest:tt)*) => { is_block!($($rest)*) };
    ($b:block) => { true };
    ($l:lifetime : $b:block) => { true };
    ($($t:tt)*) => { false };
}
macro_rules! arm {
    ($e:expr) => { stringify!($e) };
}
fn emit(kind: &str, id: usize, parts: &[&str]) {
    println!("{kind}\t{id}\t{}", parts.join("\u{1f}"));
}
)";

struct RustcVerdicts {
  std::map<size_t, Decision> decisions;  // by case index
  std::string failure;                   // a harness fault, not a case's
  size_t runs = 0;
};

std::string run_capture(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  *status = pclose(pipe);
  return out;
}

std::string rustc_program() {
  if (const char* env = std::getenv("RUSTC"); env && *env) return env;
  if (const char* home = std::getenv("HOME")) {
    fs::path cargo_rustc = fs::path(home) / ".cargo" / "bin" / "rustc";
    if (fs::exists(cargo_rustc)) return cargo_rustc.string();
  }
  return "rustc";
}

// The Rust line for one case: what stands before the case's text, and after.
std::pair<std::string, std::string> rust_item(const Case& c, size_t id) {
  const std::string name = "C" + std::to_string(id);
  switch (c.kind) {
    case Kind::List: return {"const " + name + ": &[&str] = list!(@go [] ", ");"};
    case Kind::Select: return {"const " + name + ": (&str, &str) = case!(", ");"};
    case Kind::Classify: return {"const " + name + ": (&str, bool, bool) = classify!(", ");"};
    case Kind::Arm: return {"const " + name + ": &str = arm!(", ");"};
    case Kind::Types: return {"const " + name + ": &[&str] = types!(@go [] ", ");"};
  }
  return {};
}

std::string rust_emit(const Case& c, size_t id) {
  const std::string name = "C" + std::to_string(id);
  const std::string n = std::to_string(id);
  switch (c.kind) {
    case Kind::List: return "emit(\"L\", " + n + ", " + name + ");";
    case Kind::Select: return "emit(\"S\", " + n + ", &[" + name + ".0, " + name + ".1]);";
    case Kind::Classify:
      return "emit(\"K\", " + n + ", &[if " + name + ".1 { \"path\" } else { \"-\" }, if " + name +
             ".2 { \"block\" } else { \"-\" }]);";
    case Kind::Arm: return "emit(\"A\", " + n + ", &[" + name + "]);";
    case Kind::Types: return "emit(\"T\", " + n + ", " + name + ");";
  }
  return "";
}

// rustc tells what is left after each split point; the pieces between are
// the operands (or the pattern and the future).
std::vector<std::string> pieces_between(std::string whole, const std::vector<std::string>& rests,
                                        std::string_view separator) {
  std::vector<std::string> pieces;
  for (const std::string& rest : rests) {
    if (rest.size() > whole.size() ||
        whole.compare(whole.size() - rest.size(), rest.size(), rest) != 0) {
      pieces.push_back("<rest `" + rest + "` is no suffix of `" + whole + "`>");
      return pieces;
    }
    std::string piece = whole.substr(0, whole.size() - rest.size());
    if (piece.ends_with(separator)) piece.resize(piece.size() - separator.size());
    pieces.push_back(piece);
    whole = rest;
  }
  return pieces;
}

// Compiles every case still in `pending`; cases whose line has an error are
// rustc's rejections and leave the set; the rest are run and read back.
RustcVerdicts ask_rustc(const std::vector<Case>& cases, const char* edition) {
  RustcVerdicts verdicts;
  const fs::path dir = fs::temp_directory_path() /
                       ("velmora-differential-" + std::to_string(getpid()) + "-" + edition);
  fs::create_directories(dir);
  const std::string rustc = rustc_program();
  std::set<size_t> pending;
  for (size_t i = 0; i < cases.size(); ++i) pending.insert(i);
  const std::string prelude = kPrelude;
  const size_t prelude_lines =
      static_cast<size_t>(std::count(prelude.begin(), prelude.end(), '\n'));
  for (int round = 0; round < 8; ++round) {
    std::ostringstream source;
    source << prelude;
    std::vector<size_t> line_case;  // case index of each item line
    for (size_t i : pending) {
      const auto [before, after] = rust_item(cases[i], i);
      source << before << case_body(cases[i]) << after << "\n";
      line_case.push_back(i);
    }
    source << "fn main() {\n";
    for (size_t i : pending) source << rust_emit(cases[i], i) << "\n";
    source << "}\n";
    {
      std::ofstream out(dir / "cases.rs");
      out << source.str();
    }
    int status = 0;
    const std::string command = "cd '" + dir.string() + "' && RUSTC_BOOTSTRAP=1 '" + rustc +
                                "' --edition " + edition +
                                " --crate-name cases --error-format=short -o cases cases.rs 2>&1";
    const std::string diagnostics = run_capture(command, &status);
    ++verdicts.runs;
    if (status == 0) {
      const std::string output = run_capture("'" + (dir / "cases").string() + "'", &status);
      if (status != 0) {
        verdicts.failure = "the generated program failed:\n" + output;
        break;
      }
      std::istringstream lines(output);
      std::string line;
      while (std::getline(lines, line)) {
        const size_t tab1 = line.find('\t');
        const size_t tab2 = line.find('\t', tab1 + 1);
        const size_t id = std::stoul(line.substr(tab1 + 1, tab2 - tab1 - 1));
        Decision d;
        d.accepted = true;
        std::string fields = line.substr(tab2 + 1);
        size_t start = 0;
        for (;;) {
          const size_t sep = fields.find("\x1f", start);
          d.parts.push_back(squash(fields.substr(start, sep - start)));
          if (sep == std::string::npos) break;
          start = sep + 1;
        }
        const Case& c = cases[id];
        if (c.kind == Kind::Arm) d.parts.clear();
        if (c.kind == Kind::List || c.kind == Kind::Types) {
          if (d.parts.size() == 1 && d.parts[0].empty() && squash(c.text).empty()) d.parts.clear();
          d.parts = pieces_between(squash(c.text), d.parts, ",");
        }
        if (c.kind == Kind::Select) {
          std::vector<std::string> pieces = pieces_between(squash(c.text), {d.parts[0]}, "=");
          std::vector<std::string> future = pieces_between(d.parts[0], {d.parts[1]}, "=>");
          pieces.insert(pieces.end(), future.begin(), future.end());
          d.parts = pieces;
        }
        verdicts.decisions[id] = std::move(d);
      }
      break;
    }
    // `cases.rs:LINE:COL: error: message`: the first error on each case's line.
    size_t rejected = 0;
    std::istringstream lines(diagnostics);
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.starts_with("cases.rs:")) continue;
      size_t a = line.find(':', 9);
      size_t b = line.find(':', a + 1);
      if (a == std::string::npos || b == std::string::npos) continue;
      if (line.compare(b + 1, 8, " error: ") != 0 && line.compare(b + 1, 7, " error[") != 0)
        continue;
      const size_t line_no = std::stoul(line.substr(9, a - 9));
      const size_t column = std::stoul(line.substr(a + 1, b - a - 1));
      if (line_no <= prelude_lines || line_no > prelude_lines + line_case.size()) continue;
      const size_t id = line_case[line_no - prelude_lines - 1];
      const Case& c = cases[id];
      const std::string body = case_body(c);
      const size_t body_start = rust_item(c, id).first.size() + 1;  // the case's first column
      // An error "found `<eof>`" or at the macro's end is at the end of the case.
      std::optional<size_t> place;
      const bool at_end = line.find("`<eof>`") != std::string::npos ||
                          line.find("unexpected end of macro invocation") != std::string::npos;
      if (!at_end && column >= body_start && column < body_start + body.size()) {
        place = column - body_start + 1;
      }
      if (!pending.count(id)) {
        if (verdicts.decisions.count(id)) verdicts.decisions[id].error_columns.push_back(place);
        continue;
      }
      Decision d;
      d.message = line.substr(line.find("error"));
      d.error_column = place;
      d.error_columns.push_back(place);
      verdicts.decisions[id] = std::move(d);
      pending.erase(id);
      ++rejected;
    }
    if (rejected == 0) {
      verdicts.failure = "rustc failed without an error on a case's line:\n" + diagnostics;
      break;
    }
  }
  fs::remove_all(dir);
  return verdicts;
}

// ---------------------------------------------------------------- explained

// Cases where rustc's matcher, not the expression grammar, decides
// differently from the parser, with the reason. Keyed by case text.
struct Explained {
  const char* text;
  const char* reason;
};
const Explained kExplained[] = {
    // Where rustc's parser recovers inside a macro matcher and reports
    // elsewhere. Outside a matcher rustc gives our message at our token.
    {"a as u8 < b",
     "inside a matcher rustc reports the unclosed generic arguments at the end; "
     "outside one it gives this message at the `<`"},
    {"a as u8 << b", "as `a as u8 < b`, for `<<`"},
    {"x as T < y", "as `a as u8 < b`"},
    {"x as T << y", "as `a as u8 < b`, for `<<`"},
    {"match S { a } {}",
     "rustc recovers from the arm without `=>` and stops at the next `{`; we stop "
     "at the arm"},
    // Syntax that rustc parses but gates, or that only an edition has.
    {"gen",
     "`gen` is reserved in edition 2024 only; the core does not know the caller's edition, so "
     "it must take `gen` as an identifier for 2021 crates"},
    {"gen || 1", "as `gen`: `gen || 1` is `gen` or `1` in a 2021 crate"},
    {"gen move || 1", "as `gen`; rustc rejects it either way"},
    {"if gen {} {}",
     "in a condition or scrutinee `gen {` is the 2021 reading, a name and the body (`match gen "
     "{ … }`); a 2024 crate's gen block there is no condition"},
    {"match gen {} {}", "as `if gen {} {}`"},
    {"while gen {} {}", "as `if gen {} {}`"},
    {"for v in gen {} {}", "as `if gen {} {}`"},
    // The matcher's own limits.
    {"..=2 = f => ()",
     "`$p:pat` does not start at `..=`, though the pattern grammar takes it "
     "(`match x { ..=2 => () }` compiles)"},
    {"..=2 | z = f => ()", "as `..=2 = f => ()`"},
    {"! = f => ()", "`$p:pat` does not start at `!`, though `Some(!)` is a (never) pattern"},
    {"! | z = f => ()", "as `! = f => ()`"},
    {"default = f => ()", "select! reads a case that starts with `default` as its default case"},
    {"a < b", "`$p:path` reads the `<` as the start of generic arguments"},
    {"f()",
     "`$p:path` reads `f()` as a path with `Fn(…)` arguments; as an expression it is a call"},
    {"f(x)(y)", "as `f()`"},
};

const char* explanation(const std::string& text) {
  for (const Explained& e : kExplained) {
    if (text == e.text && *e.reason) return e.reason;
  }
  return nullptr;
}

// Disagreements that a rustc message explains, whatever the case.
const char* explanation_of_message(const Decision& rustc) {
  if (rustc.accepted) return nullptr;
  const std::string& m = rustc.message;
  auto says = [&](const char* part) { return m.find(part) != std::string::npos; };
  // The core is not told the edition, and takes these as the names they are
  // in a 2015 (`gen`: 2021) crate where the newer grammar gives them no
  // meaning of their own; a newer crate gets rustc's error on the expansion.
  for (const char* word : {"`async`", "`await`", "`dyn`", "`try`", "`gen`"}) {
    if (says((std::string("keyword ") + word).c_str())) {
      return "a keyword of a newer edition, a name in an older one";
    }
  }
  if (says("use of deprecated `try` macro")) return "`try!` is the 2015 macro, a name there";
  if (says("expected one of `gen`, `move`, `use`, `{`, `|`, or `||`") ||
      says("expected one of `move`, `use`, `{`, `|`, or `||`")) {
    return "`async` without a block or closure after it is a name in 2015";
  }
  if (says("no rules expected keyword `use`")) {
    return "`$e:expr` does not start at `use`, though `(use || x)` is an expression";
  }
  return nullptr;
}

std::string describe(const Decision& d) {
  if (!d.accepted) {
    return "rejected at " +
           (d.error_column ? "column " + std::to_string(*d.error_column) : std::string("the end")) +
           ": " + d.message;
  }
  std::string s = "accepted";
  for (const std::string& p : d.parts) s += " [" + p + "]";
  return s;
}

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::List: return "list";
    case Kind::Select: return "select case";
    case Kind::Classify: return "classification";
    case Kind::Arm: return "arm body";
    case Kind::Types: return "type list";
  }
  return "";
}

// Where both reject, the places are compared when rustc's message names
// the token it stopped at ("expected …, found …", "no rules expected …");
// others ("expected `,` following `match` arm") point between tokens.
bool place_is_meaningful(const Decision& rustc) {
  return rustc.message.find("no rules expected") != std::string::npos ||
         rustc.message.find("found") != std::string::npos;
}

struct Tally {
  size_t agreed = 0, explained = 0, unexplained = 0, rejected_by_both = 0, places_compared = 0;
};

// Compares every case; a disagreement that `explain` has no reason for fails.
template <class Explain>
Tally compare(const std::vector<Case>& cases, const RustcVerdicts& rustc, Explain explain) {
  Tally t;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const auto found = rustc.decisions.find(i);
    if (found == rustc.decisions.end()) {
      ADD_FAILURE() << "no verdict from rustc for " << c.text;
      continue;
    }
    const Decision& theirs = found->second;
    const Decision ours = decide_cpp(c);
    bool same = ours.accepted == theirs.accepted;
    if (same && ours.accepted) same = c.kind == Kind::Arm || ours.parts == theirs.parts;
    if (same && !ours.accepted) {
      ++t.rejected_by_both;
      if (place_is_meaningful(theirs)) {
        ++t.places_compared;
        same = std::find(theirs.error_columns.begin(), theirs.error_columns.end(),
                         ours.error_column) != theirs.error_columns.end();
      }
    }
    if (same) {
      ++t.agreed;
    } else if (const char* why = explain(c, theirs)) {
      ++t.explained;
      std::printf("[explained] %s `%s`: %s\n", kind_name(c.kind), c.text.c_str(), why);
    } else {
      ++t.unexplained;
      ADD_FAILURE() << kind_name(c.kind) << " `" << c.text << "` (" << c.origin
                    << ")\n  rustc: " << describe(theirs) << "\n  ours:  " << describe(ours);
    }
  }
  return t;
}

void print_tally(const char* edition, const Tally& t, size_t runs) {
  std::printf(
      "[figures] edition %s, %zu rustc runs: agreed %zu (rejected by both %zu, places "
      "compared %zu), explained %zu, unexplained disagreements %zu\n",
      edition, runs, t.agreed, t.rejected_by_both, t.places_compared, t.explained, t.unexplained);
}

TEST(Differential, TheParserAgreesWithRustcOnTheWholeCorpus) {
  const std::vector<Case> cases = build_corpus();
  size_t counts[5] = {0, 0, 0, 0, 0};
  for (const Case& c : cases) ++counts[static_cast<int>(c.kind)];
  const size_t pattern_inputs = counts[static_cast<int>(Kind::Select)];
  const size_t type_inputs = counts[static_cast<int>(Kind::Types)];
  const size_t expression_inputs = cases.size() - pattern_inputs - type_inputs;
  std::printf(
      "[figures] corpus: %zu cases (%zu expression inputs, %zu pattern inputs, %zu type "
      "inputs: %zu lists, %zu select cases, %zu classifications, %zu arm bodies)\n",
      cases.size(), expression_inputs, pattern_inputs, type_inputs, counts[0], counts[1], counts[2],
      counts[3]);
  EXPECT_GE(expression_inputs, 1500u);
  EXPECT_GE(pattern_inputs, 400u);

  const RustcVerdicts rustc = ask_rustc(cases, "2024");
  ASSERT_TRUE(rustc.failure.empty()) << rustc.failure;
  const Tally t = compare(cases, rustc, [](const Case& c, const Decision& rustc) {
    if (const char* why = explanation(c.text)) return why;
    return explanation_of_message(rustc);
  });
  print_tally("2024", t, rustc.runs);
}

// The core does not know the edition of the crate that calls the macros, so
// it parses the 2024 grammar. Under 2021 rustc differs where the editions
// do, and only there.
const char* edition_2021_difference(const Case& c, const Decision& rustc) {
  if (const char* why = explanation(c.text)) return why;
  if (const char* why = explanation_of_message(rustc)) return why;
  if (rustc.accepted) return nullptr;
  const std::string& m = rustc.message;
  if (m.find("let chains are only allowed in Rust 2024") != std::string::npos) {
    return "let chains are 2024 only";
  }
  if (c.text.find("gen ") != std::string::npos) {
    return "gen blocks, closures and functions are 2024 only (the core takes them in any edition)";
  }
  if (m.find("no rules expected `_`") != std::string::npos ||
      m.find("no rules expected `const`") != std::string::npos ||
      m.find("no rules expected keyword `const`") != std::string::npos ||
      m.find("no rules expected reserved identifier `_`") != std::string::npos) {
    return "the 2021 `$e:expr` matcher (expr_2021) does not start at `_` or `const`";
  }
  return nullptr;
}

TEST(Differential, Edition2021DiffersOnlyWhereTheEditionsDo) {
  const std::vector<Case> cases = build_corpus();
  const RustcVerdicts rustc = ask_rustc(cases, "2021");
  ASSERT_TRUE(rustc.failure.empty()) << rustc.failure;
  const Tally t = compare(cases, rustc, edition_2021_difference);
  print_tally("2021", t, rustc.runs);
}

}  // namespace
}  // namespace velmora
