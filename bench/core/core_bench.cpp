// Throughput of the C++ core alone, no compiler: every expander from the
// token model on 1, 10 and 1000 operands/cases/statements, the boundary's
// decode and encode, and the whole C ABI call. Reports input tokens per
// second and heap bytes and allocations per expansion (counted by the
// replacement operator new below). Figures only; nothing here asserts.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "abi/codec.h"
#include "abi/velmora_core.h"
#include "expand/join/join.h"
#include "expand/select/select.h"
#include "expand/stream_select/stream_select.h"
#include "expand/test_attribute/test.h"
#include "text/lexer.h"

// --- Allocation counting ------------------------------------------------------

namespace {
std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_bytes{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  g_bytes.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace velmora;

// --- Inputs: the shapes of the workload crates, repeated n times ------------

const char* const kJoinOperands[] = {
    "ready(a + 1)",
    "async { s.len() as u32 * 2 }",
    "ready(v.iter().map(|b| *b as u32 + 3).sum::<u32>())",
    "async move { a.wrapping_mul(3) ^ 7 }",
    "ready(if a > 10 { a - 10 } else { 0 })",
    "async { let t = (a, s.len() + 4); t.0 + t.1 as u32 }",
};

const char* const kSelectCases[] = {
    "x = fa => x + 1,",
    "(p, q) = ready((a, 2)).fuse() => p * q + 3,",
    "[m, n, ..] = fc => { let t = m + n; t * 2 }",
    "Pair { left, right: r } = ready(Pair { left: a, right: 4 }).fuse() => if left > r { left - r } else { r },",
};

const char* const kStreams[] = {
    "iter(v.iter().map(|b| *b as u32 + 1))",
    "repeat(a + 2)",
    "iter(vec![3, a, 5])",
};

const char* const kStatements[] = {
    "let a = ready(1u32).await;",
    "let b = a + 2;",
    "let v: Vec<u32> = (0..b).collect();",
    "let s = v.iter().sum::<u32>();",
    "assert!(s > 0);",
    "let t = format!(\"{}-{}\", a, s);",
    "assert_eq!(t.is_empty(), false);",
    "let w = async { b * 2 }.await;",
    "assert_ne!(w, 0);",
    "let _ = (a, b, s, w, t);",
};

template <size_t N>
std::string listed(const char* const (&parts)[N], int64_t n, const char* separator) {
  std::string text;
  for (int64_t i = 0; i < n; ++i) {
    if (i > 0) text += separator;
    text += parts[i % N];
  }
  return text;
}

TokenStream lexed(const std::string& text) {
  Result<LexedSource> source = lex(text);
  if (!source) throw std::logic_error("benchmark input does not lex: " + text.substr(0, 80));
  return std::move(source->tokens);
}

size_t tree_count(const TokenStream& stream) {
  size_t n = 0;
  for (const TokenTree& t : stream) {
    ++n;
    if (const Group* g = t.group()) n += tree_count(g->tokens()) + 1;  // + its close record
  }
  return n;
}

// --- The input buffer, written as the Rust shim writes it ---------------------

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void records(const TokenStream& stream, std::vector<uint8_t>& out, std::string& text) {
  auto record = [&](uint8_t kind, uint8_t flag, uint32_t a, uint32_t b) {
    uint8_t head[8] = {kind, flag, 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), head, head + 8);
    put32(out, a);
    put32(out, b);
  };
  for (const TokenTree& t : stream) {
    if (const Ident* id = t.ident()) {
      const bool raw = id->is_raw();
      const std::string_view name = raw ? std::string_view(id->text).substr(2) : id->text;
      record(0, raw ? 1 : 0, static_cast<uint32_t>(text.size()),
             static_cast<uint32_t>(name.size()));
      text += name;
    } else if (const Punct* p = t.punct()) {
      record(1, p->spacing == Spacing::Joint ? 1 : 0, static_cast<uint8_t>(p->ch), 0);
    } else if (const Literal* l = t.literal()) {
      record(2, 0, static_cast<uint32_t>(text.size()), static_cast<uint32_t>(l->text.size()));
      text += l->text;
    } else if (const Group* g = t.group()) {
      record(3, static_cast<uint8_t>(g->delimiter), 0, 0);
      records(g->tokens(), out, text);
      record(4, 0, 0, 0);
    }
  }
}

std::vector<uint8_t> input_buffer(const std::vector<const TokenStream*>& streams) {
  std::vector<uint8_t> body;
  std::string text;
  std::vector<uint32_t> counts;
  for (const TokenStream* s : streams) {
    const size_t before = body.size();
    records(*s, body, text);
    counts.push_back(static_cast<uint32_t>((body.size() - before) / 16));
  }
  std::vector<uint8_t> out;
  put32(out, 0x42544d56);
  put32(out, 1);
  put32(out, static_cast<uint32_t>(streams.size()));
  put32(out, static_cast<uint32_t>(body.size() / 16));
  put32(out, static_cast<uint32_t>(text.size()));
  for (uint32_t c : counts) put32(out, c);
  out.insert(out.end(), body.begin(), body.end());
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

// --- Harness -------------------------------------------------------------------

// Runs `expand` once per iteration and reports input tokens per second and
// the heap traffic of one call.
void measure(benchmark::State& state, size_t input_tokens, const std::function<size_t()>& expand) {
  size_t output = 0;
  const uint64_t allocations = g_allocations.load();
  const uint64_t bytes = g_bytes.load();
  for (auto _ : state) {
    output = expand();
    benchmark::DoNotOptimize(output);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["tokens"] = static_cast<double>(input_tokens);
  state.counters["output"] = static_cast<double>(output);
  state.counters["tokens/s"] =
      benchmark::Counter(runs * static_cast<double>(input_tokens), benchmark::Counter::kIsRate);
  state.counters["bytes/call"] = static_cast<double>(g_bytes.load() - bytes) / runs;
  state.counters["allocs/call"] = static_cast<double>(g_allocations.load() - allocations) / runs;
}

std::string join_input(int64_t n) { return listed(kJoinOperands, n, ", "); }
std::string select_input(int64_t n) { return listed(kSelectCases, n, " ") + " complete => 0,"; }
std::string stream_input(int64_t n) { return listed(kStreams, n, ", "); }
std::string test_item(int64_t n) { return "async fn t() { " + listed(kStatements, n, " ") + " }"; }

void BM_join(benchmark::State& state) {
  const TokenStream in = lexed(join_input(state.range(0)));
  measure(state, tree_count(in), [&] { return tree_count(join(in)); });
}
void BM_try_join(benchmark::State& state) {
  const TokenStream in = lexed(join_input(state.range(0)));
  measure(state, tree_count(in), [&] { return tree_count(try_join(in)); });
}
void BM_select(benchmark::State& state) {
  const TokenStream in = lexed(select_input(state.range(0)));
  measure(state, tree_count(in), [&] { return tree_count(select(in)); });
}
void BM_select_biased(benchmark::State& state) {
  const TokenStream in = lexed(select_input(state.range(0)));
  measure(state, tree_count(in), [&] { return tree_count(select_biased(in)); });
}
void BM_stream_select(benchmark::State& state) {
  const TokenStream in = lexed(stream_input(state.range(0)));
  measure(state, tree_count(in), [&] {
    Result<TokenStream> out = stream_select(in);
    return out ? tree_count(*out) : 0;
  });
}
void BM_test(benchmark::State& state) {
  const TokenStream args;
  const TokenStream item = lexed(test_item(state.range(0)));
  measure(state, tree_count(item), [&] { return tree_count(test(args, item)); });
}

// The boundary: the input buffer of a join of n operands decoded, and the
// expansion encoded, each alone; then the whole C ABI call.
void BM_codec_decode(benchmark::State& state) {
  const TokenStream in = lexed(join_input(state.range(0)));
  const std::vector<uint8_t> buffer = input_buffer({&in});
  measure(state, tree_count(in), [&] {
    Decoded d = decode(buffer);
    const auto* streams = std::get_if<std::vector<TokenStream>>(&d);
    return streams ? streams->front().size() : 0;
  });
}
void BM_codec_encode(benchmark::State& state) {
  const TokenStream out = join(lexed(join_input(state.range(0))));
  measure(state, tree_count(out), [&] { return encode(out).size(); });
}
void BM_capi_join(benchmark::State& state) {
  const TokenStream in = lexed(join_input(state.range(0)));
  const std::vector<uint8_t> buffer = input_buffer({&in});
  measure(state, tree_count(in), [&] {
    VelmoraBuffer out{nullptr, 0};
    velmora_expand(VELMORA_JOIN, buffer.data(), buffer.size(), &out);
    const size_t len = out.len;
    velmora_buffer_free(out);
    return len;
  });
}

// stream_select needs two operands at least: its smallest input is 2.
#define SIZES ->Arg(1)->Arg(10)->Arg(1000)
BENCHMARK(BM_join) SIZES;
BENCHMARK(BM_try_join) SIZES;
BENCHMARK(BM_select) SIZES;
BENCHMARK(BM_select_biased) SIZES;
BENCHMARK(BM_stream_select)->Arg(2)->Arg(10)->Arg(1000);
BENCHMARK(BM_test) SIZES;
BENCHMARK(BM_codec_decode) SIZES;
BENCHMARK(BM_codec_encode) SIZES;
BENCHMARK(BM_capi_join) SIZES;

}  // namespace

BENCHMARK_MAIN();
