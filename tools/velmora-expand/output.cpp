#include "output.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

namespace velmora::tool {

namespace {

std::string_view delimiters(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return "( … )";
    case Delimiter::Brace: return "{ … }";
    case Delimiter::Bracket: return "[ … ]";
    case Delimiter::None: return "(none)";
  }
  return "";
}

// Where a span points; a group's opening and closing delimiter are told
// apart from the whole group (the opening one starts where it does).
std::string span_text(Span span, const Locator& where) {
  switch (span.part) {
    case SpanPart::Whole: return where(span);
    case SpanPart::Open: return where(span) + " open";
    case SpanPart::Close: return where(span) + " close";
  }
  return where(span);
}

void list(const TokenStream& stream, const Locator& where, int depth, std::string& out) {
  for (const TokenTree& t : stream) {
    static constexpr std::string_view kKinds[] = {"Ident", "Punct", "Literal", "Group"};
    const std::string_view kind = kKinds[static_cast<size_t>(t.kind())];
    std::string text;
    std::string spacing;
    if (const Ident* id = t.ident()) text = id->text;
    if (const Literal* lit = t.literal()) text = lit->text;
    if (const Group* g = t.group()) text = delimiters(g->delimiter);
    if (const Punct* p = t.punct()) {
      text = std::string(1, p->ch);
      spacing = p->spacing == Spacing::Joint ? "joint" : "alone";
    }
    std::ostringstream line;
    line << std::string(2 * depth, ' ') << kind << std::string(8 - kind.size(), ' ') << text;
    if (!spacing.empty()) line << "  " << spacing;
    line << "  " << span_text(t.span(), where);
    // The input's own tree, which the compiler gets back as it came; or a
    // token the macro wrote, placed at the user's: it resolves at the call
    // site.
    if (t.origin() != 0) {
      line << "  input";
    } else if (t.span().is_located()) {
      line << "  placed";
    }
    line << "\n";
    out += line.str();
    if (const Group* g = t.group()) list(g->tokens(), where, depth + 1, out);
  }
}

// `path` quoted for the shell.
std::string quoted(const std::string& path) {
  std::string q = "'";
  for (char c : path) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

std::string token_listing(const TokenStream& stream, const Locator& where) {
  std::string out;
  list(stream, where, 0, out);
  return out;
}

std::optional<std::string> rustfmt(const std::string& text, bool as_expression) {
  constexpr std::string_view kOpen = "fn __velmora_expansion() {\n";
  const char* tmp = getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmora-expand-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return std::nullopt;
  close(fd);
  {
    std::ofstream file(path, std::ios::binary);
    if (as_expression) file << kOpen;
    file << text << "\n";
    if (as_expression) file << "}\n";
  }
  const std::string command = "rustfmt --edition 2021 < " + quoted(path) + " 2>/dev/null";
  std::string formatted;
  int status = -1;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) formatted.append(buffer, n);
    status = pclose(pipe);
  }
  unlink(path.c_str());
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  if (!as_expression) return formatted;
  // Take the function's wrapper off again, and its indentation.
  if (!formatted.starts_with(kOpen) || !formatted.ends_with("}\n")) return std::nullopt;
  std::istringstream body(formatted.substr(kOpen.size(), formatted.size() - kOpen.size() - 2));
  std::string out;
  for (std::string line; std::getline(body, line);) {
    out += (line.starts_with("    ") ? line.substr(4) : line) + "\n";
  }
  return out;
}

}  // namespace velmora::tool
