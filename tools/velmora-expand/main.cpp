// velmora-expand: runs one macro's expander over Rust text and prints the
// expansion.
//
//   velmora-expand MACRO [-e TEXT] [--args TEXT]
//
// MACRO is join, try_join, select, select_biased, stream_select or test. The
// macro input is TEXT, or else standard input; --args gives the arguments of
// the `test` attribute. Exit status: 0 with the expansion on standard output;
// 1 when the input does not lex or the expansion is a compile error (each
// printed as "error: MESSAGE @ LINE:COLUMN"); 2 for bad usage.
#include <algorithm>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "executor/test.h"
#include "host/lexer.h"
#include "host/printer.h"
#include "join/join.h"
#include "select/select.h"
#include "stream_select/stream_select.h"

namespace {

using namespace velmora;

constexpr const char* kUsage =
    "usage: velmora-expand MACRO [-e TEXT] [--args TEXT]\n"
    "  MACRO: join, try_join, select, select_biased, stream_select, test\n"
    "  the macro input is TEXT, or standard input; --args: the arguments of `test`\n";

int usage(std::string_view problem) {
  std::cerr << "velmora-expand: " << problem << "\n" << kUsage;
  return 2;
}

// The item's trees renumbered to follow the arguments' (`offset` trees), as
// the compiler's buffer numbers an attribute's two streams. Its depth is
// bounded by the lexer's.
TokenStream renumbered(const TokenStream& stream, uint32_t offset) {
  TokenStream out;
  out.reserve(stream.size());
  for (const TokenTree& t : stream) {
    TokenTree copy = t;
    if (const Group* g = t.group()) copy = Group(g->delimiter, renumbered(g->tokens(), offset));
    const Span span = t.span();
    copy.set_span(Span{span.tree + offset, span.part});
    std::visit([&](auto& v) { v.origin = t.origin() + offset; }, copy.value);
    out.push_back(std::move(copy));
  }
  return out;
}

// The place of a span in the arguments (trees 1..args.size()) or the item.
std::string place(Span span, const LexedSource& args, const LexedSource& item) {
  if (span.is_call_site()) return "call site";
  const size_t n = args.locations.size();
  const bool in_args = span.tree <= n;
  const SourceLocation at =
      in_args ? args.locate(span)
              : item.locate(Span{static_cast<uint32_t>(span.tree - n), span.part});
  if (at.line == 0) return "#" + std::to_string(span.tree);
  return std::to_string(at.line) + ":" + std::to_string(at.column) + (in_args ? " (in --args)" : "");
}

// The messages of an output made only of `::core::compile_error!{"…"}`
// invocations, with the span of each; nothing for any other output.
std::optional<std::vector<std::pair<std::string, Span>>> compile_errors(const TokenStream& out) {
  if (out.empty() || out.size() % 8 != 0) return std::nullopt;
  std::vector<std::pair<std::string, Span>> errors;
  for (size_t i = 0; i < out.size(); i += 8) {
    const TokenTree* t = out.data() + i;
    const Group* body = t[7].group();
    if (!(t[0].is_punct(':') && t[1].is_punct(':') && t[2].is_ident("core") && t[3].is_punct(':') &&
          t[4].is_punct(':') && t[5].is_ident("compile_error") && t[6].is_punct('!') && body &&
          body->delimiter == Delimiter::Brace && body->tokens().size() == 1 &&
          body->tokens()[0].literal()))
      return std::nullopt;
    std::optional<std::string> message = string_literal_value(body->tokens()[0].literal()->text);
    if (!message) return std::nullopt;
    errors.emplace_back(std::move(*message), t[0].span());
  }
  return errors;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage("no macro given");
  const std::string_view macro = argv[1];
  std::optional<std::string> text;
  std::optional<std::string> args_text;
  for (int i = 2; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if ((flag == "-e" || flag == "--args") && i + 1 < argc) {
      (flag == "-e" ? text : args_text) = argv[++i];
    } else {
      return usage("unexpected argument `" + std::string(flag) + "`");
    }
  }
  static constexpr std::string_view kMacros[] = {"join",          "try_join",      "select",
                                                 "select_biased", "stream_select", "test"};
  if (std::find(std::begin(kMacros), std::end(kMacros), macro) == std::end(kMacros))
    return usage("unknown macro `" + std::string(macro) + "`");
  if (args_text && macro != "test") return usage("--args is only for `test`");
  if (!text) text.emplace(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());

  Result<LexedSource> args = lex(args_text.value_or(""));
  Result<LexedSource> item = lex(*text);
  for (const Result<LexedSource>* lexed : {&args, &item}) {
    if (!*lexed) {
      std::cerr << "error: " << lexed->error().message()
                << (lexed == &args ? " (in --args)" : "") << "\n";
      return 1;
    }
  }

  TokenStream output;
  if (macro == "join") output = join(item->tokens);
  if (macro == "try_join") output = try_join(item->tokens);
  if (macro == "select") output = select(item->tokens);
  if (macro == "select_biased") output = select_biased(item->tokens);
  if (macro == "stream_select") {
    Result<TokenStream> r = stream_select(item->tokens);
    output = r ? std::move(r).value() : render(r.error());
  }
  if (macro == "test") {
    const uint32_t offset = static_cast<uint32_t>(args->locations.size());
    output = velmora::test(args->tokens, renumbered(item->tokens, offset));
  }

  if (auto errors = compile_errors(output)) {
    for (const auto& [message, span] : *errors)
      std::cout << "error: " << message << " @ " << place(span, *args, *item) << "\n";
    return 1;
  }
  std::cout << print(output, PrintStyle::Lines) << "\n";
  return 0;
}
