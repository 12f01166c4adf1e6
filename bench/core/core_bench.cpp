// Throughput of the C++ core alone, no compiler: every expander on decoded
// input of 1, 10 and 1000 operands/cases/statements, the boundary's decode
// and encode, and the whole C ABI call. Reports input records (tokens and
// group closes) per second, the time per output token (`s/output`), and
// heap bytes and allocations per expansion (counted by the replacement
// operator new below; the core's arena takes its blocks from malloc, which
// that does not see). Figures only; nothing here asserts.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "abi/codec.h"
#include "abi/velmora_core.h"
#include "expand/join/join.h"
#include "expand/select/select.h"
#include "expand/stream_select/stream_select.h"
#include "expand/test_attribute/test.h"
#include "text/host.h"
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

// Rust text as the core receives it: an input buffer, written as the Rust
// shim writes it.
std::vector<uint8_t> buffer_of(const std::vector<std::string>& texts) {
  std::vector<text::TokenStream> streams;
  for (const std::string& t : texts) {
    text::Result<text::LexedSource> source = text::lex(t);
    if (!source) throw std::logic_error("benchmark input does not lex: " + t.substr(0, 80));
    streams.push_back(std::move(source->tokens));
  }
  return text::input_buffer(streams);
}

// The decoded input of one buffer, as each call of the core makes it.
struct Decoded {
  explicit Decoded(const std::vector<uint8_t>& buffer, Arena& arena)
      : d(decode(buffer.data(), buffer.size(), arena)) {
    if (d.fault || d.nested_too_deeply) throw std::logic_error("benchmark input does not decode");
  }
  velmora::Decoded d;
  TokenStream stream(uint32_t i = 0) const { return d.input.streams[i]; }
};

// The records of a buffer: its input tokens, group closes included.
size_t record_count(const std::vector<uint8_t>& buffer) {
  return buffer[12] | buffer[13] << 8 | buffer[14] << 16 | size_t{buffer[15]} << 24;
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
  // Seconds per output token (per output byte for the whole C ABI call).
  state.counters["s/output"] =
      benchmark::Counter(runs * static_cast<double>(output),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["bytes/call"] = static_cast<double>(g_bytes.load() - bytes) / runs;
  state.counters["allocs/call"] = static_cast<double>(g_allocations.load() - allocations) / runs;
}

std::string join_input(int64_t n) { return listed(kJoinOperands, n, ", "); }
std::string select_input(int64_t n) { return listed(kSelectCases, n, " ") + " complete => 0,"; }
std::string stream_input(int64_t n) { return listed(kStreams, n, ", "); }
std::string test_item(int64_t n) { return "async fn t() { " + listed(kStatements, n, " ") + " }"; }

// One expander on the decoded input of `buffer`, each call in a fresh
// arena as the entry point gives it: decoding is measured apart.
template <class Expand>
void expander(benchmark::State& state, const std::vector<uint8_t>& buffer, Expand expand) {
  Arena input_arena;
  const Decoded in(buffer, input_arena);
  measure(state, record_count(buffer), [&] {
    Arena arena;
    StreamBuilder out(arena);
    expand(in, out);
    return size_t{out.size()};
  });
}

void BM_join(benchmark::State& state) {
  expander(state, buffer_of({join_input(state.range(0))}),
           [](const Decoded& in, StreamBuilder& out) { join(in.stream(), out); });
}
void BM_try_join(benchmark::State& state) {
  expander(state, buffer_of({join_input(state.range(0))}),
           [](const Decoded& in, StreamBuilder& out) { try_join(in.stream(), out); });
}
void BM_select(benchmark::State& state) {
  expander(state, buffer_of({select_input(state.range(0))}),
           [](const Decoded& in, StreamBuilder& out) { select(in.stream(), out); });
}
void BM_select_biased(benchmark::State& state) {
  expander(state, buffer_of({select_input(state.range(0))}),
           [](const Decoded& in, StreamBuilder& out) { select_biased(in.stream(), out); });
}
void BM_stream_select(benchmark::State& state) {
  expander(state, buffer_of({stream_input(state.range(0))}),
           [](const Decoded& in, StreamBuilder& out) { (void)stream_select(in.stream(), out); });
}
void BM_test(benchmark::State& state) {
  expander(state, buffer_of({"", test_item(state.range(0))}),
           [](const Decoded& in, StreamBuilder& out) { test(in.stream(0), in.stream(1), out); });
}

// The boundary: the input buffer of a join of n operands decoded, and the
// expansion encoded, each alone; then the whole C ABI call.
void BM_codec_decode(benchmark::State& state) {
  const std::vector<uint8_t> buffer = buffer_of({join_input(state.range(0))});
  measure(state, record_count(buffer), [&] {
    Arena arena;
    return size_t{Decoded(buffer, arena).d.input.stream_count};
  });
}
void BM_codec_encode(benchmark::State& state) {
  const std::vector<uint8_t> buffer = buffer_of({join_input(state.range(0))});
  Arena arena;
  const Decoded in(buffer, arena);
  StreamBuilder out(arena);
  join(in.stream(), out);
  measure(state, out.size(), [&] {
    size_t size = 0;
    uint8_t* bytes = encode(out, &size);
    std::free(bytes);
    return size;
  });
}
void BM_capi_join(benchmark::State& state) {
  const std::vector<uint8_t> buffer = buffer_of({join_input(state.range(0))});
  measure(state, record_count(buffer), [&] {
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

// rustc replaces malloc with jemalloc, which keeps the pages that one call
// frees for the next. glibc's defaults give a large call's memory back to
// the system and fault it in again on the next call, which at 1000 operands
// costs more than the expansion itself; `--malloc=glibc` keeps them.
int main(int argc, char** argv) {
  bool glibc_defaults = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--malloc=glibc") {
      glibc_defaults = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  if (!glibc_defaults) {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
