// Golden files: what one macro invocation expands to, kept as data that a
// reviewer reads in a diff.
//
//   # What the case shows: comment lines, kept as written.
//   === args
//   (the `test` attribute only: its arguments)
//   === input
//   a, b
//   === expansion
//   (the expansion as Rust text, one statement or item per line)
//   === tokens
//   (one line per token, as `velmora-expand --tokens` lists them)
//
// Everything from a `=== NAME` line up to the next one is that section,
// without the line break that ends its last line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct GoldenFile {
  std::string comment;  // the lines before the first section, with their line breaks
  std::optional<std::string> args;
  std::string input;
  std::string expansion;
  std::string tokens;
};

// The file's sections, or in `problem` why it is not a golden file.
std::optional<GoldenFile> parse_golden(std::string_view text, std::string& problem);

// The file's text; parse_golden gives back what it was given.
std::string render_golden(const GoldenFile& file);

// The lines of `expected` and `actual` as a unified diff: hunks headed
// `@@ -line,count +line,count @@`, `-` for a line only in `expected`, `+`
// for one only in `actual`, three lines of context. Empty when they agree.
std::string unified_diff(std::string_view expected, std::string_view actual);

}  // namespace velmora
