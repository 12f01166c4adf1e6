/*
 * Carries token streams over the C ABI and back: streams are flattened into a buffer of fixed-size
 * records plus a text arena, the core expands that buffer, and the buffer it returns is rebuilt
 * into a token tree. What ties the two directions together is numbering: an input tree is known by
 * its 1-based pre-order place, counted across all streams, and output spans and input-tree records
 * refer to it by that number. The writer, the pre-order walk and the renumbering must therefore
 * visit trees in the same order. The text-level entry point lexes, shifts the item's numbers past
 * the arguments', expands, then prints and lists the result.
 */
#include "text/host.h"

#include <utility>

#include "abi/velmora_core.h"
#include "text/lexer.h"
#include "text/listing.h"
#include "text/printer.h"

namespace velmora::text {

namespace {

// The buffer's layout (abi/codec.h): a header of five words, the record
// count of each stream, 16-byte records, the text arena.
constexpr size_t kHeaderWords = 5;
// Within a record, byte 0 is the kind, 1 the flag, 2 the span's part and 3 its resolution; then
// come three words: the span's tree number at 4, `a` at 8 and `b` at 12.
constexpr size_t kRecordSize = VELMORA_BUFFER_RECORD_SIZE;

// Low byte first on any host: 0x01020304 is written as 04 03 02 01.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads byte by byte, so `p` need not be aligned, but four bytes must be there. Each byte is
// widened before its shift; as a plain int, a top byte of 0x80 or more would not fit after `<<
// 24`.
uint32_t u32_at(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Keeps counts, records and text apart until finish(), because the counts come first in the buffer
// and are known last. Records are appended in call order and `index` merely picks a counter, so
// streams must be written in index order.
class Writer {
 public:
  explicit Writer(size_t streams) : counts_(streams, 0) {}

  // A group becomes an open record, its contents and a close record, and all of them count: `a
  // (b)` adds 4 to the stream's count.
  void stream(size_t index, const TokenStream& top) {
    // (stream, next position) of the top level and every group being written.
    std::vector<std::pair<const TokenStream*, size_t>> stack{{&top, 0}};
    while (!stack.empty()) {
      auto& [tokens, next] = stack.back();
      if (next == tokens->size()) {
        stack.pop_back();
        // An empty stack after the pop means the top level itself has ended, which has no close
        // record.
        if (!stack.empty()) record(index, VELMORA_RECORD_GROUP_CLOSE, 0, 0, 0);
        continue;
      }
      const TokenTree& tree = (*tokens)[next++];
      if (const Ident* id = tree.ident()) {
        // The `r#` prefix travels as the flag: `r#try` is stored as `try` with flag 1, and
        // read_output puts the prefix back.
        const bool raw = id->is_raw();
        text(index, VELMORA_RECORD_IDENT, raw ? 1 : 0,
             std::string_view(id->text).substr(raw ? 2 : 0));
      } else if (const Punct* p = tree.punct()) {
        // The character goes through uint8_t first, since a signed char could otherwise be
        // sign-extended into the 32-bit field.
        record(index, VELMORA_RECORD_PUNCT, p->spacing == Spacing::Joint ? 1 : 0,
               static_cast<uint8_t>(p->ch), 0);
      } else if (const Literal* lit = tree.literal()) {
        text(index, VELMORA_RECORD_LITERAL, 0, lit->text);
      } else {
        const Group& g = *tree.group();
        record(index, VELMORA_RECORD_GROUP_OPEN, static_cast<uint8_t>(g.delimiter), 0, 0);
        stack.push_back({&g.tokens(), 0});  // invalidates `tokens`/`next`: last use above
      }
    }
  }

  // The division is exact because record() appends 8 + 4 + 4 = 16 bytes a time.
  std::vector<uint8_t> finish() const {
    std::vector<uint8_t> out;
    out.reserve(4 * (kHeaderWords + counts_.size()) + records_.size() + arena_.size());
    put_u32(out, kBufferMagic);
    put_u32(out, kBufferVersion);
    put_u32(out, static_cast<uint32_t>(counts_.size()));
    put_u32(out, static_cast<uint32_t>(records_.size() / kRecordSize));
    put_u32(out, static_cast<uint32_t>(arena_.size()));
    for (uint32_t c : counts_) put_u32(out, c);
    out.insert(out.end(), records_.begin(), records_.end());
    out.insert(out.end(), arena_.begin(), arena_.end());
    return out;
  }

 private:
  void record(size_t stream, uint8_t kind, uint8_t flag, uint32_t a, uint32_t b) {
    // The span fields are the output's only: zero in an input buffer.
    records_.insert(records_.end(), {kind, flag, 0, 0, 0, 0, 0, 0});
    put_u32(records_, a);
    put_u32(records_, b);
    ++counts_[stream];
  }

  // The offset is taken before the append: `ab` added to a 5-byte arena gives a = 5, b = 2.
  // Repeated texts are stored again, not shared.
  void text(size_t stream, uint8_t kind, uint8_t flag, std::string_view s) {
    const auto offset = static_cast<uint32_t>(arena_.size());
    arena_.append(s);
    record(stream, kind, flag, offset, static_cast<uint32_t>(s.size()));
  }

  std::vector<uint32_t> counts_;
  std::vector<uint8_t> records_;
  std::string arena_;
};

// A copy of `stream` in which `adjust(copy, k)` has seen every tree, at any
// depth, with `k` its place in pre-order (counting on from `*count`); a
// group is rebuilt around its adjusted contents. Iterative, with one level
// per group being copied.
template <class Adjust>
TokenStream rebuilt(const TokenStream& stream, uint32_t* count, Adjust&& adjust) {
  // `index` is kept here because a group is adjusted after its contents, when `*count` has already
  // moved on.
  struct Level {
    const TokenStream* from;
    size_t next;
    TokenStream out;
    const TokenTree* group;  // nullptr at top level
    uint32_t index;          // the group's place in pre-order
  };
  std::vector<Level> stack;
  stack.push_back({&stream, 0, {}, nullptr, 0});
  stack.back().out.reserve(stream.size());
  while (true) {
    Level& level = stack.back();
    if (level.next == level.from->size()) {
      if (stack.size() == 1) return std::move(level.out);
      // Numbers are given on entry but groups are adjusted on exit: in `a (b) c` the numbers are
      // 1, 2, 3, 4, while `adjust` sees 1, 3, 2, 4. It must not rely on the call order.
      TokenTree copy = *level.group;
      copy.group()->stream = SharedStream(std::move(level.out));
      adjust(copy, level.index);
      stack.pop_back();  // invalidates `level`
      stack.back().out.push_back(std::move(copy));
      continue;
    }
    const TokenTree& tree = (*level.from)[level.next++];
    // Incremented before use, so the first tree is 1 and 0 stays free to mean no tree.
    const uint32_t index = ++*count;
    if (const Group* g = tree.group()) {
      stack.push_back({&g->tokens(), 0, {}, &tree, index});  // invalidates `level`
      stack.back().out.reserve(g->tokens().size());
      continue;
    }
    TokenTree copy = tree;
    adjust(copy, index);
    level.out.push_back(std::move(copy));
  }
}

}  // namespace

std::vector<uint8_t> input_buffer(const std::vector<TokenStream>& streams) {
  Writer w(streams.size());
  for (size_t i = 0; i < streams.size(); ++i) w.stream(i, streams[i]);
  return w.finish();
}

// Lists a group before its contents, the order in which rebuilt() numbers. The pointers lead into
// `stream`, which must outlive them unchanged.
std::vector<const TokenTree*> preorder(const TokenStream& stream) {
  std::vector<const TokenTree*> out;
  std::vector<std::pair<const TokenStream*, size_t>> stack{{&stream, 0}};
  while (!stack.empty()) {
    auto& [tokens, next] = stack.back();
    if (next == tokens->size()) {
      stack.pop_back();
      continue;
    }
    const TokenTree& t = (*tokens)[next++];
    out.push_back(&t);
    if (const Group* g = t.group()) stack.push_back({&g->tokens(), 0});  // last use of `next`
  }
  return out;
}

// Places run on across streams: after a first stream of 3 trees, the second begins at number 4,
// found at index 3.
std::vector<const TokenTree*> preorder(const std::vector<TokenStream>& streams) {
  std::vector<const TokenTree*> out;
  for (const TokenStream& s : streams) {
    const std::vector<const TokenTree*> trees = preorder(s);
    out.insert(out.end(), trees.begin(), trees.end());
  }
  return out;
}

std::vector<TokenStream> numbered(const std::vector<TokenStream>& streams) {
  std::vector<TokenStream> out;
  out.reserve(streams.size());
  // Declared outside the loop so that numbers stay unique over all streams.
  uint32_t count = 0;
  for (const TokenStream& s : streams) {
    out.push_back(rebuilt(s, &count, [](TokenTree& t, uint32_t k) { t.set_span(Span{k}, k); }));
  }
  return out;
}

// Shifts numbers already present instead of assigning new ones, so the running count is ignored.
// An origin of 0 stays 0: with an offset of 3 it would otherwise name tree 3.
TokenStream renumbered(const TokenStream& stream, uint32_t offset) {
  uint32_t count = 0;
  return rebuilt(stream, &count, [offset](TokenTree& t, uint32_t) {
    Span span = t.span();
    if (!span.is_call_site()) span.tree += offset;
    t.set_span(span, t.origin() == 0 ? 0 : t.origin() + offset);
  });
}

// `trees` must be the pre-order list of the very streams that were sent, or the numbers resolve to
// the wrong trees. A failure returns no tokens, just the reason.
HostOutput read_output(const uint8_t* data, size_t size,
                       const std::vector<const TokenTree*>& trees) {
  const auto failed = [](std::string why) { return HostOutput{{}, std::move(why)}; };
  // An output buffer holds one stream.
  constexpr size_t kHeader = 4 * (kHeaderWords + 1);
  // The size is tested first, so the header reads after it stay in bounds.
  if (size < kHeader || u32_at(data) != kBufferMagic || u32_at(data + 4) != kBufferVersion ||
      u32_at(data + 8) != 1)
    return failed("the output buffer has a bad header");
  const size_t count = u32_at(data + 12);
  const size_t text_len = u32_at(data + 16);
  // The size must match exactly: 2 records and 5 bytes of text need 24 + 32 + 5 = 61 bytes. The
  // record and text offsets below rely on this.
  if (u32_at(data + 20) != count || size != kHeader + kRecordSize * count + text_len)
    return failed("the output buffer does not match its header");
  const char* text = reinterpret_cast<const char*>(data + kHeader + kRecordSize * count);

  const auto tree = [&](uint32_t k) -> const TokenTree* {
    return k >= 1 && k <= trees.size() ? trees[k - 1] : nullptr;
  };
  struct Open {
    TokenStream tokens;
    Delimiter delimiter;
    Span span;
  };
  // The bottom entry is the top level, not a group, so a size of 1 means that no group is open.
  std::vector<Open> open{{{}, Delimiter::None, {}}};
  for (size_t r = 0; r < count; ++r) {
    const uint8_t* p = data + kHeader + kRecordSize * r;
    const uint8_t kind = p[0], flag = p[1];
    const uint32_t a = u32_at(p + 8), b = u32_at(p + 12);
    // A span field this reader does not know (a new kind of span) fails
    // the read rather than being taken for something it is not.
    if (p[2] > static_cast<uint8_t>(SpanPart::Close) || p[3] > VELMORA_SPAN_CALL_SITE_AT)
      return failed("an unknown span form: record " + std::to_string(r));
    Span span{u32_at(p + 4), static_cast<SpanPart>(p[2]),
              p[3] == VELMORA_SPAN_CALL_SITE_AT ? SpanResolution::CallSite : SpanResolution::Tree};
    if (!span.is_call_site()) {
      // Tree k's own span: of a delimiter when it is a group (a part of any
      // other tree is the whole tree, as on the Rust side), located at it
      // for the call site's resolution.
      const TokenTree* at = tree(span.tree);
      if (!at) return failed("a span names no input tree: record " + std::to_string(r));
      const Group* g = at->group();
      const Span own = !g                             ? at->span()
                       : span.part == SpanPart::Open  ? g->span_open()
                       : span.part == SpanPart::Close ? g->span_close()
                                                      : at->span();
      span = span.is_located() ? Span::located_at(own) : own;
    }
    // For these kinds `a` and `b` are a range in the text. The sum is made in size_t because in 32
    // bits a huge offset could wrap to a small one and pass.
    if ((kind == VELMORA_RECORD_IDENT || kind == VELMORA_RECORD_LITERAL ||
         kind == VELMORA_RECORD_TEXT_GROUP) &&
        size_t{a} + b > text_len)
      return failed("text out of bounds: record " + std::to_string(r));
    TokenStream& out = open.back().tokens;
    switch (kind) {
      case VELMORA_RECORD_IDENT:
        out.push_back(Ident{(flag ? "r#" : "") + std::string(text + a, b), span, 0});
        break;
      case VELMORA_RECORD_PUNCT:
        out.push_back(Punct{static_cast<char>(a), flag ? Spacing::Joint : Spacing::Alone, span, 0});
        break;
      case VELMORA_RECORD_LITERAL: out.push_back(Literal{std::string(text + a, b), span, 0}); break;
      case VELMORA_RECORD_GROUP_OPEN:
        // The group takes the span of its open record; the one on the close record is checked but
        // not used.
        open.push_back({{}, static_cast<Delimiter>(flag & 3), span});
        break;
      case VELMORA_RECORD_GROUP_CLOSE: {
        if (open.size() == 1) return failed("a group closes that never opened");
        Open done = std::move(open.back());
        open.pop_back();
        open.back().tokens.push_back(Group(done.delimiter, std::move(done.tokens), done.span));
        break;
      }
      case VELMORA_RECORD_INPUT_TREE:
        if (!tree(a)) return failed("an input-tree record names no tree: " + std::to_string(a));
        // Copies the whole tree, contents included, with its own span and origin; the record's
        // span is not applied.
        out.push_back(*tree(a));
        break;
      case VELMORA_RECORD_TEXT_GROUP: {
        // Lexed as the compiler lexes a text handed to it: every token at
        // the call site.
        Result<LexedSource> lexed = lex(std::string_view(text + a, b), LexMode::Template);
        if (!lexed || lexed->tokens.size() != 1 || !lexed->tokens[0].group())
          return failed("a text group is not one group: record " + std::to_string(r));
        out.push_back(lexed->tokens[0]);
        break;
      }
      default: return failed("unknown record kind " + std::to_string(kind));
    }
  }
  if (open.size() != 1) return failed("a group is never closed");
  return {std::move(open.front().tokens), {}};
}

// Both branches copy what they need out of the core's buffer, since it is freed before the return.
// On a fault that buffer holds the message instead of records.
HostOutput expand_through_abi(uint32_t macro_id, const std::vector<TokenStream>& streams) {
  const std::vector<uint8_t> buffer = input_buffer(streams);
  VelmoraBuffer out{nullptr, 0};
  const int32_t status = velmora_expand(macro_id, buffer.data(), buffer.size(), &out);
  HostOutput read;
  if (status == VELMORA_OK) {
    read = read_output(out.data, out.len, preorder(streams));
  } else {
    read.failure = "the core reports a fault: ";
    if (out.data) read.failure.append(reinterpret_cast<const char*>(out.data), out.len);
  }
  velmora_buffer_free(out);
  return read;
}

AbiExpansion expand_through_abi(uint32_t macro_id, std::string_view arguments,
                                std::string_view input) {
  const bool attribute = macro_id == VELMORA_TEST;
  // Arguments count for the attribute macro alone; for others an empty text is lexed in their
  // place.
  Result<LexedSource> args = lex(attribute ? arguments : std::string_view());
  Result<LexedSource> item = lex(input);
  if (!args) return {"the arguments do not lex: " + args.error().message(), {}, {}};
  if (!item) return {"the input does not lex: " + item.error().message(), {}, {}};

  // The arguments are trees 1..n and the item's follow, as in the tool.
  const uint32_t n = static_cast<uint32_t>(args->locations.size());
  std::vector<TokenStream> streams;
  if (attribute) streams.push_back(args->tokens);
  // Makes the item's numbers agree with the joint pre-order: after 3 argument trees, its first
  // tree becomes 4.
  streams.push_back(renumbered(item->tokens, n));
  HostOutput out = expand_through_abi(macro_id, streams);
  if (!out.failure.empty()) return {std::move(out.failure), {}, {}};

  const auto at = [](SourceLocation where) {
    return std::to_string(where.line) + ":" + std::to_string(where.column);
  };
  // Undoes that shift to find the source: with n = 3, tree 4 is looked up as the item's tree 1.
  // The call site is tested first, as it has no tree to look up.
  const Locator where = [&](Span span) {
    if (span.is_call_site()) return std::string("call site");
    if (span.tree <= n) return at(args->locate(span)) + " (in --args)";
    return at(item->locate(Span{span.tree - n, span.part}));
  };
  return {{}, print(out.tokens, PrintStyle::Lines), token_listing(out.tokens, where)};
}

}  // namespace velmora::text
