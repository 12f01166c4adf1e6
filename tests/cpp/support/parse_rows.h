// The rows of the parser's table tests and the checks they run on each: an
// input and what a rule must leave of it, or the error it must give and
// where.
//
//   const Split kTypes[] = {{"Vec<u8> , x", ", x"}, …};
//   for (const Split& row : kTypes) expect_split(parse_type, row);
//   expect_failure(parse_type, {"struct", "expected a type", "1:1"});
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "support/flat_input.h"
#include "support/golden.h"
#include "syntax/parse_input.h"
#include "text/printer.h"

namespace velmora {

// An input that a rule accepts, and what it must leave after the construct.
struct Split {
  const char* input;
  const char* rest;
};

// An input that a rule rejects, with the message and where it points.
struct Failure {
  const char* input;
  const char* message;
  const char* at;  // "line:column" of the error, or "call site"
};

// Parses `row.input` with `rule`, which returns a node: the cursor must stop
// on the first tree of `row.rest`, and the node's tokens must be the input's
// own trees before it.
template <class Rule>
void expect_split(Rule rule, const Split& row) {
  SCOPED_TRACE(row.input);
  FlatInput tokens(row.input);
  const text::TokenStream rest = lex_input(row.rest);
  ASSERT_LE(rest.size(), tokens.lexed().size());
  const size_t taken = tokens.lexed().size() - rest.size();
  ParseInput in = tokens.cursor();
  auto node = rule(in);
  ASSERT_TRUE(node.ok()) << str(node.error().text);
  EXPECT_EQ(tokens.index_of(in.position()), taken)
      << "left: " << print(tokens.trees({in.position(), in.end()}));
  EXPECT_EQ(print(tokens.trees({in.position(), in.end()})), print(rest));
  EXPECT_TOKENS_EQ(tokens.trees(node->tokens), tokens.lexed_prefix(taken));
}

// The same for a rule that gives only a status: what it leaves.
template <class Rule>
void expect_status_split(Rule rule, const Split& row) {
  SCOPED_TRACE(row.input);
  FlatInput tokens(row.input);
  const text::TokenStream rest = lex_input(row.rest);
  ParseInput in = tokens.cursor();
  Status status = rule(in);
  ASSERT_TRUE(status.ok()) << str(status.error().text);
  EXPECT_EQ(print(tokens.trees({in.position(), in.end()})), print(rest));
}

// Parses `row.input` with `rule`, which must fail with `row.message` at
// `row.at`.
template <class Rule>
void expect_failure(Rule rule, const Failure& row) {
  SCOPED_TRACE(row.input);
  FlatInput source(row.input);
  ParseInput in = source.cursor();
  auto result = rule(in);
  ASSERT_FALSE(result.ok()) << "accepted, left: " << print(source.trees({in.position(), in.end()}));
  EXPECT_EQ(str(result.error().text), row.message);
  EXPECT_EQ(place(source.source(), result.error().start), row.at);
}

// Parses all of `text` with `rule`, which returns a node or a status: for
// long inputs, where only acceptance and the end matter.
template <class Rule>
void expect_whole(Rule rule, const std::string& text) {
  FlatInput tokens(text);
  ParseInput in = tokens.cursor();
  auto result = rule(in);
  ASSERT_TRUE(result.ok()) << str(result.error().text);
  EXPECT_TRUE(in.is_empty());
}

// `piece` `n` times over: the text of long and deep inputs.
std::string repeat(std::string_view piece, size_t n);

}  // namespace velmora
