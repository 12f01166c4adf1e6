// velmora-expand: prints what the velmora macros write.
//
//   velmora-expand FILE.rs [--tokens] [--raw]
//   velmora-expand MACRO [-e TEXT] [--args TEXT] [--tokens] [--raw]
//
// With a file (`-` for standard input), every invocation of the six macros
// in it is replaced by its expansion and the whole file is printed from its
// tokens (see invocations.h): doc comments stay, as `#[doc]` attributes;
// other comments and the layout do not. With a macro name (join, try_join, select, select_biased,
// stream_select, test, or an entry point's `*_internal` name), the macro
// input is TEXT, or else standard input; --args gives the arguments of the
// `test` attribute. The output goes through `rustfmt` when it is on PATH
// (--raw: never); --tokens lists the output's tokens instead, with kind,
// spacing and where each token's span points.
//
// Exit status: 0 with the expansion on standard output; 1 when the input
// does not lex or a macro rejects it (each error on standard error as
// "error: MESSAGE @ LINE:COLUMN"; in file mode, and with --tokens, the
// output is still printed, with the compile errors in place); 2 for bad
// usage or an unknown macro;
// 3 when the file cannot be read; 4 when the core reports an internal
// fault (its message on standard error, no output).
//
// The macros run in the core behind its C entry point, which the tool calls
// as the compiler's Rust shim does (text/host.h).
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "entry.h"
#include "expand.h"
#include "invocations.h"
#include "output.h"
#include "text/host.h"
#include "text/lexer.h"
#include "text/listing.h"
#include "text/printer.h"

namespace {

using namespace velmora::text;
using velmora::Span;
using velmora::tool::ExpansionError;
using velmora::tool::FileExpansion;

constexpr const char* kUsage =
    "usage: velmora-expand FILE.rs [--tokens] [--raw]\n"
    "       velmora-expand MACRO [-e TEXT] [--args TEXT] [--tokens] [--raw]\n"
    "  FILE.rs: expand every invocation of the six macros in the file (`-`: standard input)\n"
    "  MACRO: join, try_join, select, select_biased, stream_select, test\n"
    "  the macro input is TEXT, or standard input; --args: the arguments of `test`\n"
    "  --tokens: list the output's tokens (kind, spacing, span); --raw: no rustfmt\n";

constexpr int kRejected = 1;
constexpr int kUsageError = 2;
constexpr int kUnreadable = 3;
constexpr int kFault = 4;

int usage(std::string_view problem) {
  std::cerr << "velmora-expand: " << problem << "\n" << kUsage;
  return kUsageError;
}

struct Options {
  std::string target;  // a file or a macro name
  std::optional<std::string> text;
  std::optional<std::string> args_text;
  bool tokens = false;
  bool raw = false;
};

int fault(const std::string& message) {
  std::cerr << "velmora-expand: " << message << "\n";
  return kFault;
}

std::string at(SourceLocation where, std::string_view suffix = "") {
  return std::to_string(where.line) + ":" + std::to_string(where.column) + std::string(suffix);
}

int report(const std::vector<ExpansionError>& errors, const Locator& where) {
  for (const ExpansionError& e : errors) {
    std::cerr << "error: " << e.message << " @ " << where(e.span) << "\n";
  }
  return errors.empty() ? 0 : kRejected;
}

// The output, as the options ask for it.
void show(const TokenStream& output, const Options& options, bool as_expression,
          const Locator& where) {
  if (options.tokens) {
    std::cout << token_listing(output, where);
    return;
  }
  const std::string text = print(output, PrintStyle::Lines);
  std::optional<std::string> formatted;
  if (!options.raw) formatted = velmora::tool::rustfmt(text, as_expression);
  std::cout << (formatted ? *formatted : text + "\n");
}

int expand_file(const Options& options) {
  std::string source;
  if (options.target == "-") {
    source.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream file(options.target, std::ios::binary);
    if (!file) {
      std::cerr << "velmora-expand: cannot read `" << options.target
                << "`: " << std::strerror(errno) << "\n";
      return kUnreadable;
    }
    source.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  Result<LexedSource> lexed = lex(source);
  if (!lexed) {
    std::cerr << "error: " << lexed.error().message() << "\n";
    return kRejected;
  }
  const Locator where = [&](Span span) {
    const SourceLocation loc = lexed->locate(span);
    return loc.line == 0 ? std::string("call site") : at(loc);
  };
  FileExpansion expanded = velmora::tool::expand_invocations(lexed->tokens);
  if (!expanded.fault.empty()) return fault(expanded.fault);
  show(expanded.tokens, options, /*as_expression=*/false, where);
  return report(expanded.errors, where);
}

int expand_one(VelmoraMacro kind, Options options) {
  if (options.args_text && kind != VELMORA_TEST) return usage("--args is only for `test`");
  if (!options.text) {
    options.text.emplace(std::istreambuf_iterator<char>(std::cin),
                         std::istreambuf_iterator<char>());
  }
  Result<LexedSource> args = lex(options.args_text.value_or(""));
  Result<LexedSource> item = lex(*options.text);
  for (const Result<LexedSource>* lexed : {&args, &item}) {
    if (!*lexed) {
      std::cerr << "error: " << lexed->error().message() << (lexed == &args ? " (in --args)" : "")
                << "\n";
      return kRejected;
    }
  }
  // The arguments are trees 1..n, the item's follow them.
  const size_t n = args->locations.size();
  const Locator where = [&](Span span) {
    if (span.is_call_site()) return std::string("call site");
    if (span.tree <= n) return at(args->locate(span), " (in --args)");
    return at(item->locate(Span{static_cast<uint32_t>(span.tree - n), span.part}));
  };
  const HostOutput expanded = velmora::tool::expand_macro(
      kind, args->tokens,
      kind == VELMORA_TEST ? renumbered(item->tokens, static_cast<uint32_t>(n)) : item->tokens);
  if (!expanded.failure.empty()) return fault(expanded.failure);
  const TokenStream& output = expanded.tokens;
  if (auto errors = velmora::tool::compile_errors(output)) {
    if (options.tokens) show(output, options, /*as_expression=*/false, where);
    return report(*errors, where);
  }
  show(output, options, /*as_expression=*/kind != VELMORA_TEST, where);
  return 0;
}

}  // namespace

extern "C" int velmora_expand_main(int argc, char** argv) {
  Options options;
  bool have_target = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "-e" || arg == "--args") && i + 1 < argc) {
      (arg == "-e" ? options.text : options.args_text) = argv[++i];
    } else if (arg == "--tokens") {
      options.tokens = true;
    } else if (arg == "--raw") {
      options.raw = true;
    } else if (!have_target && (arg == "-" || !arg.starts_with('-'))) {
      options.target = arg;
      have_target = true;
    } else {
      return usage("unexpected argument `" + std::string(arg) + "`");
    }
  }
  if (!have_target) return usage("no file or macro given");
  if (const std::optional<VelmoraMacro> kind = velmora::tool::macro_named(options.target)) {
    return expand_one(*kind, options);
  }
  const bool is_file = options.target == "-" || options.target.ends_with(".rs") ||
                       options.target.find('/') != std::string::npos;
  if (!is_file) return usage("unknown macro `" + options.target + "`");
  if (options.text || options.args_text) return usage("-e and --args are only for one macro");
  return expand_file(options);
}
