/*
 * Formats text by writing it to a temporary file, running `rustfmt` through the shell with that
 * file as input, and collecting what it prints. An expression is wrapped in a function beforehand
 * and unwrapped afterwards. Failures checked along the way give nothing, so the caller can fall
 * back to the unformatted text.
 */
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

// `path` quoted for the shell.
std::string quoted(const std::string& path) {
  std::string q = "'";
  // A single quote closes the string, adds an escaped quote and reopens it: `a'b` becomes
  // `'a'\''b'`.
  for (char c : path) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

std::optional<std::string> rustfmt(const std::string& text, bool as_expression) {
  constexpr std::string_view kOpen = "fn __velmora_expansion() {\n";
  const char* tmp = getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmora-expand-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return std::nullopt;
  close(fd);
  {
    // The inner scope flushes and closes the file before the shell reads it.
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
  // A missing `rustfmt` ends here too, as the shell then exits with 127.
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  if (!as_expression) return formatted;
  // Take the function's wrapper off again, and its indentation.
  if (!formatted.starts_with(kOpen) || !formatted.ends_with("}\n")) return std::nullopt;
  // The 2 is the length of the closing `}\n`.
  std::istringstream body(formatted.substr(kOpen.size(), formatted.size() - kOpen.size() - 2));
  std::string out;
  for (std::string line; std::getline(body, line);) {
    out += (line.starts_with("    ") ? line.substr(4) : line) + "\n";
  }
  return out;
}

}  // namespace velmora::tool
