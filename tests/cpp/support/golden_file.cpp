/*
 * Reads and writes golden files and shows how two texts differ line by line. Parsing splits a text
 * at its section header lines into a struct, and rendering puts the fields back in that same
 * order. The diff takes two passes: it first settles one edit per line, then walks that script and
 * prints only the stretches around changes. The lines are views into the caller's text, which must
 * outlive them.
 */
#include "support/golden_file.h"

#include <algorithm>
#include <vector>

namespace velmora {

namespace {

constexpr std::string_view kHeader = "=== ";

// A final line break ends the last line and starts no empty one: "a\nb\n" and "a\nb" both give two
// lines, and empty text gives none.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The added line break ends the body's last line, and parsing drops it again, so a body that
// itself ends in a line break keeps it.
void add_section(std::string& out, std::string_view name, std::string_view body) {
  out.append(kHeader).append(name).append("\n").append(body).append("\n");
}

// Each value is the character that starts a diff line; unified_diff prints it by a cast.
enum class Edit : char { Keep = ' ', Remove = '-', Add = '+' };

// The edits that turn `a` into `b`, through a longest common subsequence
// of the lines between their common first and last lines. A middle too
// large for the table is shown as wholly replaced.
std::vector<Edit> edits(const std::vector<std::string_view>& a,
                        const std::vector<std::string_view>& b) {
  size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  size_t suffix = 0;
  // Stopping at the prefix keeps a line from counting twice: for a = [x, x] and b = [x] the prefix
  // is 1 and the suffix 0; a suffix of 1 would make m wrap below zero.
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
    ++suffix;
  const size_t n = a.size() - prefix - suffix, m = b.size() - prefix - suffix;
  std::vector<Edit> out(prefix, Edit::Keep);
  constexpr size_t kMaxTable = size_t{1} << 24;
  // At 4 bytes a cell, this holds the table to about 64 MiB.
  if (n * m > kMaxTable) {
    out.insert(out.end(), n, Edit::Remove);
    out.insert(out.end(), m, Edit::Add);
  } else {
    // common[i][j]: the length of a longest common subsequence of the
    // middle lines a[i..n) and b[j..m).
    std::vector<uint32_t> common((n + 1) * (m + 1), 0);
    const auto at = [&](size_t i, size_t j) -> uint32_t& { return common[i * (m + 1) + j]; };
    // Filled from the end, since a cell reads the next row and the next column; the extra last row
    // and column stay 0.
    for (size_t i = n; i-- > 0;)
      for (size_t j = m; j-- > 0;)
        at(i, j) = a[prefix + i] == b[prefix + j] ? at(i + 1, j + 1) + 1
                                                  : std::max(at(i + 1, j), at(i, j + 1));
    size_t i = 0, j = 0;
    while (i < n || j < m) {
      if (i < n && j < m && a[prefix + i] == b[prefix + j]) {
        out.push_back(Edit::Keep), ++i, ++j;
      } else if (i < n && (j == m || at(i + 1, j) >= at(i, j + 1))) {
        out.push_back(Edit::Remove), ++i;  // removed lines first, as diff shows them
      } else {
        out.push_back(Edit::Add), ++j;
      }
    }
  }
  out.insert(out.end(), suffix, Edit::Keep);
  return out;
}

}  // namespace

std::optional<GoldenFile> parse_golden(std::string_view text, std::string& problem) {
  GoldenFile file;
  bool seen_input = false, seen_expansion = false, seen_tokens = false;
  std::string* section = nullptr;
  bool first_line = true;
  for (std::string_view line : lines_of(text)) {
    if (line.starts_with(kHeader)) {
      const std::string_view name = line.substr(kHeader.size());
      // A repeated or misplaced name falls through to the error, and tokens need an expansion
      // before them; only input is required.
      if (name == "args" && !file.args && !seen_input) {
        section = &file.args.emplace();
      } else if (name == "input" && !seen_input) {
        section = &file.input, seen_input = true;
      } else if (name == "expansion" && seen_input && !seen_expansion) {
        section = &file.expansion, seen_expansion = true;
      } else if (name == "tokens" && seen_expansion && !seen_tokens) {
        section = &file.tokens, seen_tokens = true;
      } else {
        problem = "unexpected section `" + std::string(line) +
                  "` (the sections are args, input, expansion, tokens, in this order)";
        return std::nullopt;
      }
      first_line = true;
      continue;
    }
    if (!section) {
      file.comment.append(line).append("\n");
      continue;
    }
    // The break goes before each later line, so the last one has none. A flag, not emptiness,
    // marks the first line, so leading blank lines survive.
    if (!first_line) section->push_back('\n');
    section->append(line);
    first_line = false;
  }
  if (!seen_input) {
    problem = "no `=== input` section";
    return std::nullopt;
  }
  return file;
}

std::string render_golden(const GoldenFile& file) {
  std::string out = file.comment;
  if (file.args) add_section(out, "args", *file.args);
  add_section(out, "input", file.input);
  add_section(out, "expansion", file.expansion);
  add_section(out, "tokens", file.tokens);
  return out;
}

std::string unified_diff(std::string_view expected, std::string_view actual) {
  const std::vector<std::string_view> a = lines_of(expected), b = lines_of(actual);
  const std::vector<Edit> script = edits(a, b);
  constexpr size_t kContext = 3;
  std::string out;
  // Lines of `a` and `b` before edit k.
  std::vector<size_t> a_line(script.size() + 1, 0), b_line(script.size() + 1, 0);
  for (size_t e = 0; e < script.size(); ++e) {
    a_line[e + 1] = a_line[e] + (script[e] != Edit::Add);
    b_line[e + 1] = b_line[e] + (script[e] != Edit::Remove);
  }
  for (size_t k = 0; k < script.size();) {
    if (script[k] == Edit::Keep) {
      ++k;
      continue;
    }
    // A hunk: the changes from here on that are at most 2 * kContext
    // unchanged lines apart, with kContext lines of context around them.
    const size_t from = k >= kContext ? k - kContext : 0;
    size_t end = k;  // after the hunk's last change
    // Changes with 6 unchanged lines between them share a hunk; 7 start a new one, whose context
    // then cannot overlap this one's.
    for (size_t scan = k; scan < script.size();) {
      if (script[scan] != Edit::Keep) {
        end = ++scan;
        continue;
      }
      size_t run = scan;
      while (run < script.size() && script[run] == Edit::Keep) ++run;
      if (run == script.size() || run - scan > 2 * kContext) break;
      scan = run;
    }
    const size_t to = std::min(script.size(), end + kContext);
    out += "@@ -" + std::to_string(a_line[from] + 1) + "," +
           std::to_string(a_line[to] - a_line[from]) + " +" + std::to_string(b_line[from] + 1) +
           "," + std::to_string(b_line[to] - b_line[from]) + " @@\n";
    for (size_t e = from; e < to; ++e) {
      out += static_cast<char>(script[e]);
      out.append(script[e] == Edit::Add ? b[b_line[e]] : a[a_line[e]]).append("\n");
    }
    k = to;
  }
  return out;
}

}  // namespace velmora
