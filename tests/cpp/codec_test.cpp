// The buffer format across the C ABI: decoding what the Rust side writes,
// encoding what it reads back, and the C entry point around both.
#include "abi/codec.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "abi/velmora_core.h"
#include "token/limits.h"

namespace velmora {
namespace {

constexpr uint32_t kMagic = 0x42544d56;

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t get_u32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// An input buffer written record by record, as the Rust side writes one.
struct InputBuffer {
  struct Raw {
    uint8_t kind = 0, flag = 0, span_part = 0, reserved = 0;
    uint32_t span_tree = 0, a = 0, b = 0;
  };
  std::vector<uint32_t> stream_records;
  std::vector<Raw> records;
  std::string text;

  InputBuffer& stream() {
    stream_records.push_back(0);
    return *this;
  }
  InputBuffer& record(Raw r) {
    if (stream_records.empty()) stream_records.push_back(0);
    ++stream_records.back();
    records.push_back(r);
    return *this;
  }
  uint32_t add_text(std::string_view t) {
    const auto offset = static_cast<uint32_t>(text.size());
    text.append(t);
    return offset;
  }
  InputBuffer& ident(std::string_view t, bool raw = false) {
    const uint32_t at = add_text(t);
    return record({.kind = 0, .flag = uint8_t(raw), .a = at, .b = uint32_t(t.size())});
  }
  InputBuffer& punct(char c, bool joint = false) {
    return record({.kind = 1, .flag = uint8_t(joint), .a = uint8_t(c)});
  }
  InputBuffer& literal(std::string_view t) {
    const uint32_t at = add_text(t);
    return record({.kind = 2, .a = at, .b = uint32_t(t.size())});
  }
  InputBuffer& open(Delimiter d) { return record({.kind = 3, .flag = uint8_t(d)}); }
  InputBuffer& close() { return record({.kind = 4}); }

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out;
    put_u32(out, kMagic);
    put_u32(out, 1);
    put_u32(out, static_cast<uint32_t>(stream_records.size()));
    put_u32(out, static_cast<uint32_t>(records.size()));
    put_u32(out, static_cast<uint32_t>(text.size()));
    for (uint32_t n : stream_records) put_u32(out, n);
    for (const Raw& r : records) {
      out.insert(out.end(), {r.kind, r.flag, r.span_part, r.reserved});
      put_u32(out, r.span_tree);
      put_u32(out, r.a);
      put_u32(out, r.b);
    }
    out.insert(out.end(), text.begin(), text.end());
    return out;
  }
};

// Patches the u32 at byte `offset` of a buffer.
std::vector<uint8_t> patched(std::vector<uint8_t> bytes, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
  return bytes;
}

const char kOpen[] = {'(', '{', '[', '<'};
const char kClose[] = {')', '}', ']', '>'};

std::string span_text(Span s) {
  if (s.is_call_site()) return "";
  const char* part = s.part == SpanPart::Open ? "<" : s.part == SpanPart::Close ? ">" : "";
  return (s.is_located() ? "@@" : "@") + std::to_string(s.tree) + part;
}

// A decoded stream as text, tokens separated by spaces: each token with its
// span (`@k`, `@k<` open part, `@k>` close part) and origin (`#k`); joint
// punctuation is followed by `j`; a group's span and origin follow its
// opening delimiter; a none-delimited group is `< … >`.
void describe_into(const TokenStream& stream, std::string& out) {
  for (const TokenTree& t : stream) {
    if (!out.empty()) out += ' ';
    std::string tail = span_text(t.span());
    if (t.origin() != 0) tail += "#" + std::to_string(t.origin());
    if (const Ident* i = t.ident()) out += i->text + tail;
    if (const Punct* p = t.punct()) {
      out += std::string(1, p->ch) + (p->spacing == Spacing::Joint ? "j" : "") + tail;
    }
    if (const Literal* l = t.literal()) out += l->text + tail;
    if (const Group* g = t.group()) {
      out += kOpen[int(g->delimiter)] + tail;
      describe_into(g->tokens(), out);
      out += ' ';
      out += kClose[int(g->delimiter)];
    }
  }
}

std::string describe(const TokenStream& stream) {
  std::string out;
  describe_into(stream, out);
  return out;
}

// An output buffer as text, in the notation of `describe`; an input-tree
// record is `tree#k`, a span with the call site's resolution located at
// tree k `@@k`. Checks the header on the way.
std::string describe_output(const std::vector<uint8_t>& buf) {
  if (buf.size() < 24 || get_u32(buf.data()) != kMagic || get_u32(buf.data() + 4) != 1 ||
      get_u32(buf.data() + 8) != 1) {
    return "<bad header>";
  }
  const uint32_t n = get_u32(buf.data() + 12);
  const uint32_t text_len = get_u32(buf.data() + 16);
  if (get_u32(buf.data() + 20) != n || buf.size() != 24 + 16 * size_t{n} + text_len) {
    return "<bad sizes>";
  }
  const uint8_t* text = buf.data() + 24 + 16 * size_t{n};
  auto text_at = [&](uint32_t a, uint32_t b) {
    return a + size_t{b} <= text_len ? std::string(reinterpret_cast<const char*>(text + a), b)
                                     : std::string("<text out of bounds>");
  };
  std::string out;
  std::vector<uint8_t> open;
  for (uint32_t r = 0; r < n; ++r) {
    const uint8_t* p = buf.data() + 24 + 16 * r;
    const Span span{get_u32(p + 4), SpanPart(p[2]), SpanResolution(p[3])};
    const uint32_t a = get_u32(p + 8), b = get_u32(p + 12);
    if (!out.empty()) out += ' ';
    switch (p[0]) {
      case 0: out += (p[1] ? "r#" : "") + text_at(a, b); break;
      case 1: out += std::string(1, char(a)) + (p[1] ? "j" : ""); break;
      case 2: out += text_at(a, b); break;
      case 3:
        out += kOpen[p[1] & 3];
        open.push_back(p[1] & 3);
        break;
      case 4:
        if (open.empty()) return out + "<unbalanced close>";
        out += kClose[open.back()];
        open.pop_back();
        break;
      case 5: out += "tree#" + std::to_string(a); break;
      default: out += "<kind " + std::to_string(p[0]) + ">";
    }
    out += span_text(span);
  }
  return open.empty() ? out : out + " <unclosed>";
}

const std::vector<TokenStream>* streams_of(const Decoded& d) {
  return std::get_if<std::vector<TokenStream>>(&d);
}

TEST(Decode, NumbersEveryTreeInPreOrderAndKeepsKindsFlagsAndTexts) {
  InputBuffer in;
  in.ident("a").ident("fn", /*raw=*/true).punct(':', true).punct(':').literal("\"x\\n\"");
  in.open(Delimiter::Parenthesis).ident("b").open(Delimiter::Bracket).close().close();
  in.open(Delimiter::Brace)
      .literal("1u8")
      .close()
      .open(Delimiter::None)
      .punct('\'', true)
      .ident("_")
      .close();
  const Decoded d = decode(in.bytes());
  ASSERT_NE(streams_of(d), nullptr);
  ASSERT_EQ(streams_of(d)->size(), 1u);
  EXPECT_EQ(describe(streams_of(d)->front()),
            "a@1#1 r#fn@2#2 :j@3#3 :@4#4 \"x\\n\"@5#5 (@6#6 b@7#7 [@8#8 ] ) {@9#9 1u8@10#10 } "
            "<@11#11 'j@12#12 _@13#13 >");
  // A decoded group's delimiters are the parts of its own tree.
  const Group& g = *streams_of(d)->front()[5].group();
  EXPECT_EQ(g.span_open(), (Span{6, SpanPart::Open}));
  EXPECT_EQ(g.span_close(), (Span{6, SpanPart::Close}));
}

TEST(Decode, AttributeStreamsAreNumberedAsOneSequence) {
  InputBuffer in;
  in.stream().ident("x").punct('=').literal("1");
  in.stream().ident("fn").ident("f").open(Delimiter::Parenthesis).close();
  in.stream();  // a third, empty stream is still a stream
  const Decoded d = decode(in.bytes());
  ASSERT_NE(streams_of(d), nullptr);
  ASSERT_EQ(streams_of(d)->size(), 3u);
  EXPECT_EQ(describe((*streams_of(d))[0]), "x@1#1 =@2#2 1@3#3");
  EXPECT_EQ(describe((*streams_of(d))[1]), "fn@4#4 f@5#5 (@6#6 )");
  EXPECT_TRUE((*streams_of(d))[2].empty());
}

TEST(Decode, RejectsMalformedBuffers) {
  InputBuffer good;
  good.ident("ab").open(Delimiter::Brace).literal("1").close();
  const std::vector<uint8_t> ok = good.bytes();  // 2 records, then 3 text bytes
  const size_t rec0 = 24, rec1 = 40, rec3 = 72;
  auto with = [](std::function<void(InputBuffer&)> f) {
    InputBuffer b;
    f(b);
    return b.bytes();
  };
  auto byte = [](std::vector<uint8_t> b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"header cut short", std::vector<uint8_t>(ok.begin(), ok.begin() + 19)},
      {"bad magic", patched(ok, 0, 0x42544d57)},
      {"bad version", patched(ok, 4, 2)},
      {"no stream", patched(patched(ok, 8, 0), 12, 0)},
      {"stream count beyond the buffer", patched(ok, 8, 0xFFFFFFFF)},
      {"record count beyond the buffer", patched(ok, 12, 0xFFFFFFFF)},
      {"text length beyond the buffer", patched(ok, 16, 4)},
      {"trailing byte",
       [&] {
         auto b = ok;
         b.push_back(0);
         return b;
       }()},
      {"truncated text", std::vector<uint8_t>(ok.begin(), ok.end() - 1)},
      {"stream counts do not add up", patched(ok, 20, 3)},
      {"output-only input-tree kind", byte(ok, rec0, 5)},
      {"unknown kind", byte(ok, rec0, 9)},
      {"span resolution in input", byte(ok, rec0 + 3, 1)},
      {"span part in input", byte(ok, rec0 + 2, 1)},
      {"span tree in input", patched(ok, rec0 + 4, 1)},
      {"ident text offset past the arena", patched(ok, rec0 + 8, 4)},
      {"ident text runs past the arena", patched(ok, rec0 + 12, 4)},
      {"ident text offset wraps around", patched(patched(ok, rec0 + 8, 0xFFFFFFFF), rec0 + 12, 2)},
      {"empty ident", patched(ok, rec0 + 12, 0)},
      {"ident flag", byte(ok, rec0 + 1, 2)},
      {"delimiter out of range", byte(ok, rec1 + 1, 4)},
      {"group open with payload", patched(ok, rec1 + 8, 1)},
      {"group close with a flag", byte(ok, rec3 + 1, 1)},
      {"punct that is a letter", with([](auto& b) { b.punct('a'); })},
      {"punct that is not ASCII", with([](auto& b) { b.record({.kind = 1, .a = 0xC3}); })},
      {"punct spacing", with([](auto& b) { b.record({.kind = 1, .flag = 2, .a = '+'}); })},
      {"punct with a length", with([](auto& b) { b.record({.kind = 1, .a = '+', .b = 1}); })},
      {"literal flag", with([](auto& b) {
         b.literal("1");
         b.records[0].flag = 1;
       })},
      {"arena not UTF-8", with([](auto& b) { b.literal("\"\xC3\x28\""); })},
      {"arena holds a surrogate", with([](auto& b) { b.literal("\"\xED\xA0\x80\""); })},
      {"arena holds an overlong form", with([](auto& b) { b.literal("\"\xC0\xAF\""); })},
      {"unclosed group", with([](auto& b) { b.open(Delimiter::Parenthesis).ident("x"); })},
      {"close without open", with([](auto& b) { b.ident("x").close(); })},
      {"close before its open", with([](auto& b) { b.close().open(Delimiter::Brace); })},
      {"group spans two streams", with([](auto& b) {
         b.stream().open(Delimiter::Brace);
         b.stream().close();
       })},
  };
  for (const Case& c : cases) {
    const Decoded d = decode(c.bytes);
    EXPECT_TRUE(std::holds_alternative<CodecFault>(d)) << c.name;
    if (auto* f = std::get_if<CodecFault>(&d)) {
      EXPECT_FALSE(f->message.empty()) << c.name;
    }
  }
  EXPECT_NE(streams_of(decode(ok)), nullptr) << "the unmodified buffer is valid";
}

TEST(Decode, EveryProperPrefixOfAValidBufferIsRejected) {
  InputBuffer in;
  in.stream()
      .ident("x")
      .stream()
      .open(Delimiter::Parenthesis)
      .literal("'c'")
      .punct('-', true)
      .close();
  const std::vector<uint8_t> bytes = in.bytes();
  ASSERT_NE(streams_of(decode(bytes)), nullptr);
  for (size_t n = 0; n < bytes.size(); ++n) {
    const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + n);
    EXPECT_TRUE(std::holds_alternative<CodecFault>(decode(prefix)))
        << "prefix of " << n << " bytes";
  }
}

// `depth` nested parentheses around one identifier, after `lead` identifiers.
InputBuffer nested(size_t depth, size_t lead = 0) {
  InputBuffer in;
  for (size_t i = 0; i < lead; ++i) in.ident("x");
  for (size_t i = 0; i < depth; ++i) in.open(Delimiter::Parenthesis);
  in.ident("core");
  for (size_t i = 0; i < depth; ++i) in.close();
  return in;
}

TEST(Decode, AcceptsNestingUpToTheBound) {
  const Decoded d = decode(nested(kMaxGroupDepth).bytes());
  ASSERT_NE(streams_of(d), nullptr);
  const TokenStream* level = &streams_of(d)->front();
  size_t depth = 0;
  while (level->size() == 1 && (*level)[0].group()) {
    level = &(*level)[0].group()->tokens();
    ++depth;
  }
  EXPECT_EQ(depth, kMaxGroupDepth);
  ASSERT_EQ(level->size(), 1u);
  EXPECT_EQ((*level)[0].origin(), kMaxGroupDepth + 1);
}

TEST(Decode, NestingPastTheBoundIsASyntaxErrorAtTheOpeningDelimiterWhereItWasHit) {
  struct Case {
    size_t depth, lead;
  };
  for (Case c : {Case{kMaxGroupDepth + 1, 0}, Case{kMaxGroupDepth + 1, 3}, Case{100000, 1}}) {
    const Decoded d = decode(nested(c.depth, c.lead).bytes());
    const SyntaxError* e = std::get_if<SyntaxError>(&d);
    ASSERT_NE(e, nullptr) << c.depth;
    ASSERT_EQ(e->messages.size(), 1u);
    EXPECT_EQ(e->message(), "input is nested too deeply");
    // The group that would have been one too deep: tree lead + bound + 1.
    const Span at{static_cast<uint32_t>(c.lead + kMaxGroupDepth + 1), SpanPart::Open};
    EXPECT_EQ(e->messages[0].start, at) << c.depth;
    EXPECT_EQ(e->messages[0].end, at) << c.depth;
  }
  // The bound is per nesting, not per stream: the second stream starts over.
  InputBuffer two = nested(kMaxGroupDepth);
  two.stream();
  for (size_t i = 0; i < kMaxGroupDepth; ++i) two.open(Delimiter::Bracket);
  for (size_t i = 0; i < kMaxGroupDepth; ++i) two.close();
  EXPECT_NE(streams_of(decode(two.bytes())), nullptr);
}

TEST(Encode, WritesBuiltTokensWithTheirSpans) {
  TokenStream inner;
  inner.push_back(make_literal("\"é\""));
  inner.push_back(make_punct('\'', Spacing::Joint, Span{7}));
  inner.push_back(make_ident("_"));
  TokenStream s;
  s.push_back(make_ident("r#match", Span{2}));
  s.push_back(make_punct('=', Spacing::Joint));
  s.push_back(make_punct('>', Spacing::Alone, Span{3, SpanPart::Close}));
  s.push_back(Group(Delimiter::Brace, std::move(inner), Span{4, SpanPart::Open}));
  s.push_back(Group(Delimiter::None, {}, Span{}));
  s.push_back(make_literal("-1i32", Span{9}));
  EXPECT_EQ(describe_output(encode(s)), "r#match@2 =j >@3> {@4< \"é\" 'j@7 _ } < > -1i32@9");
}

// A token placed at an input tree carries the tree and the resolution byte
// 1 (call site), its part included; any other span carries 0.
TEST(Encode, PlacedTokensCarryTheCallSiteResolution) {
  TokenStream inner;
  inner.push_back(make_ident("x", Span::located_at(Span{3, SpanPart::Close})));
  TokenStream s;
  s.push_back(make_punct(':', Spacing::Joint, Span::located_at(Span{2})));
  s.push_back(make_ident("core", Span{2}));
  s.push_back(make_ident("y", Span::located_at(Span::call_site())));
  s.push_back(Group(Delimiter::Brace, std::move(inner), Span::located_at(Span{4, SpanPart::Open})));
  const std::vector<uint8_t> bytes = encode(s);
  EXPECT_EQ(describe_output(bytes), ":j@@2 core@2 y {@@4< x@@3> }");
  const uint8_t resolutions[] = {1, 0, 0, 1, 1, 0};
  for (size_t r = 0; r < 6; ++r) EXPECT_EQ(bytes[24 + 16 * r + 3], resolutions[r]) << r;
}

TEST(Encode, InputTreesBecomeReferencesWithoutTheirContents) {
  InputBuffer in;
  in.ident("a").open(Delimiter::Parenthesis).ident("b").punct(',').ident("c").close();
  const Decoded d = decode(in.bytes());
  ASSERT_NE(streams_of(d), nullptr);
  const TokenStream& input = streams_of(d)->front();

  TokenStream wrapper;
  wrapper.push_back(input[0]);
  TokenTree moved = input[1];
  // A respanned group is built; its contents are still input trees.
  moved.set_span(Span{2, SpanPart::Open});
  TokenStream out;
  out.push_back(Group(Delimiter::Bracket, std::move(wrapper)));
  out.push_back(input[1]);
  out.push_back(moved);
  out.push_back(input[1].group()->tokens()[2]);
  EXPECT_EQ(describe_output(encode(out)), "[ tree#1 ] tree#2 (@2< tree#3 tree#4 tree#5 ) tree#5");
}

TEST(Encode, EmptyStreamIsAHeaderOnly) {
  const std::vector<uint8_t> bytes = encode({});
  EXPECT_EQ(bytes.size(), 24u);
  EXPECT_EQ(describe_output(bytes), "");
}

TEST(Encode, RejectsTokensTheFormatCannotCarry) {
  EXPECT_THROW(encode({make_punct('a')}), std::logic_error);
  EXPECT_THROW(encode({make_ident("")}), std::logic_error);
  EXPECT_THROW(encode({make_literal("")}), std::logic_error);
}

TEST(Codec, BuiltStreamsSurviveEncodeThenDecode) {
  // Built tokens carry no spans or origins, so their encoding is also a valid
  // input buffer; decoding it must give the same trees back.
  TokenStream args;
  args.push_back(make_ident("r#async"));
  args.push_back(make_literal("b\"\\x00\""));
  TokenStream s;
  s.push_back(make_punct('&', Spacing::Joint));
  s.push_back(make_punct('='));
  s.push_back(Group(Delimiter::Parenthesis, std::move(args)));
  s.push_back(Group(Delimiter::None, {Group(Delimiter::Bracket, {make_ident("ü")})}));
  s.push_back(make_literal("'\\u{1F600}'"));
  const Decoded d = decode(encode(s));
  ASSERT_NE(streams_of(d), nullptr);
  EXPECT_EQ(describe(streams_of(d)->front()),
            "&j@1#1 =@2#2 (@3#3 r#async@4#4 b\"\\x00\"@5#5 ) <@6#6 [@7#7 ü@8#8 ] > "
            "'\\u{1F600}'@9#9");
}

// The C entry point. Each call's output is read, then freed.
struct Expansion {
  int32_t status;
  std::vector<uint8_t> bytes;
  std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

Expansion expand(uint32_t macro, const std::vector<uint8_t>& input) {
  VelmoraBuffer out{reinterpret_cast<uint8_t*>(1), 12345};  // must be overwritten
  const int32_t status = velmora_expand(macro, input.data(), input.size(), &out);
  Expansion e{status, {}};
  if (out.data) e.bytes.assign(out.data, out.data + out.len);
  velmora_buffer_free(out);
  return e;
}

TEST(CApi, FaultsCarryAMessage) {
  const std::vector<uint8_t> one = nested(1).bytes();
  InputBuffer two_streams;
  two_streams.stream().ident("x").stream().ident("y");
  struct Case {
    const char* name;
    uint32_t macro;
    std::vector<uint8_t> input;
    std::string message_start;
  };
  const std::vector<Case> cases = {
      {"unknown macro", 6, one, "unknown macro id 6"},
      {"huge macro id", 0xFFFFFFFF, one, "unknown macro id 4294967295"},
      {"malformed buffer", VELMORA_JOIN, patched(one, 0, 0), "malformed input buffer: "},
      {"empty buffer", VELMORA_SELECT, {}, "malformed input buffer: "},
      {"two streams for a function-like macro", VELMORA_JOIN, two_streams.bytes(),
       "input buffer holds 2 stream(s) where the macro takes 1"},
      {"one stream for the attribute", VELMORA_TEST, one,
       "input buffer holds 1 stream(s) where the macro takes 2"},
  };
  for (const Case& c : cases) {
    const Expansion e = expand(c.macro, c.input);
    EXPECT_EQ(e.status, VELMORA_FAULT) << c.name;
    EXPECT_EQ(e.text().substr(0, c.message_start.size()), c.message_start) << c.name;
  }
}

TEST(CApi, NullPointersAreFaultsNotCrashes) {
  const std::vector<uint8_t> one = nested(1).bytes();
  EXPECT_EQ(velmora_expand(VELMORA_JOIN, one.data(), one.size(), nullptr), VELMORA_FAULT);
  VelmoraBuffer out{};
  EXPECT_EQ(velmora_expand(VELMORA_JOIN, nullptr, 16, &out), VELMORA_FAULT);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), out.len), "input buffer is null");
  velmora_buffer_free(out);
  EXPECT_EQ(velmora_expand(VELMORA_JOIN, nullptr, 0, &out), VELMORA_FAULT);  // no header
  velmora_buffer_free(out);
  velmora_buffer_free(VelmoraBuffer{nullptr, 0});
}

TEST(CApi, TooDeepInputExpandsToACompileErrorAtTheOffendingGroup) {
  // Placed at the group, resolved at the call site.
  const std::string at = "@@" + std::to_string(kMaxGroupDepth + 2) + "<";
  const std::string want = ":j" + at + " :" + at + " core" + at + " :j" + at + " :" + at +
                           " compile_error" + at + " !" + at + " {" + at +
                           " \"input is nested too deeply\"" + at + " }";
  InputBuffer attribute;
  attribute.stream().stream();  // no arguments, then the item
  const InputBuffer item = nested(kMaxGroupDepth + 1, 1);
  for (const auto& r : item.records) attribute.record(r);
  attribute.text = item.text;
  for (uint32_t macro : {uint32_t{VELMORA_JOIN}, uint32_t{VELMORA_STREAM_SELECT}}) {
    const Expansion e = expand(macro, nested(kMaxGroupDepth + 1, 1).bytes());
    ASSERT_EQ(e.status, VELMORA_OK) << e.text();
    EXPECT_EQ(describe_output(e.bytes), want) << macro;
  }
  const Expansion e = expand(VELMORA_TEST, attribute.bytes());
  ASSERT_EQ(e.status, VELMORA_OK) << e.text();
  EXPECT_EQ(describe_output(e.bytes), want);
}

TEST(CApi, StreamSelectParseErrorIsRenderedAsTheWholeOutput) {
  // `stream_select` returns its error instead of rendering it; the entry
  // point renders it, and nothing of an expansion comes with it.
  InputBuffer in;
  in.ident("a").ident("b");
  const Expansion e = expand(VELMORA_STREAM_SELECT, in.bytes());
  ASSERT_EQ(e.status, VELMORA_OK) << e.text();
  EXPECT_EQ(describe_output(e.bytes),
            ":j@@2 :@@2 core@@2 :j@@2 :@@2 compile_error@@2 !@@2 {@@2 \"expected `,`\"@@2 }");
}

}  // namespace
}  // namespace velmora
