// The golden-file format and the diff that the expansion goldens print.
#include "support/golden_file.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// Each section's contents stop before the newline that ends its last line, so args is `x, y` and
// not `x, y\n`, while the leading comment keeps its newlines. Rendering has to put the section
// newlines back, which the last check holds to the exact input text.
TEST(GoldenFile, SectionsRoundTrip) {
  const std::string text =
      "# What it shows.\n#\n=== args\nx, y\n=== input\n/// doc\nasync fn t() {}\n"
      "=== expansion\n{\n    a\n}\n=== tokens\nGroup   { … }  call site\n  Ident   a  1:1  input\n";
  std::string problem;
  const std::optional<GoldenFile> file = parse_golden(text, problem);
  ASSERT_TRUE(file) << problem;
  EXPECT_EQ(file->comment, "# What it shows.\n#\n");
  EXPECT_EQ(file->args, "x, y");
  EXPECT_EQ(file->input, "/// doc\nasync fn t() {}");
  EXPECT_EQ(file->expansion, "{\n    a\n}");
  EXPECT_EQ(file->tokens, "Group   { … }  call site\n  Ident   a  1:1  input");
  EXPECT_EQ(render_golden(*file), text);
}

// A new case is written with its input only; the generated sections are empty.
TEST(GoldenFile, EmptyInputAndNoGeneratedSections) {
  std::string problem;
  // The section holds one blank line, which reads as empty contents.
  const std::optional<GoldenFile> file = parse_golden("=== input\n\n", problem);
  ASSERT_TRUE(file) << problem;
  EXPECT_EQ(file->input, "");
  // Absent args are kept apart from empty ones: rendering writes no `=== args` header here, yet it
  // does write the headers of the two generated sections, each with a blank line below.
  EXPECT_FALSE(file->args);
  EXPECT_EQ(render_golden(*file), "=== input\n\n=== expansion\n\n=== tokens\n\n");
}

// Besides a missing input and an unknown name, the rows cover order: args after input is refused,
// and so is tokens straight after input, with expansion skipped.
TEST(GoldenFile, MalformedFilesSayWhy) {
  struct Case {
    const char* text;
    const char* problem;
  };
  const Case cases[] = {
      {"# only a comment\n", "no `=== input` section"},
      {"=== input\na\n=== output\n",
       "unexpected section `=== output` (the sections are args, input, expansion, tokens, in "
       "this order)"},
      {"=== input\na\n=== args\nx\n",
       "unexpected section `=== args` (the sections are args, input, expansion, tokens, in this "
       "order)"},
      {"=== input\na\n=== tokens\n",
       "unexpected section `=== tokens` (the sections are args, input, expansion, tokens, in "
       "this order)"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_FALSE(parse_golden(c.text, problem)) << c.text;
    EXPECT_EQ(problem, c.problem) << c.text;
  }
}

// Both ends are inclusive, and `at` is a line number, not an offset. Its default 0 replaces
// nothing as long as `from` is at least 1.
std::string numbered(int from, int to, const std::string& replace_at = {}, int at = 0) {
  std::string text;
  for (int i = from; i <= to; ++i)
    text += (i == at ? replace_at : "line " + std::to_string(i)) + "\n";
  return text;
}

TEST(UnifiedDiff, SameTextGivesNothing) {
  EXPECT_EQ(unified_diff(numbered(1, 20), numbered(1, 20)), "");
}

TEST(UnifiedDiff, OneChangedLineWithThreeLinesOfContext) {
  EXPECT_EQ(unified_diff(numbered(1, 20), numbered(1, 20, "changed", 10)),
            "@@ -7,7 +7,7 @@\n line 7\n line 8\n line 9\n-line 10\n+changed\n line 11\n line 12\n"
            " line 13\n");
}

// Changes more than six unchanged lines apart are hunks of their own;
// closer ones share one.
TEST(UnifiedDiff, DistantChangesAreSeparateHunks) {
  const std::string a = "a\n" + numbered(1, 10) + "b\n" + numbered(11, 16) + "c\n";
  const std::string b = numbered(1, 10) + "B\n" + numbered(11, 16) + "C\n";
  EXPECT_EQ(unified_diff(a, b),
            "@@ -1,4 +1,3 @@\n-a\n line 1\n line 2\n line 3\n"
            "@@ -9,11 +8,11 @@\n line 8\n line 9\n line 10\n-b\n+B\n line 11\n line 12\n line 13\n"
            " line 14\n line 15\n line 16\n-c\n+C\n");
}

// A count of 1 is written out, as in `-1,1`.
TEST(UnifiedDiff, AddedAndRemovedAtTheEnd) {
  EXPECT_EQ(unified_diff("x\n", "x\ny\n"), "@@ -1,1 +1,2 @@\n x\n+y\n");
  EXPECT_EQ(unified_diff("x\ny\n", "x\n"), "@@ -1,2 +1,1 @@\n x\n-y\n");
}

}  // namespace
}  // namespace velmora
