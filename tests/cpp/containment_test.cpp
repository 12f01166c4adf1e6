// Faults inside the core stop at the C entry point: every exception becomes
// a fault status with a message, for every macro, and the next call works
// as if nothing had happened. The faults are forced by the reserved
// identifiers of the fault-injection build (-DVELMORA_FAULT_INJECTION=ON);
// other builds skip these tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/velmora_core.h"
#include "support/golden.h"
#include "text/host.h"

namespace velmora {
namespace {

struct Answer {
  int32_t status;
  std::string text;  // the fault message, or the output's size
};

Answer expand(uint32_t macro, const std::vector<text::TokenStream>& streams) {
  const std::vector<uint8_t> in = text::input_buffer(streams);
  VelmoraBuffer out{nullptr, 0};
  const int32_t status = velmora_expand(macro, in.data(), in.size(), &out);
  Answer a{status, status == VELMORA_FAULT ? std::string(out.data, out.data + out.len)
                                           : std::to_string(out.len)};
  velmora_buffer_free(out);
  return a;
}

std::vector<text::TokenStream> streams_for(uint32_t macro, std::string_view rust) {
  if (macro == VELMORA_TEST) return {text::TokenStream{}, lex_input(rust)};
  return {lex_input(rust)};
}

TEST(Containment, EveryInjectedFaultBecomesAFaultWithItsMessageInEveryMacro) {
#ifndef VELMORA_FAULT_INJECTION
  GTEST_SKIP() << "needs the fault-injection build";
#endif
  struct Case {
    const char* ident;
    const char* message;
  };
  const Case cases[] = {
      {"__velmora_inject_bad_alloc", "out of memory while expanding"},
      {"__velmora_inject_logic_error",
       "internal error: injected fault (__velmora_inject_logic_error)"},
      {"__velmora_inject_unknown_exception", "internal error: unknown exception"},
  };
  for (uint32_t macro = VELMORA_JOIN; macro <= VELMORA_STREAM_SELECT; ++macro) {
    for (const Case& c : cases) {
      // Deep in a group, and in an input that would not even parse.
      for (std::string text : {"async fn t() { f(({x: [" + std::string(c.ident) + "]})) }",
                               std::string("=> , ") + c.ident}) {
        const Answer a = expand(macro, streams_for(macro, text));
        EXPECT_EQ(a.status, VELMORA_FAULT) << "macro " << macro << ": " << text;
        EXPECT_EQ(a.text, c.message) << "macro " << macro << ": " << text;
      }
    }
    // The same macro works normally straight afterwards.
    const Answer fine =
        expand(macro, streams_for(macro, macro == VELMORA_TEST ? "async fn t() {}" : "a, b"));
    EXPECT_EQ(fine.status, VELMORA_OK) << "macro " << macro << ": " << fine.text;
  }
}

TEST(Containment, AnIdentifierThatOnlyResemblesAReservedOneIsNoFault) {
#ifndef VELMORA_FAULT_INJECTION
  GTEST_SKIP() << "needs the fault-injection build";
#endif
  for (const char* text : {"__velmora_inject_bad_allocx", "r#__velmora_inject_logic_error",
                           "\"__velmora_inject_bad_alloc\""}) {
    EXPECT_EQ(expand(VELMORA_JOIN, {lex_input(text)}).status, VELMORA_OK) << text;
  }
}

}  // namespace
}  // namespace velmora
