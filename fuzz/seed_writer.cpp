// Turns the seed texts of extract_seeds.py (SEEDS/<macro>/*.txt) into the
// starting corpus of every fuzz target under OUT/<target>/:
//   lexer         the texts
//   structured    the macro byte and the text
//   codec         the macro byte and the compiler's buffer of the lexed text
//   <macro>       the token builder's ops for the lexed text
//
//   seed_writer SEEDS OUT
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "abi/velmora_core.h"
#include "support/token_builder.h"
#include "text/host.h"
#include "text/lexer.h"

namespace fs = std::filesystem;
using namespace velmora::text;

namespace {

// A name's index is the macro id that main writes as the first seed byte and compares with
// VELMORA_TEST, so the order must agree with the C ABI's ids. The loop bound of 6 in main has to
// change with the list.
const char* const kMacros[] = {"join",          "try_join", "select",
                               "select_biased", "test",     "stream_select"};

// The counter runs on across targets, so no two seeds of a run share a name: a first text that
// lexes becomes lexer/seed0, structured/seed1, codec/seed2 and seed3 under its macro.
void write(const fs::path& dir, size_t& counter, const std::vector<uint8_t>& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / ("seed" + std::to_string(counter++)), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> bytes_of(uint8_t first, std::string_view text) {
  // Braces make one element; parentheses would take the byte as a length.
  std::vector<uint8_t> out{first};
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: seed_writer SEEDS OUT\n";
    return 2;
  }
  const fs::path seeds = argv[1], out = argv[2];
  size_t counter = 0, skipped = 0;
  for (uint8_t id = 0; id < 6; ++id) {
    const fs::path dir = seeds / kMacros[id];
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      std::ifstream file(entry.path(), std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      std::string args;
      // A first line "@args a" yields the arguments "a", and the rest is the item. Without a
      // newline, eol - 6 still exceeds the string, so substr stops at its end and the text becomes
      // empty.
      if (text.starts_with("@args ")) {
        const size_t eol = text.find('\n');
        args = text.substr(6, eol - 6);
        text = eol == std::string::npos ? "" : text.substr(eol + 1);
      }
      // Written before lexing, so that a text that does not lex still seeds the lexer.
      write(out / "lexer", counter, std::vector<uint8_t>(text.begin(), text.end()));
      Result<LexedSource> item = lex(text);
      Result<LexedSource> arg_tokens = lex(args);
      if (!item || !arg_tokens) {
        ++skipped;
        continue;
      }
      const bool has_args = !arg_tokens->tokens.empty();
      // The top bit marks arguments: for id 4, "a" and "fn f() {}" give the byte 0x84 and "(a) fn
      // f() {}".
      write(out / "structured", counter,
            bytes_of(static_cast<uint8_t>(id | (has_args ? 0x80 : 0)),
                     has_args ? "(" + args + ") " + text : text));
      std::vector<TokenStream> streams;
      // The arguments are a stream of their own, placed first and present even when empty.
      if (id == VELMORA_TEST) streams.push_back(arg_tokens->tokens);
      streams.push_back(item->tokens);
      std::vector<uint8_t> codec{id};
      const std::vector<uint8_t> buffer = input_buffer(streams);
      codec.insert(codec.end(), buffer.begin(), buffer.end());
      write(out / "codec", counter, codec);
      write(out / kMacros[id], counter, velmora::fuzz::ops_for(streams));
    }
  }
  std::cerr << counter << " seed files in " << out << " (" << skipped << " texts did not lex)\n";
  return 0;
}
