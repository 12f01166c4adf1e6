// `stream_select!`: the merged-stream block, token by token, and what it
// gives for fewer than two operands or a list that does not parse.
#include "expand/stream_select/stream_select.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error/syntax_error.h"
#include "support/golden.h"
#include "text/lexer.h"

namespace velmora {
namespace {

TokenStream expand(const TokenStream& input) {
  Result<TokenStream> out = stream_select(input);
  if (!out.ok()) {
    ADD_FAILURE() << "unexpected error: " << out.error().message();
    return {};
  }
  return std::move(out).value();
}

// The whole expansion of `a, b`. Two places are sound forms of what a plain
// merge would write, and are marked MEND below:
//  1. `size_hint` adds the lower bounds with `usize::saturating_add` and the
//     upper bounds with `usize::checked_add` (`None` on overflow), where a
//     plain merge writes `s.0 += new_hint.0` and `.map(|b| a + b)`;
//  2. an item does not `return` from inside the loop: it is kept in `ready`,
//     the loop is left with `break`, the operands that ended in this call are
//     retired, and only then is the item returned. A plain merge writes
//     `return r;` in the item arm and has neither `ready` nor the `if let`;
//  3. the `poll_next` that skips retired operands with `continue` allows
//     clippy's `needless_continue`, which would otherwise fire at the
//     user's call site.
// Names that a user's scope could shadow are paths: `Option`, `Some` and
// `None` through `__velmora_crate`, `panic!` as `::core::panic!`.
constexpr std::string_view kTwoOperands = R"({
    #[derive(Debug)]
    struct StreamSelect<_0, _1>(__velmora_crate::Option<_0>, __velmora_crate::Option<_1>);

    enum StreamEnum<_0, _1> {
        _0(_0), _1(_1),
        None,
    }

    impl<ITEM, _0, _1> __velmora_crate::stream::Stream for StreamEnum<_0, _1>
    where
        _0: __velmora_crate::stream::Stream<Item = ITEM> + ::std::marker::Unpin,
        _1: __velmora_crate::stream::Stream<Item = ITEM> + ::std::marker::Unpin,
    {
        type Item = ITEM;

        fn poll_next(mut self: ::std::pin::Pin<&mut Self>, cx: &mut __velmora_crate::task::Context<'_>) -> __velmora_crate::task::Poll<__velmora_crate::Option<Self::Item>> {
            match self.get_mut() {
                Self::_0(_0) => ::std::pin::Pin::new(_0).poll_next(cx),
                Self::_1(_1) => ::std::pin::Pin::new(_1).poll_next(cx),
                Self::None => ::core::panic!("StreamEnum::None should never be polled!"),
            }
        }
    }

    impl<ITEM, _0, _1> __velmora_crate::stream::Stream for StreamSelect<_0, _1>
    where
        _0: __velmora_crate::stream::Stream<Item = ITEM> + ::std::marker::Unpin,
        _1: __velmora_crate::stream::Stream<Item = ITEM> + ::std::marker::Unpin,
    {
        type Item = ITEM;

        #[allow(clippy::needless_continue)]                            // MEND 3
        fn poll_next(mut self: ::std::pin::Pin<&mut Self>, cx: &mut __velmora_crate::task::Context<'_>) -> __velmora_crate::task::Poll<__velmora_crate::Option<Self::Item>> {
            let Self(ref mut __0, ref mut __1) = self.get_mut();
            let mut ___0 = false;
            let mut ___1 = false;
            let mut any_pending = false;
            let mut ready = __velmora_crate::None;                                   // MEND 2
            {
                let mut stream_array = [__0.as_mut().map(|f| StreamEnum::_0(f)).unwrap_or(StreamEnum::None), __1.as_mut().map(|f| StreamEnum::_1(f)).unwrap_or(StreamEnum::None)];
                __velmora_crate::async_await::shuffle(&mut stream_array);
                for mut s in stream_array {
                    if let StreamEnum::None = s {
                        continue;
                    } else {
                        match __velmora_crate::stream::Stream::poll_next(::std::pin::Pin::new(&mut s), cx) {
                            r @ __velmora_crate::task::Poll::Ready(__velmora_crate::Some(_)) => {
                                ready = __velmora_crate::Some(r);                    // MEND 2
                                break;                              // MEND 2
                            },
                            __velmora_crate::task::Poll::Pending => {
                                any_pending = true;
                            },
                            __velmora_crate::task::Poll::Ready(__velmora_crate::None) => {
                                match s {
                                    StreamEnum::_0(_) => {
                                        ___0 = true;
                                    },
                                    StreamEnum::_1(_) => {
                                        ___1 = true;
                                    },
                                    StreamEnum::None => ::core::panic!("StreamEnum::None should never be polled!"),
                                }
                            },
                        }
                    }
                }
            }
            if ___0 {
                *__0 = __velmora_crate::None;
            }
            if ___1 {
                *__1 = __velmora_crate::None;
            }
            if let __velmora_crate::Some(r) = ready {                                // MEND 2
                return r;                                           // MEND 2
            }                                                       // MEND 2
            if any_pending {
                __velmora_crate::task::Poll::Pending
            } else {
                __velmora_crate::task::Poll::Ready(__velmora_crate::None)
            }
        }

        fn size_hint(&self) -> (usize, __velmora_crate::Option<usize>) {
            let mut s = (0, __velmora_crate::Some(0));
            if let __velmora_crate::Some(new_hint) = self.0.as_ref().map(|s| s.size_hint()) {
                s.0 = usize::saturating_add(s.0, new_hint.0);                           // MEND 1
                s.1 = s.1.and_then(|a| new_hint.1.and_then(|b| usize::checked_add(a, b))); // MEND 1
            }
            if let __velmora_crate::Some(new_hint) = self.1.as_ref().map(|s| s.size_hint()) {
                s.0 = usize::saturating_add(s.0, new_hint.0);                           // MEND 1
                s.1 = s.1.and_then(|a| new_hint.1.and_then(|b| usize::checked_add(a, b))); // MEND 1
            }
            s
        }
    }

    StreamSelect(__velmora_crate::Some($(a)), __velmora_crate::Some($(b)))
})";

TEST(StreamSelect, TwoOperandsGiveTheWholeBlock) {
  const TokenStream input = lex_input("a, b");
  EXPECT_TOKENS_EQ(expand(input), expected_tokens(kTwoOperands, input));
}

TEST(StreamSelect, TrailingCommaChangesNothing) {
  EXPECT_TOKENS_EQ(expand(lex_input("a, b,")), expand(lex_input("a, b")));
}

// True when `piece` occurs as a contiguous run of trees somewhere in
// `stream`, at any depth, spans and origins included.
bool contains(const TokenStream& stream, const TokenStream& piece) {
  std::vector<const TokenStream*> pending{&stream};
  while (!pending.empty()) {
    const TokenStream& s = *pending.back();
    pending.pop_back();
    for (size_t i = 0; i < s.size(); ++i) {
      if (i + piece.size() <= s.size() && std::equal(piece.begin(), piece.end(), s.begin() + i))
        return true;
      if (const Group* g = s[i].group()) pending.push_back(&g->tokens());
    }
  }
  return false;
}

// Past ten operands every list keeps its index order and the numbers go on
// in decimal: `_10`, `__10`, `___10` and the field index `10`.
TEST(StreamSelect, ElevenOperandsNumberPastOneDigit) {
  const TokenStream input = lex_input("a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10");
  const TokenStream out = expand(input);
  const char* const pieces[] = {
      "struct StreamSelect<_0, _1, _2, _3, _4, _5, _6, _7, _8, _9, _10>(__velmora_crate::Option<_0>, __velmora_crate::Option<_1>, "
      "__velmora_crate::Option<_2>, __velmora_crate::Option<_3>, __velmora_crate::Option<_4>, __velmora_crate::Option<_5>, __velmora_crate::Option<_6>, __velmora_crate::Option<_7>, __velmora_crate::Option<_8>, "
      "__velmora_crate::Option<_9>, __velmora_crate::Option<_10>);",
      "_9(_9), _10(_10), None,",
      "impl<ITEM, _0, _1, _2, _3, _4, _5, _6, _7, _8, _9, _10> __velmora_crate::stream::Stream",
      "_10: __velmora_crate::stream::Stream<Item = ITEM> + ::std::marker::Unpin,",
      "Self::_10(_10) => ::std::pin::Pin::new(_10).poll_next(cx), Self::None =>",
      "let Self(ref mut __0, ref mut __1, ref mut __2, ref mut __3, ref mut __4, ref mut __5, "
      "ref mut __6, ref mut __7, ref mut __8, ref mut __9, ref mut __10) = self.get_mut();",
      "let mut ___9 = false; let mut ___10 = false; let mut any_pending = false;",
      "__9.as_mut().map(|f| StreamEnum::_9(f)).unwrap_or(StreamEnum::None), "
      "__10.as_mut().map(|f| StreamEnum::_10(f)).unwrap_or(StreamEnum::None)",
      "StreamEnum::_10(_) => { ___10 = true; }, StreamEnum::None =>",
      "if ___9 { *__9 = __velmora_crate::None; } if ___10 { *__10 = __velmora_crate::None; } if let __velmora_crate::Some(r) = ready",
      "if let __velmora_crate::Some(new_hint) = self.10.as_ref().map(|s| s.size_hint())",
  };
  for (const char* piece : pieces) EXPECT_TRUE(contains(out, lex_template(piece))) << piece;
  EXPECT_TRUE(contains(
      out,
      expected_tokens(
          "StreamSelect(__velmora_crate::Some($(a0)), __velmora_crate::Some($(a1)), __velmora_crate::Some($(a2)), "
          "__velmora_crate::Some($(a3)), __velmora_crate::Some($(a4)), __velmora_crate::Some($(a5)), __velmora_crate::Some($(a6)), "
          "__velmora_crate::Some($(a7)), __velmora_crate::Some($(a8)), __velmora_crate::Some($(a9)), __velmora_crate::Some($(a10)))",
          input)));
}

// Each operand is one whole expression, up to a comma outside any group,
// and goes into `Some(…)` as written, with its own spans.
TEST(StreamSelect, OperandsAreEmittedBare) {
  const TokenStream input =
      lex_input("s.iter().map(|x| x + 1), |a, b| a, f::<A, B>(x), { let y = 1; y }, &mut t, a < b");
  const TokenStream out = expand(input);
  ASSERT_FALSE(out.empty());
  const TokenStream& block = out.front().group()->tokens();
  const TokenStream constructor(block.end() - 2, block.end());
  EXPECT_TOKENS_EQ(
      constructor,
      expected_tokens(
          "StreamSelect(__velmora_crate::Some($(s.iter().map(|x| x + 1))), __velmora_crate::Some($(|a, b| a)), "
          "__velmora_crate::Some($(f::<A, B>(x))), __velmora_crate::Some($({ let y = 1; y })), __velmora_crate::Some($(&mut t)), "
          "__velmora_crate::Some($(a < b)))",
          input));
}

// What the generated code relies on for its punctuation and literals: only
// the two-character operators are joint (in their first character), and
// the two messages are plain string literals of the exact text.
TEST(StreamSelect, PunctuationAndLiteralsAreThoseOfGeneratedCode) {
  const TokenStream out = expand(lex_input("a, b"));
  std::vector<const TokenStream*> pending{&out};
  size_t panics = 0;
  while (!pending.empty()) {
    const TokenStream& s = *pending.back();
    pending.pop_back();
    for (size_t i = 0; i < s.size(); ++i) {
      if (const Group* g = s[i].group()) pending.push_back(&g->tokens());
      if (const Literal* l = s[i].literal()) {
        if (l->text.front() == '"') {
          EXPECT_EQ(l->text, "\"StreamEnum::None should never be polled!\"");
          ++panics;
        }
      }
      const Punct* p = s[i].punct();
      if (!p || p->spacing != Spacing::Joint) continue;
      ASSERT_LT(i + 1, s.size());
      const std::string pair =
          std::string(1, p->ch) +
          (s[i + 1].punct() ? std::string(1, s[i + 1].punct()->ch) : std::string());
      if (pair == "'") {
        EXPECT_TRUE(s[i + 1].is_ident("_"));
        continue;
      }
      EXPECT_TRUE(pair == "::" || pair == "->" || pair == "=>" || pair == ">>") << pair;
      EXPECT_EQ(s[i + 1].punct()->spacing, Spacing::Alone) << pair;
    }
  }
  EXPECT_EQ(panics, 2u);
}

// Fewer than two operands is no parse failure: the output is a bare
// `compile_error!` at the call site, and the operands are dropped.
TEST(StreamSelect, FewerThanTwoOperandsGiveTheCountError) {
  for (const char* text : {"", "  \n\t ", "s", "s,", "f(a, b)"}) {
    SCOPED_TRACE(text);
    const Result<TokenStream> out = stream_select(lex_input(text));
    ASSERT_TRUE(out.ok()) << out.error().message();
    EXPECT_TOKENS_EQ(
        out.value(),
        lex_template(R"(compile_error!("stream select macro needs at least two arguments."))"));
  }
}

// A list that does not parse is the parser's error, even when it would
// hold fewer than two operands.
TEST(StreamSelect, MalformedListsGiveTheParsersError) {
  struct Case {
    const char* input;
    const char* error;
  };
  const Case cases[] = {
      {",", "expected an expression @ 1:1"},
      {"a,,b", "expected an expression @ 1:3"},
      {"a b", "expected `,` @ 1:3"},
      {"a, b c", "expected `,` @ 1:6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const LexedSource source = lex_located(c.input);
    const Result<TokenStream> out = stream_select(source.tokens);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(describe_error(render(out.error()), source), c.error);
  }
}

}  // namespace
}  // namespace velmora
