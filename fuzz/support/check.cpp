/*
 * Runs the core on one input buffer and traps on the first broken expectation, so a fuzz target
 * needs no result to look at. Control enters at run_and_check, which takes the raw output bytes
 * through two layers: first the record format, then the token trees read back from it. The byte
 * layer must come first, because it proves the sizes and indices that reading back relies on. The
 * shape predicates return a bool, so that several accepted shapes can be combined before one
 * require decides. No state is kept between calls.
 */
#include "support/check.h"

#include <cstdio>
#include <string>
#include <utility>

#include "abi/velmora_core.h"
#include "support/token_builder.h"
#include "text/host.h"
#include "text/printer.h"

namespace velmora::fuzz {

using text::Group;
using text::Literal;
using text::Punct;

// The precision argument bounds the print, since a string_view need not end in a zero byte.
void fail(std::string_view what) {
  std::fprintf(stderr, "\n*** invariant failed: %.*s\n", static_cast<int>(what.size()),
               what.data());
  __builtin_trap();
}

size_t stream_count(uint32_t macro_id) { return macro_id == VELMORA_TEST ? 2 : 1; }

namespace {

// Origin 0 means the tree was built by the core; trees taken from the input are numbered from 1.
// Both tests are needed, as a built token can still carry the span of an input tree.
bool built_at_call_site(const TokenTree& t) { return t.origin() == 0 && t.span().is_call_site(); }

// Spans are not looked at here, so a caller that cares where the token sits has to test that as
// well.
bool is_punct(const TokenTree& t, char c, Spacing s) {
  const Punct* p = t.punct();
  return p && p->ch == c && p->spacing == s && p->origin == 0;
}

bool is_built_ident(const TokenTree& t, std::string_view text) {
  return t.ident() && t.ident()->text == text && t.origin() == 0;
}

// Exactly `::core::compile_error!{"…"}` repeated, at least once, with the
// call site's resolution wherever it is placed.
bool is_rendered_error(const TokenStream& out) {
  // One rendered error is eight trees: two colons, `core`, two colons, `compile_error`, `!` and
  // the brace group. Two errors therefore give 16 trees, and the multiple of 8 keeps t[7] below in
  // range.
  if (out.empty() || out.size() % 8 != 0) return false;
  for (size_t i = 0; i < out.size(); i += 8) {
    const TokenTree* t = &out[i];
    const Span start = t[0].span();
    if (!(is_punct(t[0], ':', Spacing::Joint) && is_punct(t[1], ':', Spacing::Alone) &&
          is_built_ident(t[2], "core") && is_punct(t[3], ':', Spacing::Joint) &&
          is_punct(t[4], ':', Spacing::Alone) && is_built_ident(t[5], "compile_error") &&
          is_punct(t[6], '!', Spacing::Alone))) {
      return false;
    }
    if (!start.is_call_site() && !start.is_located()) return false;
    // The loop stops before the group at index 7, whose span may differ from the one the first
    // seven trees share. The literal inside is then held to the group's span instead.
    for (int k = 1; k < 7; ++k) {
      if (t[k].span() != start) return false;
    }
    const Group* g = t[7].group();
    if (!g || g->delimiter != Delimiter::Brace || g->origin != 0 || g->tokens().size() != 1)
      return false;
    const Literal* lit = g->tokens()[0].literal();
    // The length test rejects a lone quote character, which would otherwise pass as both the front
    // and the back.
    if (!lit || lit->origin != 0 || lit->span != g->span || lit->text.size() < 2 ||
        lit->text.front() != '"' || lit->text.back() != '"') {
      return false;
    }
  }
  return true;
}

// `compile_error!("stream select macro needs at least two arguments.")`.
bool is_too_few_streams(const TokenStream& out) {
  if (out.size() != 3 || !is_built_ident(out[0], "compile_error") ||
      !is_punct(out[1], '!', Spacing::Alone) || !built_at_call_site(out[0]) ||
      !built_at_call_site(out[1]) || !built_at_call_site(out[2])) {
    return false;
  }
  const Group* g = out[2].group();
  if (!g || g->delimiter != Delimiter::Parenthesis || g->tokens().size() != 1) return false;
  const TokenTree& lit = g->tokens()[0];
  return lit.literal() && built_at_call_site(lit) &&
         lit.literal()->text == "\"stream select macro needs at least two arguments.\"";
}

// `#[::core::prelude::v1::test]` and then a function.
bool is_test_function(const TokenStream& out) {
  if (out.size() < 4 || !is_punct(out[0], '#', Spacing::Alone) || !built_at_call_site(out[0]))
    return false;
  const Group* attr = out[1].group();
  if (!attr || attr->delimiter != Delimiter::Bracket || !built_at_call_site(out[1])) return false;
  const TokenStream& path = attr->tokens();
  static const char* const kPath[] = {"core", "prelude", "v1", "test"};
  // Four segments of three trees each, two colons and a name. For i = 1 the colons are path[3] and
  // path[4], and path[5] must be `prelude`.
  if (path.size() != 12) return false;
  for (size_t i = 0; i < 4; ++i) {
    if (!is_punct(path[3 * i], ':', Spacing::Joint) ||
        !is_punct(path[3 * i + 1], ':', Spacing::Alone) ||
        !is_built_ident(path[3 * i + 2], kPath[i])) {
      return false;
    }
  }
  // Only top-level trees after the attribute are searched, so an `fn` nested in a group does not
  // count, while other tokens may stand before the keyword.
  for (size_t i = 2; i < out.size(); ++i) {
    if (out[i].is_ident("fn")) return true;
  }
  return false;
}

bool is_success_shape(uint32_t macro_id, const TokenStream& out) {
  if (macro_id == VELMORA_TEST) return is_test_function(out);
  if (macro_id == VELMORA_STREAM_SELECT && is_too_few_streams(out)) return true;
  return out.size() == 1 && out[0].group() && out[0].group()->delimiter == Delimiter::Brace &&
         built_at_call_site(out[0]);
}

}  // namespace

void check_expansion(uint32_t macro_id, const TokenStream& output) {
  require(is_success_shape(macro_id, output) || is_rendered_error(output),
          "output is neither the expansion's shape nor exactly a rendered compile_error!");
  (void)print(output, text::PrintStyle::Lines);  // the printer walks any output
}

namespace {

// Reads little-endian whatever the host's byte order. It does no bounds check: the caller must
// know that four bytes exist at `at`.
uint32_t u32_at(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

}  // namespace

void check_output_buffer(std::span<const uint8_t> b, const InputTrees& input) {
  const size_t input_trees = input.size();
  require(b.size() >= 24, "output buffer shorter than a header of one stream");
  require(u32_at(b, 0) == text::kBufferMagic && u32_at(b, 4) == text::kBufferVersion &&
              u32_at(b, 8) == 1,
          "output header");
  // Held in 64 bits so that 16 * records below cannot wrap for any 32-bit count.
  const uint64_t records = u32_at(b, 12), text = u32_at(b, 16);
  require(u32_at(b, 20) == records, "output stream count differs from the record count");
  // Two records and 5 bytes of text must give exactly 24 + 32 + 5 = 61 bytes. This equality is
  // what keeps every record read in the loop inside the buffer.
  require(24 + 16 * records + text == b.size(), "output size differs from its header");
  size_t depth = 0;
  for (uint64_t r = 0; r < records; ++r) {
    const size_t at = 24 + 16 * r;
    const uint8_t kind = b[at], flag = b[at + 1], part = b[at + 2], resolution = b[at + 3];
    const uint32_t tree = u32_at(b, at + 4), a = u32_at(b, at + 8), len = u32_at(b, at + 12);
    // The bound on `tree` has to come before the lookup input[tree - 1] below.
    require(part <= 2 && tree <= input_trees, "output record span fields");
    // The call site's resolution only with a tree to be located at.
    require(resolution == 0 || (resolution == 1 && tree != 0), "output span resolution");
    if (part != 0) {
      require(tree != 0 && input[tree - 1]->group(), "a delimiter span of a tree that is no group");
    }
    switch (kind) {
      case 0:
      case 2:
        require(flag <= (kind == 0 ? 1 : 0), "output text record flag");
        // The sum is widened first: in 32 bits, a = 0xFFFFFFFF with len = 2 would wrap to 1 and
        // pass.
        require(uint64_t{a} + len <= text, "output text reference outside the arena");
        require(len > 0, "output text record with an empty text");
        break;
      case 1:
        // The range test precedes the cast, which would otherwise drop high bits and let 256 + '+'
        // pass as '+'.
        require(flag <= 1 && a < 128 && kPunctChars.find(static_cast<char>(a)) != kPunctChars.npos,
                "output punctuation");
        break;
      case 3:
        require(flag <= 3, "output delimiter");
        ++depth;
        break;
      case 4:
        require(depth > 0, "output group close without an open group");
        --depth;
        break;
      case 5:
        // The input tree's number is in `a`, counted from 1, while the span fields must all stay
        // zero.
        require(a >= 1 && a <= input_trees && tree == 0 && part == 0 && resolution == 0,
                "output input-tree reference");
        break;
      case 6:
        require(flag == 0 && tree == 0 && part == 0 && resolution == 0, "output text group span");
        require(uint64_t{a} + len <= text, "output text reference outside the arena");
        require(len > 0, "output text group without text");
        break;
      default: fail("output record of an unknown kind");
    }
  }
  require(depth == 0, "output ends inside a group");
}

namespace {

std::vector<uint8_t> call_core(uint32_t macro_id, std::span<const uint8_t> buffer) {
  VelmoraBuffer out{nullptr, 0};
  const int32_t status = velmora_expand(macro_id, buffer.data(), buffer.size(), &out);
  // Copied before the release, because the returned bytes outlive the core's buffer.
  std::vector<uint8_t> bytes(out.data, out.data + out.len);
  velmora_buffer_free(out);
  require(status == VELMORA_OK, "the C entry point reported a fault on a well-formed buffer");
  return bytes;
}

}  // namespace

void run_and_check(uint32_t macro_id, std::span<const uint8_t> buffer, const InputTrees& input) {
  const std::vector<uint8_t> first = call_core(macro_id, buffer);
  check_output_buffer(first, input);
  const text::HostOutput read = text::read_output(first.data(), first.size(), input);
  require(read.failure.empty(), "the output buffer does not read back");
  check_expansion(macro_id, read.tokens);
  require(call_core(macro_id, buffer) == first, "the same input gave a different output");
}

}  // namespace velmora::fuzz
