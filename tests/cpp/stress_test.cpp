// Sixteen threads call the core's C entry point (every macro) and its C++
// expanders at once, on varied inputs, and every answer must be the one the
// same call gave on one thread. Run under ThreadSanitizer by
// scripts/sanitizers, which also reports any data race the calls cause.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "abi/velmora_core.h"
#include "error/render.h"
#include "expand/join/join.h"
#include "expand/select/select.h"
#include "expand/stream_select/stream_select.h"
#include "expand/test_attribute/test.h"
#include "quote/stream_builder.h"
#include "support/flat_input.h"
#include "support/golden.h"
#include "text/host.h"
#include "text/printer.h"

namespace velmora {
namespace {

// One expansion to repeat. `buffer` is what the C entry point reads, and `text` is lexed afresh by
// `expand_direct`, so a call that leaves `text` empty is an expansion of an empty item on the
// direct path.
struct Call {
  uint32_t macro;
  std::vector<uint8_t> buffer;
  std::string text;  // the item text, for the C++ expanders and the printer
};

// nested(2, "x") gives `((x))`.
std::string nested(size_t depth, std::string_view inner) {
  return std::string(depth, '(') + std::string(inner) + std::string(depth, ')');
}

// Every row has to come back as VELMORA_OK, rows such as `= => ,` included, because the test below
// expects that status before any thread starts.
std::vector<Call> calls() {
  const std::vector<std::pair<uint32_t, std::string>> table = {
      {VELMORA_JOIN, "a, b.await, async { 1 }, f(x)?"},
      {VELMORA_JOIN, ""},
      {VELMORA_JOIN, "a b"},
      {VELMORA_JOIN, nested(300, "x")},
      {VELMORA_TRY_JOIN, "a, async move { Ok::<_, E>(1) }, |x| x + 1"},
      {VELMORA_TRY_JOIN, "a,, b"},
      {VELMORA_SELECT, "a = f => 1, Some(b) = g.fuse() => { b } complete => 2, default => 3"},
      {VELMORA_SELECT, "complete => 1, complete => 2"},
      {VELMORA_SELECT, "x = " + nested(200, "y") + " => z"},
      {VELMORA_SELECT_BIASED, "a | b = f => (), _ = g => ()"},
      {VELMORA_SELECT_BIASED, "= => ,"},
      {VELMORA_TEST, "#[should_panic] async fn t() -> Result<(), E> { let x = f().await; Ok(x) }"},
      {VELMORA_TEST, "fn t() {}"},
      {VELMORA_TEST, "struct S;"},
      {VELMORA_STREAM_SELECT, "s1, s2.map(|x| x), st::iter(v)"},
      {VELMORA_STREAM_SELECT, "s"},
      {VELMORA_STREAM_SELECT, "a; b"},
  };
  std::vector<Call> out;
  for (const auto& [macro, text] : table) {
    std::vector<text::TokenStream> streams;
    // The test attribute takes two streams, arguments before item, so an empty argument stream has
    // to go in first.
    if (macro == VELMORA_TEST) streams.emplace_back();
    streams.push_back(lex_input(text));
    out.push_back({macro, text::input_buffer(streams), text});
  }
  // The test attribute with arguments.
  out.push_back(
      {VELMORA_TEST, text::input_buffer({lex_input("x"), lex_input("async fn t() {}")}), ""});
  return out;
}

// Output bytes and status in one vector, so a single comparison covers both. The status is the
// last byte, which is why the tests read it with `back()`, even for an empty output.
std::vector<uint8_t> expand_via_c(const Call& c) {
  VelmoraBuffer out{nullptr, 0};
  const int32_t status = velmora_expand(c.macro, c.buffer.data(), c.buffer.size(), &out);
  // The bytes are copied here because `velmora_buffer_free` releases them on the next line.
  std::vector<uint8_t> bytes(out.data, out.data + out.len);
  velmora_buffer_free(out);
  bytes.push_back(static_cast<uint8_t>(status));
  return bytes;
}

// The C++ expander of the call on its lexed text, printed.
std::string expand_direct(const Call& c) {
  // Answered before the fixture is built, since FlatInput records a test failure for text that
  // does not lex.
  if (!text::lex(c.text)) return "lex error";
  FlatInput input(c.text);
  const TokenStream in = input.stream();
  StreamBuilder out(input.arena());
  switch (c.macro) {
    case VELMORA_JOIN: join(in, out); break;
    case VELMORA_TRY_JOIN: try_join(in, out); break;
    case VELMORA_SELECT: select(in, out); break;
    case VELMORA_SELECT_BIASED: select_biased(in, out); break;
    case VELMORA_TEST: test({}, in, out); break;
    case VELMORA_STREAM_SELECT: {
      // `stream_select` returns its error and leaves `out` as it was, so the error is rendered
      // here; otherwise every failing input would give the same empty answer.
      const Status r = stream_select(in, out);
      if (!r.ok()) render(r.error(), out);
    }
  }
  const text::TokenStream tokens = input.output(out);
  // The printed text shows no spans. `describe` adds them with the origins, so an answer that
  // differs only there still counts as a mismatch.
  return print(tokens, text::PrintStyle::Lines) + "\n" + describe(tokens);
}

TEST(Stress, SixteenThreadsGetTheSingleThreadedAnswersOfEveryEntryPoint) {
  const std::vector<Call> work = calls();
  std::vector<std::vector<uint8_t>> via_c;
  std::vector<std::string> direct;
  // The reference answers, taken before any other thread exists. Entry k of `via_c` and `direct`
  // belongs to `work[k]`.
  for (const Call& c : work) {
    via_c.push_back(expand_via_c(c));
    direct.push_back(expand_direct(c));
    EXPECT_EQ(via_c.back().back(), VELMORA_OK) << c.text;
  }

  constexpr int kThreads = 16, kRounds = 12;
  // Thread t writes only element t and the main thread reads after the joins, so the counters need
  // no lock.
  std::vector<int> mismatches(kThreads, 0), done(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // A round visits each of the 18 calls once, wherever it starts: thread 4 in round 1 begins
        // at (0 + 20 + 1) % 18 = 3 and wraps around. As 5 and 18 share no factor, the 16 threads
        // have 16 different starting points.
        for (size_t i = 0; i < work.size(); ++i) {
          // Each thread walks the calls from its own starting point, so that
          // different macros run side by side.
          const size_t k =
              (i + static_cast<size_t>(t) * 5 + static_cast<size_t>(round)) % work.size();
          if (expand_via_c(work[k]) != via_c[k]) ++mismatches[t];
          if (expand_direct(work[k]) != direct[k]) ++mismatches[t];
          ++done[t];
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    // A thread that did no work would also have no mismatches, so the count of finished calls is
    // checked too: 12 rounds of 18 calls make 216.
    EXPECT_EQ(done[t], kRounds * static_cast<int>(work.size())) << "thread " << t;
  }
}

TEST(Stress, FaultsOnSomeThreadsLeaveTheOthersUntouched) {
#ifndef VELMORA_FAULT_INJECTION
  // GTEST_SKIP returns from the test, so without fault injection the code below is compiled but
  // not run.
  GTEST_SKIP() << "needs the fault-injection build";
#endif
  const Call good{VELMORA_JOIN, text::input_buffer({lex_input("a, b")}), ""};
  const Call bad{VELMORA_JOIN, text::input_buffer({lex_input("a, __velmora_inject_logic_error")}),
                 ""};
  // The faulting answer is compared in full as well, so its bytes must be the same on every call,
  // not just its status.
  const std::vector<uint8_t> good_answer = expand_via_c(good), bad_answer = expand_via_c(bad);
  ASSERT_EQ(good_answer.back(), VELMORA_OK);
  ASSERT_EQ(bad_answer.back(), VELMORA_FAULT);
  std::vector<int> wrong(16, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // Neighbouring threads take opposite turns: at i = 0 thread 0 makes the faulting call and
        // thread 1 the good one. Each thread makes 100 of each.
        const bool faulty = (i + t) % 2 == 0;
        if (expand_via_c(faulty ? bad : good) != (faulty ? bad_answer : good_answer)) ++wrong[t];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 16; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace velmora
