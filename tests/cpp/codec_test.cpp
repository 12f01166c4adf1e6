// The buffer format across the C ABI: decoding what the Rust side writes,
// encoding what it reads back, and the C entry point around both.
#include "abi/codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "abi/velmora_core.h"
#include "support/flat_input.h"
#include "token/arena.h"
#include "token/limits.h"

namespace velmora {
namespace {

constexpr uint32_t kMagic = VELMORA_BUFFER_MAGIC;

// Writes the low byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Each byte is widened to `uint32_t` before its shift. A plain `uint8_t` would be promoted to
// `int`, and a top byte of 0x80 or more shifted by 24 would reach the sign bit.
uint32_t get_u32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// An input buffer written record by record, as the Rust side writes one.
struct InputBuffer {
  // The fields of one 16-byte record, in the order `bytes` writes them: four single bytes, then
  // three u32. They are open to the tests, so a test can also form records that `decode` must
  // refuse.
  struct Raw {
    uint8_t kind = 0, flag = 0, span_part = 0, resolution = 0;
    uint32_t span_tree = 0, a = 0, b = 0;
  };
  // Record counts, one per stream. The records themselves lie in one flat list, and the counts
  // alone tell where a stream ends.
  std::vector<uint32_t> stream_records;
  std::vector<Raw> records;
  std::string text;

  // Opens a new, empty stream; records added from here on count towards it.
  InputBuffer& stream() {
    stream_records.push_back(0);
    return *this;
  }
  InputBuffer& record(Raw r) {
    // The first record opens a stream if there is none, so tests with a single stream need not
    // call `stream()`. A builder on which nothing was called has no stream at all.
    if (stream_records.empty()) stream_records.push_back(0);
    ++stream_records.back();
    records.push_back(r);
    return *this;
  }
  uint32_t add_text(std::string_view t) {
    // The offset is taken before the append, so it is where the new text begins: `ab` and then `1`
    // get offsets 0 and 2. Equal texts are stored again, not shared.
    const auto offset = static_cast<uint32_t>(text.size());
    text.append(t);
    return offset;
  }
  // For texts, `a` is the offset into the text area and `b` the length in bytes. Rawness goes into
  // the flag, so `t` is given without its `r#`.
  InputBuffer& ident(std::string_view t, bool raw = false) {
    const uint32_t at = add_text(t);
    return record({.kind = 0, .flag = uint8_t(raw), .a = at, .b = uint32_t(t.size())});
  }
  InputBuffer& punct(char c, bool joint = false) {
    // The cast to `uint8_t` keeps a negative `char` from being sign-extended into the upper bytes
    // of `a`.
    return record({.kind = 1, .flag = uint8_t(joint), .a = uint8_t(c)});
  }
  InputBuffer& literal(std::string_view t) {
    const uint32_t at = add_text(t);
    return record({.kind = 2, .a = at, .b = uint32_t(t.size())});
  }
  // The delimiter travels in the opening record's flag; the closing record leaves every other
  // field zero, and a flag there is a fault.
  InputBuffer& open(Delimiter d) { return record({.kind = 3, .flag = uint8_t(d)}); }
  InputBuffer& close() { return record({.kind = 4}); }

  // Lays out five u32 of header (magic, version, stream count, record count, text length), then
  // one u32 per stream, 16 bytes per record, and the text. With one stream the records therefore
  // start at byte 20 + 4 = 24, the offset the tests below patch against.
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out;
    put_u32(out, kMagic);
    put_u32(out, 1);
    put_u32(out, static_cast<uint32_t>(stream_records.size()));
    put_u32(out, static_cast<uint32_t>(records.size()));
    put_u32(out, static_cast<uint32_t>(text.size()));
    for (uint32_t n : stream_records) put_u32(out, n);
    for (const Raw& r : records) {
      out.insert(out.end(), {r.kind, r.flag, r.span_part, r.resolution});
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
  // Works on a by-value copy, so the caller's buffer stays as it was. `offset + 3` must lie inside
  // the buffer, since nothing checks it here.
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
  return bytes;
}

// Both tables are indexed by the delimiter's number as stored in a record's flag, so their order
// must follow the values of `Delimiter`.
const char kOpen[] = {'(', '{', '[', '<'};
const char kClose[] = {')', '}', ']', '>'};

// A call-site span gives no text, so tokens without a place of their own print bare. `Span{4,
// SpanPart::Open}` prints as `@4<`, and the same span passed through `Span::located_at` as `@@4<`.
std::string span_text(Span s) {
  if (s.is_call_site()) return "";
  const char* part = s.part == SpanPart::Open ? "<" : s.part == SpanPart::Close ? ">" : "";
  return (s.is_located() ? "@@" : "@") + std::to_string(s.tree) + part;
}

// A decoded stream as text, tokens separated by spaces: each token with its
// input tree (`@k`); joint punctuation is followed by `j`; a group's tree
// follows its opening delimiter; a none-delimited group is `< … >`. A
// group's close record must carry the group's tree and delimiter.
void describe_into(TokenStream stream, std::string& out) {
  // Trees lie flat in memory, and `next()` on an opening record steps past the whole group. The
  // contents are reached by the recursion through `inside`, so a closing record met by this loop
  // itself is out of place.
  for (const TokenTree* t = stream.begin; t != stream.end; t = t->next()) {
    if (!out.empty()) out += ' ';
    const std::string tail = "@" + std::to_string(t->tree);
    switch (t->kind) {
      case TokenKind::Ident: out += (t->is_raw() ? "r#" : "") + str(t->text) + tail; break;
      case TokenKind::Punct:
        out += std::string(1, t->ch) + (t->is_joint() ? "j" : "") + tail;
        break;
      case TokenKind::Literal: out += str(t->text) + tail; break;
      case TokenKind::Open: {
        // The mask keeps the index within the four-entry tables even if the flag holds a wrong
        // value.
        out += kOpen[t->flag & 3] + tail;
        describe_into(inside(*t), out);
        out += ' ';
        out += kClose[t->flag & 3];
        // `next()` points just behind the group, so the element before it is the group's closing
        // record.
        const TokenTree& close = t->next()[-1];
        if (close.kind != TokenKind::Close || close.tree != t->tree || close.flag != t->flag) {
          out += "<bad close>";
        }
        break;
      }
      case TokenKind::Close: out += "<stray close>"; break;
    }
  }
}

std::string describe(TokenStream stream) {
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
      case 6: out += "text<" + text_at(a, b) + ">"; break;
      default: out += "<kind " + std::to_string(p[0]) + ">";
    }
    out += span_text(span);
  }
  return open.empty() ? out : out + " <unclosed>";
}

// A buffer and what `decode` made of it: the trees live in `arena` and their
// texts in `bytes`.
struct DecodedBuffer {
  // The order of these members matters: they are initialised in this order, and `decode` needs
  // both `bytes` and `arena` ready when it fills `d`.
  std::vector<uint8_t> bytes;
  Arena arena;
  Decoded d;

  explicit DecodedBuffer(std::vector<uint8_t> b)
      : bytes(std::move(b)), d(decode(bytes.data(), bytes.size(), arena)) {}
  // Decoding can fail in two separate ways: `fault` describes a malformed buffer, while
  // `nested_too_deeply` marks a well-formed one whose groups go too deep and comes with a syntax
  // error.
  bool ok() const { return d.fault == nullptr && !d.nested_too_deeply; }
  // Not range-checked; `i` must be below `stream_count`.
  TokenStream stream(uint32_t i) const { return d.input.streams[i]; }
};

// A group takes its number at its opening record, before its contents, and the closing record
// takes none. So the parenthesis is 6, `b` 7, the bracket 8, and the brace after both closes is 9.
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
  const DecodedBuffer d(in.bytes());
  ASSERT_TRUE(d.ok()) << d.d.fault;
  ASSERT_EQ(d.d.input.stream_count, 1u);
  EXPECT_EQ(describe(d.stream(0)),
            "a@1 r#fn@2 :j@3 :@4 \"x\\n\"@5 (@6 b@7 [@8 ] ) {@9 1u8@10 } "
            "<@11 'j@12 _@13 >");
  // The texts are the buffer's own bytes, not copies.
  const TokenTree& a = *d.stream(0).begin;
  EXPECT_GE(reinterpret_cast<const uint8_t*>(a.text.data), d.bytes.data());
  EXPECT_LT(reinterpret_cast<const uint8_t*>(a.text.data), d.bytes.data() + d.bytes.size());
  // A decoded group's delimiters are the parts of its own tree.
  const TokenTree& g = d.stream(0).begin[5];
  ASSERT_TRUE(g.is_group(Delimiter::Parenthesis));
  EXPECT_EQ(g.span_open(), (Span{6, SpanPart::Open}));
  EXPECT_EQ(g.span_close(), (Span{6, SpanPart::Close}));
}

// Numbering does not restart at a stream's start: the first stream uses 1 to 3, so `fn` in the
// second is tree 4.
TEST(Decode, AttributeStreamsAreNumberedAsOneSequence) {
  InputBuffer in;
  in.stream().ident("x").punct('=').literal("1");
  in.stream().ident("fn").ident("f").open(Delimiter::Parenthesis).close();
  in.stream();  // a third, empty stream is still a stream (the entry point rejects it)
  const DecodedBuffer d(in.bytes());
  ASSERT_TRUE(d.ok()) << d.d.fault;
  ASSERT_EQ(d.d.input.stream_count, 3u);
  EXPECT_EQ(describe(d.stream(0)), "x@1 =@2 1@3");
  EXPECT_EQ(describe(d.stream(1)), "fn@4 f@5 (@6 )");
}

TEST(Decode, RejectsMalformedBuffers) {
  InputBuffer good;
  good.ident("ab").open(Delimiter::Brace).literal("1").close();
  const std::vector<uint8_t> ok = good.bytes();  // 4 records, then 3 text bytes
  // Byte offsets of records 0, 1 and 3: 24 plus 16 per record. Within a record the kind is at +0,
  // flag +1, span part +2, resolution +3, span tree +4, `a` +8 and `b` +12.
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
  constexpr uint32_t kWhole = UINT32_MAX;  // a fault of the whole buffer, at no record
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t record;  // the record at fault
  };
  // Each row breaks one rule and names the record where `decode` must notice it. In the row that
  // wraps around, offset 0xFFFFFFFF plus length 2 is 1 in 32-bit arithmetic, which would look like
  // a valid end within the 3 text bytes, so the check has to hold without that sum wrapping.
  const std::vector<Case> cases = {
      {"empty", {}, kWhole},
      {"header cut short", std::vector<uint8_t>(ok.begin(), ok.begin() + 19), kWhole},
      {"bad magic", patched(ok, 0, 0x42544d57), kWhole},
      {"bad version", patched(ok, 4, 2), kWhole},
      {"no stream", patched(patched(ok, 8, 0), 12, 0), kWhole},
      {"stream count beyond the buffer", patched(ok, 8, 0xFFFFFFFF), kWhole},
      {"record count beyond the buffer", patched(ok, 12, 0xFFFFFFFF), kWhole},
      {"text length beyond the buffer", patched(ok, 16, 4), kWhole},
      {"trailing byte",
       [&] {
         auto b = ok;
         b.push_back(0);
         return b;
       }(),
       kWhole},
      {"truncated text", std::vector<uint8_t>(ok.begin(), ok.end() - 1), kWhole},
      {"stream counts do not add up", patched(ok, 20, 3), kWhole},
      {"output-only input-tree kind", byte(ok, rec0, 5), 0},
      {"unknown kind", byte(ok, rec0, 9), 0},
      {"span resolution in input", byte(ok, rec0 + 3, 1), 0},
      {"span part in input", byte(ok, rec0 + 2, 1), 0},
      {"span tree in input", patched(ok, rec0 + 4, 1), 0},
      {"ident text offset past the arena", patched(ok, rec0 + 8, 4), 0},
      {"ident text runs past the arena", patched(ok, rec0 + 12, 4), 0},
      {"ident text offset wraps around", patched(patched(ok, rec0 + 8, 0xFFFFFFFF), rec0 + 12, 2),
       0},
      {"empty ident", patched(ok, rec0 + 12, 0), 0},
      {"ident flag", byte(ok, rec0 + 1, 2), 0},
      {"delimiter out of range", byte(ok, rec1 + 1, 4), 1},
      {"group open with a length", patched(ok, rec1 + 12, 1), 1},
      {"group close with a flag", byte(ok, rec3 + 1, 1), 3},
      {"punct that is a letter", with([](auto& b) { b.punct('a'); }), 0},
      {"punct that is not ASCII", with([](auto& b) { b.record({.kind = 1, .a = 0xC3}); }), 0},
      {"punct spacing", with([](auto& b) { b.record({.kind = 1, .flag = 2, .a = '+'}); }), 0},
      {"punct with a length", with([](auto& b) { b.record({.kind = 1, .a = '+', .b = 1}); }), 0},
      {"literal flag", with([](auto& b) {
         b.literal("1");
         // `literal` has no flag parameter, so the record is altered after it was added.
         b.records[0].flag = 1;
       }),
       0},
      {"arena not UTF-8", with([](auto& b) { b.literal("\"\xC3\x28\""); }), kWhole},
      {"arena holds a surrogate", with([](auto& b) { b.literal("\"\xED\xA0\x80\""); }), kWhole},
      {"arena holds an overlong form", with([](auto& b) { b.literal("\"\xC0\xAF\""); }), kWhole},
      {"unclosed group", with([](auto& b) { b.open(Delimiter::Parenthesis).ident("x"); }), kWhole},
      {"close without open", with([](auto& b) { b.ident("x").close(); }), 1},
      {"close before its open", with([](auto& b) { b.close().open(Delimiter::Brace); }), 0},
      {"group spans two streams", with([](auto& b) {
         // Opens and closes balance over the whole buffer but not within either stream, so a
         // single depth count running across streams would miss this.
         b.stream().open(Delimiter::Brace);
         b.stream().close();
       }),
       kWhole},
  };
  for (const Case& c : cases) {
    const DecodedBuffer d(c.bytes);
    EXPECT_FALSE(d.d.nested_too_deeply) << c.name;
    // A missing fault is handled before `strlen`, which must not get a null pointer; `continue`
    // lets the remaining rows still run.
    if (d.d.fault == nullptr) {
      ADD_FAILURE() << c.name << ": decoded without a fault";
      continue;
    }
    EXPECT_NE(std::strlen(d.d.fault), 0u) << c.name;
    EXPECT_EQ(d.d.fault_record, c.record) << c.name << ": " << d.d.fault;
  }
  // The patched rows prove something only if their base decodes cleanly; otherwise they could be
  // refused for a reason other than the patch.
  EXPECT_TRUE(DecodedBuffer(ok).ok()) << "the unmodified buffer is valid";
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
  ASSERT_TRUE(DecodedBuffer(bytes).ok());
  // Covers each cut from no bytes at all up to one byte short of the whole. Each prefix gets a
  // vector of its own, so the bytes that were cut off do not lie behind it.
  for (size_t n = 0; n < bytes.size(); ++n) {
    const DecodedBuffer prefix(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
    EXPECT_NE(prefix.d.fault, nullptr) << "prefix of " << n << " bytes";
  }
}

// `depth` nested parentheses around one identifier, after `lead` identifiers.
InputBuffer nested(size_t depth, size_t lead = 0) {
  // The leading identifiers are trees 1 to `lead`, the parenthesis at nesting level k is tree
  // `lead + k`, and `core` comes last with `lead + depth + 1`.
  InputBuffer in;
  for (size_t i = 0; i < lead; ++i) in.ident("x");
  for (size_t i = 0; i < depth; ++i) in.open(Delimiter::Parenthesis);
  in.ident("core");
  for (size_t i = 0; i < depth; ++i) in.close();
  return in;
}

TEST(Decode, AcceptsNestingUpToTheBound) {
  const DecodedBuffer d(nested(kMaxGroupDepth).bytes());
  ASSERT_TRUE(d.ok()) << d.d.fault;
  TokenStream level = d.stream(0);
  size_t depth = 0;
  // Walks inwards one group at a time and stops at `core`, which is a lone token but no group. The
  // steps taken are the depth that survived decoding.
  while (level.count() == 1 && level.begin->is_group()) {
    level = inside(*level.begin);
    ++depth;
  }
  EXPECT_EQ(depth, kMaxGroupDepth);
  ASSERT_EQ(level.count(), 1u);
  EXPECT_EQ(level.begin->tree, kMaxGroupDepth + 1);
}

TEST(Decode, NestingPastTheBoundIsASyntaxErrorAtTheOpeningDelimiterWhereItWasHit) {
  struct Case {
    size_t depth, lead;
  };
  // One level past the bound, the same behind three identifiers, and far past it. The reported
  // place depends on `lead` and the bound but not on `depth`, so decoding must stop at the first
  // group that is too deep.
  for (Case c : {Case{kMaxGroupDepth + 1, 0}, Case{kMaxGroupDepth + 1, 3}, Case{100000, 1}}) {
    const DecodedBuffer d(nested(c.depth, c.lead).bytes());
    ASSERT_TRUE(d.d.nested_too_deeply) << c.depth;
    EXPECT_EQ(d.d.fault, nullptr) << c.depth;
    EXPECT_EQ(str(d.d.error.message()), "input is nested too deeply");
    // The group that would have been one too deep: tree lead + bound + 1.
    const Span at{static_cast<uint32_t>(c.lead + kMaxGroupDepth + 1), SpanPart::Open};
    EXPECT_EQ(d.d.error.start, at) << c.depth;
    EXPECT_EQ(d.d.error.end, at) << c.depth;
  }
  // The bound is per nesting, not per stream: the second stream starts over.
  InputBuffer two = nested(kMaxGroupDepth);
  // Later records go into a second stream, which is again nested exactly to the bound. A depth
  // carried over from the first stream would make it fail.
  two.stream();
  for (size_t i = 0; i < kMaxGroupDepth; ++i) two.open(Delimiter::Bracket);
  for (size_t i = 0; i < kMaxGroupDepth; ++i) two.close();
  EXPECT_TRUE(DecodedBuffer(two.bytes()).ok());
}

// The output buffer of `out`, copied and freed.
std::vector<uint8_t> encoded(const StreamBuilder& out) {
  // `encode` returns memory that the caller must release with `std::free`, and null when it could
  // not allocate. The copy into a vector lets the tests use the bytes without minding ownership.
  size_t size = 0;
  uint8_t* data = encode(out, &size);
  if (data == nullptr) {
    ADD_FAILURE() << "encode ran out of memory";
    return {};
  }
  std::vector<uint8_t> bytes(data, data + size);
  std::free(data);
  return bytes;
}

// The builder takes a raw identifier with its `r#`, which the record then carries as a flag.
// Tokens given no span print without a suffix, and so does a close, even when its group's opening
// delimiter has a span.
TEST(Encode, WritesBuiltTokensWithTheirSpans) {
  Arena arena;
  StreamBuilder s(arena);
  s.ident("r#match", Span{2});
  s.punct('=', Spacing::Joint);
  s.punct('>', Spacing::Alone, Span{3, SpanPart::Close});
  s.open(Delimiter::Brace, Span{4, SpanPart::Open});
  s.literal("\"é\"");
  s.punct('\'', Spacing::Joint, Span{7});
  s.ident("_");
  s.close();
  s.open(Delimiter::None);
  s.close();
  s.literal("-1i32", Span{9});
  EXPECT_EQ(describe_output(encoded(s)), "r#match@2 =j >@3> {@4< \"é\" 'j@7 _ } < > -1i32@9");
}

// A token placed at an input tree carries the tree and the resolution byte
// 1 (call site), its part included; any other span carries 0.
TEST(Encode, PlacedTokensCarryTheCallSiteResolution) {
  Arena arena;
  StreamBuilder s(arena);
  s.punct(':', Spacing::Joint, Span::located_at(Span{2}));
  s.ident("core", Span{2});
  // Locating something at the call site leaves a plain call-site span, so `y` prints bare and its
  // resolution byte is 0.
  s.ident("y", Span::located_at(Span::call_site()));
  s.open(Delimiter::Brace, Span::located_at(Span{4, SpanPart::Open}));
  s.ident("x", Span::located_at(Span{3, SpanPart::Close}));
  s.close();
  const std::vector<uint8_t> bytes = encoded(s);
  EXPECT_EQ(describe_output(bytes), ":j@@2 core@2 y {@@4< x@@3> }");
  const uint8_t resolutions[] = {1, 0, 0, 1, 1, 0};
  // Six records and six text bytes: `core` takes four, `y` and `x` one each.
  ASSERT_EQ(bytes.size(), 24u + 16u * 6u + 6u);
  for (size_t r = 0; r < 6; ++r) EXPECT_EQ(bytes[24 + 16 * r + 3], resolutions[r]) << r;
}

TEST(Encode, InputTreesBecomeReferencesWithoutTheirContents) {
  InputBuffer in;
  in.ident("a").open(Delimiter::Parenthesis).ident("b").punct(',').ident("c").close();
  const DecodedBuffer d(in.bytes());
  ASSERT_TRUE(d.ok()) << d.d.fault;
  const TokenTree& a = *d.stream(0).begin;
  // `a` is not a group, so `next()` is simply the following record, here the opening parenthesis.
  const TokenTree& group = *a.next();

  Arena arena;
  StreamBuilder out(arena);
  out.open(Delimiter::Bracket);
  out.tree(a);
  out.close();
  out.tree(group);
  // A group rebuilt at the input group's span is built; its contents are
  // still input trees.
  out.open(Delimiter::Parenthesis, group.span_open());
  // Writes references to `b`, the comma and `c`, trees 3 to 5, inside a group that is itself newly
  // built.
  out.stream(inside(group));
  out.close();
  // Elements 0 to 2 of the contents are `b`, the comma and `c`, so this is tree 5 again: an input
  // tree may be referenced more than once, and also apart from its group.
  out.tree(inside(group).begin[2]);
  EXPECT_EQ(describe_output(encoded(out)), "[ tree#1 ] tree#2 (@2< tree#3 tree#4 tree#5 ) tree#5");
}

// A group's record counts the trees directly inside it, and an identifier
// that several records share is written once, so that the Rust side can
// make it once; literals are written as they come.
TEST(Encode, GroupsCountTheirTreesAndEachTextIsWrittenOnce) {
  Arena arena;
  StreamBuilder s(arena);
  s.ident("x");
  s.open(Delimiter::Brace);  // record 1: x, (…), 1, x
  s.ident("x");
  s.open(Delimiter::Parenthesis);  // record 3: empty
  s.close();
  s.literal("1");
  s.ident("x", Span{2});
  s.close();
  s.ident("r#x");
  s.literal("1");
  const std::vector<uint8_t> bytes = encoded(s);
  EXPECT_EQ(describe_output(bytes), "x { x ( ) 1 x@2 } r#x 1");
  // Reads the u32 at byte `at` of a record. At 8 lies `a`: the number of direct trees for an
  // opening record, the text offset for an identifier or literal.
  const auto word = [&](size_t record, size_t at) {
    return get_u32(bytes.data() + 24 + 16 * record + at);
  };
  // The nested parentheses count as one tree however much they hold, and closing records are not
  // counted.
  EXPECT_EQ(word(1, 8), 4u);
  EXPECT_EQ(word(3, 8), 0u);
  // Every `x`, raw or not, points at offset 0; the two `1` at 1 and 2.
  for (size_t r : {0, 2, 6, 8}) EXPECT_EQ(word(r, 8), 0u) << r;
  EXPECT_EQ(word(5, 8), 1u);
  EXPECT_EQ(word(9, 8), 2u);
  // The text is `x`, `1`, `1`. The raw `x` can share the first one because its `r#` is in the flag
  // and not in the text.
  EXPECT_EQ(get_u32(bytes.data() + 16), 3u);
  EXPECT_EQ(bytes.size(), 24u + 16u * 10u + 3u);
}

// A group of the core's own tokens, of 96 tokens or more, goes out as one
// text group that spells it, each token followed by a space but a joint
// punctuation character, its inner groups included. A group stays records
// when it is smaller, has no delimiters, holds a token at a user's span, or
// holds a joint character before a word (lexed, that character would be
// alone): only a lifetime's `'` may be.
TEST(Encode, ALargeGroupOfTheCoresOwnTokensGoesOutAsText) {
  struct Case {
    const char* name;
    uint32_t words;  // after the ten rounds
    Delimiter delimiter;
    bool placed, joint_before_word;
    bool text;
  };
  for (const Case& c : {
           Case{"96 tokens", 4, Delimiter::Brace, false, false, true},
           Case{"95 tokens", 3, Delimiter::Brace, false, false, false},
           Case{"no delimiters", 4, Delimiter::None, false, false, false},
           Case{"a placed token", 4, Delimiter::Brace, true, false, false},
           Case{"joint before a word", 3, Delimiter::Brace, false, true, false},
       }) {
    Arena arena;
    StreamBuilder s(arena);
    s.ident("f");
    s.open(c.delimiter);
    // Nine tokens a round: with the delimiters, 92 tokens in ten rounds.
    for (uint32_t k = 0; k < 10; ++k) {
      s.ident("a", c.placed && k == 3 ? Span{2} : Span::call_site());
      s.op("::");
      s.ident("r#b");
      s.literal("1");
      s.punct('\'', Spacing::Joint);
      s.ident("c");
      s.open(Delimiter::Parenthesis);
      s.close();
    }
    if (c.joint_before_word) s.punct('#', Spacing::Joint);
    for (uint32_t k = 0; k < c.words; ++k) s.ident("d");
    s.close();
    const std::string out = describe_output(encoded(s));
    if (!c.text) {
      EXPECT_EQ(out.find("text<"), std::string::npos) << c.name << ": " << out;
      continue;
    }
    std::string spelled = "{ ";
    for (uint32_t k = 0; k < 10; ++k) spelled += "a :: r#b 1 'c ( ) ";
    EXPECT_EQ(out, "f text<" + spelled + "d d d d } >") << c.name;
  }
}

// A group that a placed token keeps in records may hold large groups that
// still go out as text: before that token, after it, and one level deeper
// inside a group that stops at a later one.
TEST(Encode, LargeGroupsInsideOneThatStaysRecordsStillGoOutAsText) {
  Arena arena;
  StreamBuilder s(arena);
  const auto large = [&s] {
    s.open(Delimiter::Brace);
    for (int k = 0; k < 94; ++k) s.ident("x");
    s.close();
  };
  s.open(Delimiter::Bracket);
  large();
  s.ident("p", Span{2});
  large();
  s.open(Delimiter::Parenthesis);
  large();
  s.ident("q", Span{3});
  s.close();
  s.close();

  const auto described = [](Text name, Span span) {
    Arena a;
    StreamBuilder one(a);
    one.ident(name, span);
    return describe_output(encoded(one));
  };
  std::string text = "text<{ ";
  for (int k = 0; k < 94; ++k) text += "x ";
  text += "} >";
  EXPECT_EQ(describe_output(encoded(s)), "[ " + text + " " + described("p", Span{2}) + " " + text +
                                             " ( " + text + " " + described("q", Span{3}) + " ) ]");
}

TEST(Encode, EmptyStreamIsAHeaderOnly) {
  Arena arena;
  const StreamBuilder empty(arena);
  const std::vector<uint8_t> bytes = encoded(empty);
  // The 24 bytes are the five header words and the single stream's count, which is zero; even an
  // empty output has its one stream.
  EXPECT_EQ(bytes.size(), 24u);
  EXPECT_EQ(describe_output(bytes), "");
}

// Encoding checks every record before it writes any: a fault of the core
// never reaches the Rust side as a buffer.
TEST(Encode, RejectsTokensTheFormatCannotCarry) {
  // The lambdas capture nothing, so they convert to a plain function pointer. The builder calls
  // are inside the expression under test too, so a throw from either building or encoding
  // satisfies the checks.
  const auto encode_of = [](void (*write)(StreamBuilder&)) {
    Arena arena;
    StreamBuilder out(arena);
    write(out);
    encoded(out);
  };
  EXPECT_THROW(encode_of([](StreamBuilder& b) { b.punct('a'); }), InternalFault);
  EXPECT_THROW(encode_of([](StreamBuilder& b) { b.ident(""); }), InternalFault);
  EXPECT_THROW(encode_of([](StreamBuilder& b) { b.literal(""); }), InternalFault);
  // Groups must balance.
  EXPECT_THROW(encode_of([](StreamBuilder& b) { b.close(); }), InternalFault);
  EXPECT_THROW(encode_of([](StreamBuilder& b) { b.open(Delimiter::Brace); }), InternalFault);
  // Two opens and two closes, so their numbers agree, but the second close has no group to end.
  // Comparing totals would not be enough to find it.
  EXPECT_THROW(encode_of([](StreamBuilder& b) {
                 b.open(Delimiter::Brace);
                 b.close();
                 b.close();
                 b.open(Delimiter::Brace);
               }),
               InternalFault);
}

TEST(Codec, BuiltStreamsSurviveEncodeThenDecode) {
  // Built tokens carry no spans, so their encoding is also a valid input
  // buffer; decoding it must give the same trees back.
  Arena arena;
  StreamBuilder s(arena);
  s.punct('&', Spacing::Joint);
  s.punct('=');
  s.open(Delimiter::Parenthesis);
  s.ident("r#async");
  s.literal("b\"\\x00\"");
  s.close();
  s.open(Delimiter::None);
  s.open(Delimiter::Bracket);
  s.ident("ü");
  s.close();
  s.close();
  s.literal("'\\u{1F600}'");
  // The encoder puts a tree count in each opening record, whereas `InputBuffer` leaves that field
  // zero; `decode` must take both.
  const DecodedBuffer d(encoded(s));
  ASSERT_TRUE(d.ok()) << d.d.fault;
  EXPECT_EQ(describe(d.stream(0)),
            "&j@1 =@2 (@3 r#async@4 b\"\\x00\"@5 ) <@6 [@7 ü@8 ] > '\\u{1F600}'@9");
}

// The C entry point. Each call's output is read, then freed.
struct Expansion {
  // `bytes` is an output buffer after `VELMORA_OK` and the message text after `VELMORA_FAULT`, so
  // `status` has to be looked at before reading it.
  int32_t status;
  std::vector<uint8_t> bytes;
  std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

Expansion expand(uint32_t macro, const std::vector<uint8_t>& input) {
  VelmoraBuffer out{reinterpret_cast<uint8_t*>(1), 12345};  // must be overwritten
  const int32_t status = velmora_expand(macro, input.data(), input.size(), &out);
  Expansion e{status, {}};
  // The bytes are copied before the free below, which is needed after a fault as well, since the
  // message comes in the same kind of buffer.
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
    // Compared as a prefix: after `malformed input buffer: ` comes the particular reason, which
    // these rows leave open.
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
  // Without an output struct there is nowhere to put a message, so the status is all that can be
  // checked.
  EXPECT_EQ(velmora_expand(VELMORA_JOIN, one.data(), one.size(), nullptr), VELMORA_FAULT);
  VelmoraBuffer out{};
  EXPECT_EQ(velmora_expand(VELMORA_JOIN, nullptr, 16, &out), VELMORA_FAULT);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), out.len), "input buffer is null");
  velmora_buffer_free(out);
  // `out` was freed just above and can take the next result. A null pointer with length 0 is still
  // a fault.
  EXPECT_EQ(velmora_expand(VELMORA_JOIN, nullptr, 0, &out), VELMORA_FAULT);  // no header
  velmora_buffer_free(out);
  // Freeing a buffer without data must be harmless, so that callers can free unconditionally.
  velmora_buffer_free(VelmoraBuffer{nullptr, 0});
}

TEST(CApi, TooDeepInputExpandsToACompileErrorAtTheOffendingGroup) {
  // Placed at the group, resolved at the call site.
  const std::string at = "@@" + std::to_string(kMaxGroupDepth + 2) + "<";
  // The expected tokens spell `::core::compile_error!{"…"}`, each placed at that group except the
  // closing brace, which has no span.
  const std::string want = ":j" + at + " :" + at + " core" + at + " :j" + at + " :" + at +
                           " compile_error" + at + " !" + at + " {" + at +
                           " \"input is nested too deeply\"" + at + " }";
  InputBuffer attribute;
  attribute.stream().stream();  // no arguments, then the item
  const InputBuffer item = nested(kMaxGroupDepth + 1, 1);
  for (const auto& r : item.records) attribute.record(r);
  // The records' text offsets stay valid because the whole text is taken over and `attribute` had
  // none of its own.
  attribute.text = item.text;
  for (uint32_t macro : {uint32_t{VELMORA_JOIN}, uint32_t{VELMORA_STREAM_SELECT}}) {
    const Expansion e = expand(macro, nested(kMaxGroupDepth + 1, 1).bytes());
    ASSERT_EQ(e.status, VELMORA_OK) << e.text();
    EXPECT_EQ(describe_output(e.bytes), want) << macro;
  }
  // The empty argument stream uses up no tree numbers, so the item's trees are numbered as in the
  // one-stream calls and the same `want` holds.
  const Expansion e = expand(VELMORA_TEST, attribute.bytes());
  ASSERT_EQ(e.status, VELMORA_OK) << e.text();
  EXPECT_EQ(describe_output(e.bytes), want);
}

TEST(CApi, StreamSelectParseErrorIsRenderedAsTheWholeOutput) {
  // `stream_select` returns its error instead of rendering it; the entry
  // point renders it, and nothing of an expansion comes with it.
  InputBuffer in;
  // The comma is missing between the two identifiers, so the error sits at the token found in its
  // place, `b`, which is tree 2.
  in.ident("a").ident("b");
  const Expansion e = expand(VELMORA_STREAM_SELECT, in.bytes());
  ASSERT_EQ(e.status, VELMORA_OK) << e.text();
  EXPECT_EQ(describe_output(e.bytes),
            ":j@@2 :@@2 core@@2 :j@@2 :@@2 compile_error@@2 !@@2 {@@2 \"expected `,`\"@@2 }");
}

}  // namespace
}  // namespace velmora
