#include "abi/codec.h"

#include <cstring>
#include <string_view>

#include "abi/velmora_core.h"
#include "token/limits.h"

namespace velmora {

namespace {

constexpr uint32_t kMagic = 0x42544d56;  // "VMTB"
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 20;
constexpr size_t kRecordSize = 16;

enum RecordKind : uint8_t {
  kIdent = 0,
  kPunct = 1,
  kLiteral = 2,
  kGroupOpen = 3,
  kGroupClose = 4,
  kInputTree = 5,
};

uint32_t read_u32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void write_u32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

struct Record {
  uint8_t kind, flag, span_part, resolution;
  uint32_t span_tree, a, b;
};

Record read_record(const uint8_t* p) {
  return {p[0], p[1], p[2], p[3], read_u32(p + 4), read_u32(p + 8), read_u32(p + 12)};
}

// The characters the compiler accepts in a `Punct`.
bool is_punct_char(uint32_t c) {
  constexpr std::string_view kChars = "=<>!~+-*/%^&|@.,;:#$?'";
  return c < 128 && kChars.find(static_cast<char>(c)) != std::string_view::npos;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool is_utf8(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    uint8_t c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint8_t lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (n - i < len) return false;
    if (p[i + 1] < lo || p[i + 1] > hi) return false;
    for (size_t k = 2; k < len; ++k) {
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
    }
    i += len;
  }
  return true;
}

// One group being filled while decoding, or the top level of a stream.
struct OpenGroup {
  TokenStream tokens;
  Delimiter delimiter;
  uint32_t index;
};

class Decoder {
 public:
  explicit Decoder(std::span<const uint8_t> buffer) : buf_(buffer) {}

  Decoded run() {
    if (buf_.size() < kHeaderSize) return CodecFault{"buffer is shorter than its header"};
    const uint8_t* p = buf_.data();
    if (read_u32(p) != kMagic) return CodecFault{"buffer does not start with the magic number"};
    if (read_u32(p + 4) != kVersion) return CodecFault{"unsupported buffer version"};
    const uint64_t stream_count = read_u32(p + 8);
    const uint64_t record_count = read_u32(p + 12);
    const uint64_t text_len = read_u32(p + 16);
    if (stream_count == 0) return CodecFault{"buffer holds no stream"};
    // 64-bit arithmetic: none of these products can overflow.
    const uint64_t expected =
        kHeaderSize + 4 * stream_count + kRecordSize * record_count + text_len;
    if (expected != buf_.size()) return CodecFault{"buffer size does not match its header"};

    const uint8_t* counts = p + kHeaderSize;
    records_ = counts + 4 * stream_count;
    text_ = records_ + kRecordSize * record_count;
    text_len_ = static_cast<size_t>(text_len);
    if (!is_utf8(text_, text_len_)) return CodecFault{"text arena is not UTF-8"};

    uint64_t total = 0;
    for (uint64_t s = 0; s < stream_count; ++s) total += read_u32(counts + 4 * s);
    if (total != record_count) return CodecFault{"stream record counts do not add up"};

    std::vector<TokenStream> streams;
    streams.reserve(static_cast<size_t>(stream_count));
    size_t next = 0;
    for (uint64_t s = 0; s < stream_count; ++s) {
      const size_t n = read_u32(counts + 4 * s);
      StreamOrError one = decode_stream(next, next + n);
      if (auto* stream = std::get_if<TokenStream>(&one)) {
        streams.push_back(std::move(*stream));
      } else if (auto* error = std::get_if<SyntaxError>(&one)) {
        return std::move(*error);
      } else {
        return std::get<CodecFault>(std::move(one));
      }
      next += n;
    }
    return streams;
  }

 private:
  // Records [begin, end) as one stream, iteratively: `open` holds the top
  // level and every group not yet closed.
  using StreamOrError = std::variant<TokenStream, SyntaxError, CodecFault>;

  StreamOrError decode_stream(size_t begin, size_t end) {
    std::vector<OpenGroup> open;
    open.push_back({{}, Delimiter::None, 0});
    for (size_t r = begin; r < end; ++r) {
      const Record rec = read_record(records_ + kRecordSize * r);
      if (rec.resolution != 0 || rec.span_part != 0 || rec.span_tree != 0) {
        return fault("input record carries output-only fields", r);
      }
      TokenStream& into = open.back().tokens;
      switch (rec.kind) {
        case kIdent: {
          std::string_view text;
          if (rec.flag > 1 || !text_at(rec, text)) return fault("malformed identifier record", r);
          const uint32_t index = ++trees_;
          std::string owned = rec.flag == 1 ? "r#" : "";
          owned.append(text);
          into.push_back(Ident{std::move(owned), Span{index}, index});
          break;
        }
        case kPunct: {
          if (rec.flag > 1 || rec.b != 0 || !is_punct_char(rec.a)) {
            return fault("malformed punctuation record", r);
          }
          const uint32_t index = ++trees_;
          const Spacing spacing = rec.flag == 1 ? Spacing::Joint : Spacing::Alone;
          into.push_back(Punct{static_cast<char>(rec.a), spacing, Span{index}, index});
          break;
        }
        case kLiteral: {
          std::string_view text;
          if (rec.flag != 0 || !text_at(rec, text)) return fault("malformed literal record", r);
          const uint32_t index = ++trees_;
          into.push_back(Literal{std::string(text), Span{index}, index});
          break;
        }
        case kGroupOpen: {
          if (rec.flag > 3 || rec.a != 0 || rec.b != 0) return fault("malformed group record", r);
          const uint32_t index = ++trees_;
          if (open.size() > kMaxGroupDepth) {
            return SyntaxError("input is nested too deeply", Span{index, SpanPart::Open});
          }
          open.push_back({{}, static_cast<Delimiter>(rec.flag), index});
          break;
        }
        case kGroupClose: {
          if (rec.flag != 0 || rec.a != 0 || rec.b != 0) return fault("malformed group close", r);
          if (open.size() == 1) return fault("group close without an open group", r);
          OpenGroup done = std::move(open.back());
          open.pop_back();
          Group g(done.delimiter, std::move(done.tokens), Span{done.index});
          g.origin = done.index;
          open.back().tokens.push_back(std::move(g));
          break;
        }
        default: return fault("unknown record kind", r);
      }
    }
    if (open.size() != 1) return CodecFault{"stream ends inside an open group"};
    return std::move(open.front().tokens);
  }

  // The non-empty text a record points to, if it lies inside the arena.
  bool text_at(const Record& rec, std::string_view& out) const {
    if (rec.b == 0 || rec.a > text_len_ || rec.b > text_len_ - rec.a) return false;
    out = std::string_view(reinterpret_cast<const char*>(text_ + rec.a), rec.b);
    return true;
  }

  static CodecFault fault(const char* what, size_t record) {
    return CodecFault{std::string(what) + " (record " + std::to_string(record) + ")"};
  }

  std::span<const uint8_t> buf_;
  const uint8_t* records_ = nullptr;
  const uint8_t* text_ = nullptr;
  size_t text_len_ = 0;
  uint32_t trees_ = 0;  // input trees numbered so far, over all streams
};

// Visits every tree of `stream` in pre-order without recursion; `close` is
// called after the last tree inside each group that is descended into. An
// input tree (origin != 0) is visited whole: its contents are the compiler's.
template <class Visit, class Close>
void walk(const TokenStream& stream, Visit&& visit, Close&& close) {
  struct Frame {
    const TokenTree* pos;
    const TokenTree* end;
  };
  std::vector<Frame> stack;
  stack.push_back({stream.data(), stream.data() + stream.size()});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.pos == top.end) {
      stack.pop_back();
      if (!stack.empty()) close();
      continue;
    }
    const TokenTree& tree = *top.pos++;
    visit(tree);
    if (tree.origin() == 0) {
      if (const Group* g = tree.group()) {
        const TokenStream& inner = g->tokens();
        stack.push_back({inner.data(), inner.data() + inner.size()});
      }
    }
  }
}

uint32_t checked_u32(size_t n) {
  if (n > UINT32_MAX) internal_fault("expansion is too large for the buffer format");
  return static_cast<uint32_t>(n);
}

class Encoder {
 public:
  explicit Encoder(std::vector<uint8_t>& out) : out_(out) {}

  void record(uint8_t kind, uint8_t flag, Span span, uint32_t a, uint32_t b) {
    uint8_t* p = out_.data() + record_pos_;
    p[0] = kind;
    p[1] = flag;
    p[2] = static_cast<uint8_t>(span.part);
    p[3] = static_cast<uint8_t>(span.is_located() ? VELMORA_SPAN_CALL_SITE_AT : VELMORA_SPAN_TREE);
    write_u32(p + 4, span.tree);
    write_u32(p + 8, a);
    write_u32(p + 12, b);
    record_pos_ += kRecordSize;
  }

  // Appends `text` to the arena; returns its offset.
  uint32_t text(std::string_view text) {
    const uint32_t offset = checked_u32(text_pos_ - text_start_);
    std::memcpy(out_.data() + text_pos_, text.data(), text.size());
    text_pos_ += text.size();
    return offset;
  }

  void start(size_t records) {
    record_pos_ = kHeaderSize + 4;
    text_start_ = text_pos_ = record_pos_ + kRecordSize * records;
  }

 private:
  std::vector<uint8_t>& out_;
  size_t record_pos_ = 0;
  size_t text_start_ = 0;
  size_t text_pos_ = 0;
};

}  // namespace

Decoded decode(std::span<const uint8_t> buffer) { return Decoder(buffer).run(); }

std::vector<uint8_t> encode(const TokenStream& stream) {
  // First pass: sizes, so that the buffer is allocated once.
  size_t records = 0;
  size_t text_len = 0;
  walk(
      stream,
      [&](const TokenTree& tree) {
        ++records;
        if (tree.origin() != 0) return;
        if (const Ident* i = tree.ident()) text_len += i->text.size() - (i->is_raw() ? 2 : 0);
        if (const Literal* l = tree.literal()) text_len += l->text.size();
      },
      [&] { ++records; });

  std::vector<uint8_t> out(kHeaderSize + 4 + kRecordSize * records + text_len);
  write_u32(out.data(), kMagic);
  write_u32(out.data() + 4, kVersion);
  write_u32(out.data() + 8, 1);
  write_u32(out.data() + 12, checked_u32(records));
  write_u32(out.data() + 16, checked_u32(text_len));
  write_u32(out.data() + kHeaderSize, checked_u32(records));

  Encoder enc(out);
  enc.start(records);
  walk(
      stream,
      [&](const TokenTree& tree) {
        if (tree.origin() != 0) {
          enc.record(kInputTree, 0, Span::call_site(), tree.origin(), 0);
          return;
        }
        switch (tree.kind()) {
          case TokenKind::Ident: {
            const Ident& i = *tree.ident();
            const bool raw = i.is_raw();
            const std::string_view text = std::string_view(i.text).substr(raw ? 2 : 0);
            if (text.empty()) internal_fault("identifier without text");
            enc.record(kIdent, raw ? 1 : 0, i.span, enc.text(text), checked_u32(text.size()));
            break;
          }
          case TokenKind::Punct: {
            const Punct& p = *tree.punct();
            if (!is_punct_char(static_cast<unsigned char>(p.ch))) {
              internal_fault("punctuation token with a character that is not punctuation");
            }
            enc.record(kPunct, p.spacing == Spacing::Joint ? 1 : 0, p.span,
                       static_cast<unsigned char>(p.ch), 0);
            break;
          }
          case TokenKind::Literal: {
            const Literal& l = *tree.literal();
            if (l.text.empty()) internal_fault("literal without text");
            enc.record(kLiteral, 0, l.span, enc.text(l.text), checked_u32(l.text.size()));
            break;
          }
          case TokenKind::Group: {
            const Group& g = *tree.group();
            enc.record(kGroupOpen, static_cast<uint8_t>(g.delimiter), g.span, 0, 0);
            break;
          }
        }
      },
      [&] { enc.record(kGroupClose, 0, Span::call_site(), 0, 0); });
  return out;
}

}  // namespace velmora
