// Size and depth limits, through the C entry point as the compiler calls it:
// a million tokens, a hundred thousand nested groups, ten thousand select
// cases, and deep nesting of every kind inside every macro on a thread with
// a 1 MiB stack. Every input gives its expansion or a clean compile error.
// Times are printed for 10x and 100x growth, never asserted.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "abi/codec.h"
#include "abi/velmora_core.h"
#include "support/flat_input.h"
#include "support/parse_rows.h"
#include "text/host.h"
#include "text/lexer.h"
#include "token/arena.h"
#include "token/limits.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ASAN 1
#endif
#endif

namespace velmora {
namespace {

// What one call of the entry point gave: the status and a summary of the
// output buffer's records.
struct Outcome {
  int32_t status = -1;
  std::string fault;
  size_t records = 0;
  bool compile_error = false;  // holds the identifier `compile_error`
  size_t lets = 0;             // `let` identifiers written by the core
  bool brace_block = false;    // the first record opens a brace group
  size_t first_close = 0;      // records before the first group close
};

uint32_t u32_at(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

Outcome call(uint32_t macro, const std::vector<uint8_t>& in) {
  VelmoraBuffer out{nullptr, 0};
  Outcome o;
  o.status = velmora_expand(macro, in.data(), in.size(), &out);
  if (o.status == VELMORA_FAULT) {
    o.fault.assign(out.data, out.data + out.len);
  } else {
    const uint8_t* p = out.data;
    o.records = u32_at(p + 12);
    const uint8_t* records = p + 24;
    const char* text = reinterpret_cast<const char*>(records + 16 * o.records);
    o.brace_block = o.records > 0 && records[0] == 3 && records[1] == 1;
    for (size_t r = 0; r < o.records; ++r) {
      const uint8_t* rec = records + 16 * r;
      if (rec[0] == 4 && o.first_close == 0) o.first_close = r;
      if (rec[0] != 0) continue;
      const std::string_view word(text + u32_at(rec + 8), u32_at(rec + 12));
      o.compile_error |= word == "compile_error";
      o.lets += word == "let";
    }
  }
  velmora_buffer_free(out);
  return o;
}

std::vector<uint8_t> buffer_of(uint32_t macro, std::string_view text) {
  text::Result<text::LexedSource> lexed = text::lex(text);
  EXPECT_TRUE(lexed.ok()) << (lexed ? "" : lexed.error().message());
  if (!lexed) return {};
  if (macro == VELMORA_TEST) return text::input_buffer({text::TokenStream{}, lexed->tokens});
  return text::input_buffer({lexed->tokens});
}

// Processor time of this thread: the machine is shared, so wall time says
// little.
double seconds_of(const std::function<void()>& f) {
  auto now = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
  };
  const double start = now();
  f();
  return now() - start;
}

void print_growth(const char* what, const std::vector<std::pair<size_t, double>>& runs) {
  for (const auto& [n, s] : runs) {
    std::printf("[figures] %-44s n=%-8zu %9.4f s cpu %8.1f ns/unit  x%.1f of the first\n", what, n,
                s, 1e9 * s / n, s / runs.front().second);
  }
}

#ifdef VELMORA_ASAN
// The sanitized build checks the same paths at a tenth of the size.
constexpr size_t kTokenCounts[] = {1'000, 10'000, 100'000};
#else
constexpr size_t kTokenCounts[] = {10'000, 100'000, 1'000'000};
#endif

TEST(Limits, AMillionTokensExpandInEveryMacroShape) {
  struct Shape {
    const char* what;
    uint32_t macro;
    std::string (*text)(size_t tokens);
    size_t lets_per_token_pair;  // `let`s per two input tokens, 0: unchecked
  };
  const Shape shapes[] = {
      {"join operands `a,`", VELMORA_JOIN, [](size_t n) { return repeat("a,", n / 2); }, 2},
      {"try_join operands `a,`", VELMORA_TRY_JOIN, [](size_t n) { return repeat("a,", n / 2); }, 2},
      {"one join operand `a + a + …`", VELMORA_JOIN,
       [](size_t n) { return "a" + repeat("+a", n / 2); }, 0},
      {"stream_select operands `a,`", VELMORA_STREAM_SELECT,
       [](size_t n) { return repeat("a,", n / 2); }, 0},
      {"test body `a;`", VELMORA_TEST,
       [](size_t n) { return "async fn t() {" + repeat("a;", n / 2) + "}"; }, 0},
  };
  for (const Shape& s : shapes) {
    std::vector<std::pair<size_t, double>> runs;
    for (size_t n : kTokenCounts) {
      const std::vector<uint8_t> in = buffer_of(s.macro, s.text(n));
      Outcome o;
      runs.push_back({n, seconds_of([&] { o = call(s.macro, in); })});
      ASSERT_EQ(o.status, VELMORA_OK) << s.what << " n=" << n << ": " << o.fault;
      EXPECT_FALSE(o.compile_error) << s.what << " n=" << n;
      if (s.macro != VELMORA_TEST) {
        EXPECT_TRUE(o.brace_block) << s.what;
      }
      // Two per operand, and `let mut __all_done`.
      if (s.lets_per_token_pair) {
        EXPECT_EQ(o.lets, n / 2 * s.lets_per_token_pair + 1) << s.what << " n=" << n;
      }
    }
    print_growth(s.what, runs);
  }
}

TEST(Limits, TenThousandSelectCasesExpand) {
  for (uint32_t macro : {VELMORA_SELECT, VELMORA_SELECT_BIASED}) {
    std::vector<std::pair<size_t, double>> runs;
    for (size_t cases : {100u, 1'000u, 10'000u}) {
      std::string text;
      for (size_t i = 0; i < cases; ++i) text += "x = f" + std::to_string(i) + " => x,";
      const std::vector<uint8_t> in = buffer_of(macro, text);
      Outcome o;
      runs.push_back({cases, seconds_of([&] { o = call(macro, in); })});
      ASSERT_EQ(o.status, VELMORA_OK) << o.fault;
      EXPECT_FALSE(o.compile_error) << cases << " cases";
      EXPECT_TRUE(o.brace_block);
    }
    print_growth(macro == VELMORA_SELECT ? "select cases" : "select_biased cases", runs);
  }
}

// `depth` nested groups around one identifier, written straight as records:
// a tree this deep is never built outside the core.
std::vector<uint8_t> nested_buffer(size_t depth, size_t streams) {
  std::vector<uint8_t> out;
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const uint32_t item_records = static_cast<uint32_t>(2 * depth + 1);
  put(VELMORA_BUFFER_MAGIC), put(1), put(static_cast<uint32_t>(streams)), put(item_records), put(1);
  if (streams == 2) put(0);
  put(item_records);
  auto record = [&](uint8_t kind, uint8_t flag, uint32_t a, uint32_t b) {
    out.insert(out.end(), {kind, flag, 0, 0, 0, 0, 0, 0});
    put(a), put(b);
  };
  for (size_t i = 0; i < depth; ++i) record(3, 0, 0, 0);
  record(0, 0, 0, 1);
  for (size_t i = 0; i < depth; ++i) record(4, 0, 0, 0);
  out.push_back('a');
  return out;
}

TEST(Limits, AHundredThousandNestedGroupsAreACompileErrorAtTheGroupPastTheBound) {
  const std::vector<uint8_t> deep = nested_buffer(100'000, 1);
  Arena arena;
  const Decoded decoded = decode(deep.data(), deep.size(), arena);
  ASSERT_TRUE(decoded.nested_too_deeply) << (decoded.fault ? decoded.fault : "");
  const SyntaxError& e = decoded.error;
  EXPECT_EQ(str(e.message()), "input is nested too deeply");
  // The group that went past the bound: tree kMaxGroupDepth + 1.
  EXPECT_EQ(e.start, (Span{static_cast<uint32_t>(kMaxGroupDepth + 1), SpanPart::Open}));

  for (uint32_t macro = VELMORA_JOIN; macro <= VELMORA_STREAM_SELECT; ++macro) {
    std::vector<std::pair<size_t, double>> runs;
    for (size_t depth : {1'000u, 10'000u, 100'000u}) {
      const std::vector<uint8_t> in = nested_buffer(depth, macro == VELMORA_TEST ? 2 : 1);
      Outcome o;
      runs.push_back({depth, seconds_of([&] { o = call(macro, in); })});
      ASSERT_EQ(o.status, VELMORA_OK) << o.fault;
      if (depth > kMaxGroupDepth) {
        // Only `::core::compile_error!{"…"}`: eight tokens and a close.
        EXPECT_TRUE(o.compile_error);
        EXPECT_EQ(o.records, 10u) << "macro " << macro;
      }
    }
    if (macro == VELMORA_JOIN) print_growth("groups deep, join (rejected past the bound)", runs);
  }
  // The lexer, which tests and tools use, stops at the same bound.
  text::Result<text::LexedSource> lexed =
      text::lex(std::string(100'000, '(') + std::string(100'000, ')'));
  ASSERT_FALSE(lexed.ok());
  EXPECT_NE(lexed.error().message().find("nested too deeply"), std::string::npos)
      << lexed.error().message();
}

// What one expansion on a small stack gave: the outcome, the stack bytes it
// touched, or the signal that ended it.
struct StackRun {
  Outcome outcome;
  size_t used = 0;
  int signal = 0;
};

// Runs the expansion in a child process, on a thread whose `size`-byte stack
// is painted beforehand and has a guard page below it, so that an overflow
// ends only the child.
StackRun run_on_small_stack(uint32_t macro, const std::vector<uint8_t>& in, size_t size) {
  int fds[2];
  if (pipe(fds) != 0) return {{}, 0, -1};
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    auto* base = static_cast<uint8_t*>(
        mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base, page, PROT_NONE);
    uint8_t* stack = base + page;
    std::memset(stack, 0xA5, size);
    struct Job {
      uint32_t macro;
      const std::vector<uint8_t>* in;
      Outcome out;
    } job{macro, &in, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, stack, size);
    pthread_t thread;
    pthread_create(
        &thread, &attr,
        [](void* arg) -> void* {
          auto* j = static_cast<Job*>(arg);
          j->out = call(j->macro, *j->in);
          return nullptr;
        },
        &job);
    pthread_join(thread, nullptr);
    size_t untouched = 0;
    while (untouched < size && stack[untouched] == 0xA5) ++untouched;  // the stack grows down
    const uint64_t report[4] = {static_cast<uint64_t>(job.out.status), size - untouched,
                                job.out.compile_error ? 1u : 0u, job.out.fault.size()};
    (void)!write(fds[1], report, sizeof report);
    (void)!write(fds[1], job.out.fault.data(), job.out.fault.size());
    _exit(0);
  }
  close(fds[1]);
  uint64_t report[4] = {};
  StackRun run;
  const bool got = read(fds[0], report, sizeof report) == static_cast<ssize_t>(sizeof report);
  if (got) {
    run.outcome.status = static_cast<int32_t>(report[0]);
    run.used = report[1];
    run.outcome.compile_error = report[2] != 0;
    run.outcome.fault.resize(report[3]);
    if (report[3]) (void)!read(fds[0], run.outcome.fault.data(), report[3]);
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

struct Nesting {
  const char* what;
  uint32_t macro;
  std::string open, inner, close;  // `open` and `close` repeated `depth` times around `inner`
  const char* before = "";         // text before and after the nest
  const char* after = "";
};

std::string nest_text(const Nesting& n, size_t depth) {
  return n.before + repeat(n.open, depth) + n.inner + repeat(n.close, depth) + n.after;
}

const std::vector<Nesting>& nestings() {
  static const std::vector<Nesting> table = {
      {"join: parentheses", VELMORA_JOIN, "(", "a", ")"},
      {"join: brackets", VELMORA_JOIN, "[", "a", "]"},
      {"join: blocks", VELMORA_JOIN, "{", "a", "}"},
      {"join: calls", VELMORA_JOIN, "f(", "a", ")"},
      {"join: async blocks", VELMORA_JOIN, "async {", "a", "}"},
      {"join: unary minus", VELMORA_JOIN, "-", "a", ""},
      {"join: references", VELMORA_JOIN, "&", "a", ""},
      {"join: closures", VELMORA_JOIN, "|x| ", "a", ""},
      {"join: return", VELMORA_JOIN, "return ", "a", ""},
      {"join: ranges", VELMORA_JOIN, "a..(", "a", ")"},
      {"join: else-if chain", VELMORA_JOIN, "if a {} else ", "{}", ""},
      {"join: assignment chain", VELMORA_JOIN, "a = ", "a", ""},
      {"join: generic types", VELMORA_JOIN, "T<", "u8", ">", "a as "},
      {"join: reference types", VELMORA_JOIN, "&", "u8", "", "a as "},
      {"join: let-else blocks", VELMORA_JOIN, "{ let a = b else {", "a", "}; }"},
      {"try_join: parentheses", VELMORA_TRY_JOIN, "(", "a", ")"},
      {"select: future", VELMORA_SELECT, "(", "a", ")", "x = ", " => x"},
      {"select: pattern", VELMORA_SELECT, "(", "x", ")", "", " = f => x"},
      {"select: slice pattern", VELMORA_SELECT, "[", "x", "]", "", " = f => x"},
      {"select: reference pattern", VELMORA_SELECT, "&", "x", "", "", " = f => x"},
      {"select: handler block", VELMORA_SELECT_BIASED, "{", "x", "}", "x = f => "},
      {"select: match arms", VELMORA_SELECT_BIASED, "match a { _ => ", "x", " }", "x = f => "},
      {"stream_select: parentheses", VELMORA_STREAM_SELECT, "(", "a", ")", "", ", b"},
      {"test: blocks", VELMORA_TEST, "{", "a", "}", "async fn t() ", ""},
      {"test: parameter types", VELMORA_TEST, "T<", "u8", ">", "async fn t(x: ", ") {}"},
      {"test: nested items", VELMORA_TEST, "mod m {", "", "}", "async fn t() {", "}"},
  };
  return table;
}

#ifdef VELMORA_ASAN
// Sanitizer frames are several times larger; the bound is checked without them.
constexpr size_t kStack = 16u << 20;
#else
constexpr size_t kStack = 1u << 20;
#endif

TEST(Limits, NestingInsideEveryMacroExpandsAt1000AndFailsCleanlyPastTheBoundOnA1MiBStack) {
  // Past every bound, but lexable: the group bound for groups, the parse
  // bound for the rest.
  size_t worst = 0;
  for (const Nesting& n : nestings()) {
    const size_t groups = static_cast<size_t>(std::count_if(
        n.open.begin(), n.open.end(), [](char c) { return c == '(' || c == '[' || c == '{'; }));
    // Groups: as deep as the group bound lets them be. Others: deep past
    // the parse bound; a rule that loops instead of recursing expands them.
    const size_t past = groups ? (kMaxGroupDepth - 8) / groups : 6000;
    for (size_t depth : {size_t{1000}, past}) {
      const std::vector<uint8_t> in = buffer_of(n.macro, nest_text(n, depth));
      const StackRun run = run_on_small_stack(n.macro, in, kStack);
      const Outcome& o = run.outcome;
      worst = std::max(worst, run.used);
      std::printf("[figures] %-28s depth %5zu: stack %7zu bytes, %s\n", n.what, depth, run.used,
                  run.signal        ? "CRASHED"
                  : o.compile_error ? "compile error"
                                    : "expanded");
      EXPECT_EQ(run.signal, 0) << n.what << " depth " << depth << ": the expansion crashed (signal "
                               << run.signal << ") on a " << kStack << "-byte stack";
      if (run.signal) continue;
      ASSERT_EQ(o.status, VELMORA_OK) << n.what << " depth " << depth << ": " << o.fault;
      if (depth == 1000) {
        EXPECT_FALSE(o.compile_error) << n.what << " at depth 1000 should expand";
      }
    }
  }
  std::printf("[figures] deepest stack use: %zu bytes of %zu\n", worst, kStack);
}

}  // namespace
}  // namespace velmora
