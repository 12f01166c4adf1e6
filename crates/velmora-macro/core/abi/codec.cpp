#include "abi/codec.h"

#include <cstdlib>

#include "abi/velmora_core.h"
#include "token/limits.h"

namespace velmora {

namespace {

// Words are little-endian in the buffer; on a little-endian host a record
// is copied as it stands, which every record of a call goes through.
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

uint32_t read_u32(const uint8_t* p) {
  if constexpr (kLittleEndian) {
    uint32_t v;
    __builtin_memcpy(&v, p, 4);
    return v;
  }
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

VM_INLINE void write_u32(uint8_t* p, uint32_t v) {
  if constexpr (kLittleEndian) {
    __builtin_memcpy(p, &v, 4);
    return;
  }
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

struct Record {
  uint8_t kind, flag, span_part, resolution;
  uint32_t span_tree, a, b;
};
static_assert(sizeof(Record) == VELMORA_BUFFER_RECORD_SIZE);

Record read_record(const uint8_t* p) {
  if constexpr (kLittleEndian) {
    Record r;
    __builtin_memcpy(&r, p, sizeof r);
    return r;
  }
  return {p[0], p[1], p[2], p[3], read_u32(p + 4), read_u32(p + 8), read_u32(p + 12)};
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

class Decoder {
 public:
  Decoder(const uint8_t* buffer, size_t size, Arena& arena)
      : buf_(buffer), size_(size), arena_(arena) {}

  Decoded run() {
    if (size_ < VELMORA_BUFFER_HEADER_SIZE) return fault("buffer is shorter than its header");
    const uint8_t* p = buf_;
    if (read_u32(p) != VELMORA_BUFFER_MAGIC)
      return fault("buffer does not start with the magic number");
    if (read_u32(p + 4) != VELMORA_BUFFER_VERSION) return fault("unsupported buffer version");
    const uint64_t stream_count = read_u32(p + 8);
    const uint64_t record_count = read_u32(p + 12);
    const uint64_t text_len = read_u32(p + 16);
    if (stream_count == 0) return fault("buffer holds no stream");
    // 64-bit arithmetic: none of these products can overflow.
    const uint64_t expected = VELMORA_BUFFER_HEADER_SIZE + 4 * stream_count +
                              VELMORA_BUFFER_RECORD_SIZE * record_count + text_len;
    if (expected != size_) return fault("buffer size does not match its header");

    const uint8_t* counts = p + VELMORA_BUFFER_HEADER_SIZE;
    records_ = counts + 4 * stream_count;
    text_ = records_ + VELMORA_BUFFER_RECORD_SIZE * record_count;
    text_len_ = static_cast<size_t>(text_len);
    if (!is_utf8(text_, text_len_)) return fault("text arena is not UTF-8");

    uint64_t total = 0;
    for (uint64_t s = 0; s < stream_count; ++s) total += read_u32(counts + 4 * s);
    if (total != record_count) return fault("stream record counts do not add up");

    trees_ = arena_.allocate_array<TokenTree>(record_count ? record_count : 1);
    Decoded out;
    out.input.stream_count = static_cast<uint32_t>(stream_count);
    uint32_t next = 0;
    for (uint32_t s = 0; s < stream_count; ++s) {
      const uint32_t n = read_u32(counts + 4 * s);
      decode_stream(next, next + n, out);
      if (out.fault || out.nested_too_deeply) return out;
      if (s < 2) out.input.streams[s] = {trees_ + next, trees_ + next + n};
      next += n;
    }
    return out;
  }

 private:
  // Records [begin, end) as one stream; `open` holds the groups not yet
  // closed, innermost last.
  void decode_stream(uint32_t begin, uint32_t end, Decoded& out) {
    uint32_t open[kMaxGroupDepth];
    uint32_t depth = 0;
    for (uint32_t r = begin; r < end; ++r) {
      const Record rec = read_record(records_ + VELMORA_BUFFER_RECORD_SIZE * r);
      if (rec.resolution != 0 || rec.span_part != 0 || rec.span_tree != 0) {
        return fail(out, "input record carries output-only fields", r);
      }
      TokenTree& t = trees_[r];
      t = TokenTree{};
      switch (rec.kind) {
        case VELMORA_RECORD_IDENT:
          if (rec.flag > 1 || !text_at(rec, t.text))
            return fail(out, "malformed identifier record", r);
          t.kind = TokenKind::Ident;
          t.flag = rec.flag;
          t.tree = ++numbered_;
          break;
        case VELMORA_RECORD_PUNCT:
          if (rec.flag > 1 || rec.b != 0 || !is_punct_char(rec.a)) {
            return fail(out, "malformed punctuation record", r);
          }
          t.kind = TokenKind::Punct;
          t.flag = rec.flag;
          t.ch = static_cast<char>(rec.a);
          t.tree = ++numbered_;
          break;
        case VELMORA_RECORD_LITERAL:
          if (rec.flag != 0 || !text_at(rec, t.text))
            return fail(out, "malformed literal record", r);
          t.kind = TokenKind::Literal;
          t.tree = ++numbered_;
          break;
        case VELMORA_RECORD_GROUP_OPEN:
          // `a` may count the group's trees, as the output does; the
          // decoder finds them itself.
          if (rec.flag > 3 || rec.b != 0) return fail(out, "malformed group record", r);
          t.kind = TokenKind::Open;
          t.flag = rec.flag;
          t.tree = ++numbered_;
          if (depth >= kMaxGroupDepth) {
            out.nested_too_deeply = true;
            out.error = SyntaxError("input is nested too deeply", t.span_open());
            return;
          }
          open[depth++] = r;
          break;
        case VELMORA_RECORD_GROUP_CLOSE: {
          if (rec.flag != 0 || rec.a != 0 || rec.b != 0)
            return fail(out, "malformed group close", r);
          if (depth == 0) return fail(out, "group close without an open group", r);
          TokenTree& g = trees_[open[--depth]];
          g.size = r - open[depth] + 1;
          t.kind = TokenKind::Close;
          t.flag = g.flag;
          t.tree = g.tree;
          break;
        }
        default: return fail(out, "unknown record kind", r);
      }
    }
    if (depth != 0) out.fault = "stream ends inside an open group";
  }

  // The non-empty text a record points to, if it lies inside the arena.
  bool text_at(const Record& rec, Text& out) const {
    if (rec.b == 0 || rec.a > text_len_ || rec.b > text_len_ - rec.a) return false;
    out = Text(reinterpret_cast<const char*>(text_ + rec.a), rec.b);
    return true;
  }

  static Decoded fault(const char* what) {
    Decoded d;
    d.fault = what;
    return d;
  }
  static void fail(Decoded& out, const char* what, uint32_t record) {
    out.fault = what;
    out.fault_record = record;
  }

  const uint8_t* buf_;
  size_t size_;
  Arena& arena_;
  const uint8_t* records_ = nullptr;
  const uint8_t* text_ = nullptr;
  size_t text_len_ = 0;
  TokenTree* trees_ = nullptr;
  uint32_t numbered_ = 0;  // input trees numbered so far, over all streams
};

uint32_t checked_u32(size_t n) {
  if (n > UINT32_MAX) internal_fault("expansion is too large for the buffer format");
  return static_cast<uint32_t>(n);
}

static_assert(uint8_t(SpanResolution::Tree) == VELMORA_SPAN_TREE &&
              uint8_t(SpanResolution::CallSite) == VELMORA_SPAN_CALL_SITE_AT);

// One record as four words: every output token goes through here.
VM_INLINE void write_record(uint8_t* p, uint8_t kind, uint8_t flag, Span span, uint32_t a,
                            uint32_t b) {
  const uint32_t head = uint32_t{kind} | uint32_t{flag} << 8 |
                        uint32_t{static_cast<uint8_t>(span.part)} << 16 |
                        uint32_t{static_cast<uint8_t>(span.resolution)} << 24;
  write_u32(p, head);
  write_u32(p + 4, span.tree);
  write_u32(p + 8, a);
  write_u32(p + 12, b);
}

// The output's text. Each distinct identifier is written once and its
// records share the offset, so that the Rust side makes an identifier once
// per name and copies it for every other use; a literal's text is written
// as it comes. The identifiers written so far are an open-addressing table
// kept at most half full.
class TextTable {
 public:
  TextTable(Arena& arena, uint8_t* text) : arena_(arena), text_(text) { resize(64); }

  // Where literal `s` lies in the text, written there.
  uint32_t add(Text s) {
    const size_t at = size_;
    __builtin_memcpy(text_ + size_, s.data, s.size);
    size_ += s.size;
    return checked_u32(at);
  }

  // Where identifier `s` lies in the text, written there first if it is new.
  uint32_t identifier(Text s) {
    // A template's names, and the numbered ones, come back from the same
    // place every time they are rendered: the last text seen at each of a
    // few places answers most identifiers without hashing them.
    Seen& seen = seen_[(reinterpret_cast<uintptr_t>(s.data) * 0x9e3779b97f4a7c15ull) >> 58];
    if (seen.from == s.data && seen.size == s.size) return seen.offset;
    Slot& slot = find(s);
    uint32_t offset = slot.offset;
    if (slot.size == 0) {
      offset = add(s);
      slot = {s.data, offset, s.size};
      if (2 * ++count_ > mask_) resize(2 * (mask_ + 1));
    }
    seen = {s.data, s.size, offset};
    return offset;
  }
  uint32_t size() const { return checked_u32(size_); }
  // The end of the text, for a run written there in place, and the text
  // taken to end where that run does.
  uint8_t* end() const { return text_ + size_; }
  void end_at(const uint8_t* end) { size_ = static_cast<size_t>(end - text_); }

 private:
  struct Slot {
    const char* from;       // where the text was first seen
    uint32_t offset, size;  // size 0: free (no text is empty)
  };
  struct Seen {
    const char* from;
    uint32_t size, offset;
  };

  VM_INLINE Slot& find(Text s) {
    for (uint32_t i = hash(s) & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      // A template's name, or a numbered one, comes back from the same
      // place each time it is rendered: no need to compare its bytes.
      if (slot.size == 0 || (slot.size == s.size && (slot.from == s.data || same(slot, s))))
        return slot;
    }
  }
  bool same(const Slot& slot, Text s) const {
    return __builtin_memcmp(text_ + slot.offset, s.data, s.size) == 0;
  }
  // The length and the first and last eight bytes (every byte of a name of
  // up to 16): names that differ in their numbers (`_fut17`, `_fut71`)
  // spread over the table however many there are.
  VM_INLINE static uint32_t hash(Text s) {
    uint64_t head = 0, tail = 0;
    if (s.size >= 8) {
      __builtin_memcpy(&head, s.data, 8);
      __builtin_memcpy(&tail, s.data + s.size - 8, 8);
    } else {
      for (uint32_t i = 0; i < s.size; ++i)
        head = head << 8 | static_cast<unsigned char>(s.data[i]);
    }
    // Mixed so that every input bit reaches the low bits the table uses.
    uint64_t h = head ^ (tail + s.size) * 0x9e3779b97f4a7c15ull;
    h = (h ^ (h >> 33)) * 0xff51afd7ed558ccdull;
    return static_cast<uint32_t>(h ^ (h >> 33));
  }
  void resize(uint32_t capacity) {
    Slot* old = slots_;
    const uint32_t old_capacity = slots_ ? mask_ + 1 : 0;
    slots_ = arena_.allocate_array<Slot>(capacity);
    __builtin_memset(slots_, 0, sizeof(Slot) * capacity);
    mask_ = capacity - 1;
    for (uint32_t i = 0; i < old_capacity; ++i)
      if (old[i].size != 0) find({old[i].from, old[i].size}) = old[i];
  }

  Arena& arena_;
  uint8_t* text_;
  size_t size_ = 0;
  Slot* slots_ = nullptr;
  Seen seen_[64] = {};
  uint32_t mask_ = 0;
  uint32_t count_ = 0;
};

// The fewest tokens a group of the core's own holds, its delimiters
// included, for it to go out as text: below it, the compiler's one call to
// lex a text costs more than taking the trees one by one.
constexpr uint32_t kMinTextGroup = 96;

// A group of the output that goes out as text: `out[open, end)`.
struct TextGroup {
  uint32_t open, end;
};

// How deep the first pass follows groups to find those large enough to go
// out as text; one nested deeper is found only as part of a group around it.
constexpr uint32_t kTextGroupDepth = 64;

// Whether token `i` of a group lexes from its text as itself: built at the
// call site, a delimited group's delimiter, or a joint punctuation
// character followed by another (or a lifetime's `'` by its name).
VM_INLINE bool spells_as_text(const StreamBuilder& out, uint32_t i) {
  const OutToken& t = out[i];
  if (t.kind == OutKind::Input || !t.span.is_call_site()) return false;
  if (t.kind == OutKind::Open) return static_cast<Delimiter>(t.flag) != Delimiter::None;
  if (t.kind == OutKind::Punct && t.flag == uint8_t(Spacing::Joint)) {
    const OutToken& next = out[i + 1];  // at most the group's close
    return next.kind == OutKind::Punct || (t.ch == '\'' && next.kind == OutKind::Ident);
  }
  return true;
}

// Of the large groups `groups` (in the order they close), the ones that go
// out as text, outermost first, in output order: a group inside one that
// does is part of its text. Returns how many.
uint32_t keep_text_groups(const StreamBuilder& out, TextGroup* groups, uint32_t count) {
  // In output order: by where they open. A group closes after those inside
  // it, so it moves back past those only; every step passes a group inside
  // another, and a group is inside at most kTextGroupDepth of them, so the
  // sort takes at most that many steps a group in all.
  for (uint32_t i = 1; i < count; ++i)
    for (uint32_t j = i; j > 0 && groups[j - 1].open > groups[j].open; --j) {
      const TextGroup later = groups[j - 1];
      groups[j - 1] = groups[j];
      groups[j] = later;
    }
  // The tokens looked at so far, from the open of the group that started
  // the run up to `to`, spell as text, and `out[to]` does not when `bad`: a
  // group inside one already looked at is decided without looking at its
  // tokens again, so each token is looked at once at most.
  uint32_t kept = 0, covered = 0, to = 0;
  bool bad = false;
  for (uint32_t i = 0; i < count; ++i) {
    const TextGroup g = groups[i];
    if (g.open < covered) continue;
    if (g.open > to) {
      to = g.open;
      bad = false;
    }
    while (!bad && to < g.end) {
      if (spells_as_text(out, to))
        ++to;
      else
        bad = true;
    }
    if (to < g.end) continue;
    groups[kept++] = g;
    covered = g.end;
  }
  return kept;
}

// The text of the group `out[begin, end)`, written at `p`: every token
// followed by a space but a joint punctuation character. Returns where it
// ends.
uint8_t* write_text_group(const StreamBuilder& out, uint32_t begin, uint32_t end, uint8_t* p,
                          char* closes) {
  uint32_t depth = 0;
  for (uint32_t i = begin; i < end; ++i) {
    const OutToken& t = out[i];
    switch (t.kind) {
      case OutKind::Ident:
        if (t.flag == 1) {
          *p++ = 'r';
          *p++ = '#';
        }
        [[fallthrough]];
      case OutKind::Literal:
        __builtin_memcpy(p, t.text.data, t.text.size);
        p += t.text.size;
        break;
      case OutKind::Punct:
        *p++ = static_cast<uint8_t>(t.ch);
        if (t.flag == uint8_t(Spacing::Joint)) continue;
        break;
      case OutKind::Open:
        // Parenthesis, Brace, Bracket: a text group has no none-delimited
        // group in it.
        *p++ = static_cast<uint8_t>("({["[t.flag]);
        closes[depth++] = ")}]"[t.flag];
        break;
      case OutKind::Close: *p++ = static_cast<uint8_t>(closes[--depth]); break;
      case OutKind::Input: internal_fault("an input tree in a text group");
    }
    *p++ = ' ';
  }
  return p;
}

}  // namespace

Decoded decode(const uint8_t* buffer, size_t size, Arena& arena) {
  return Decoder(buffer, size, arena).run();
}

uint8_t* encode(const StreamBuilder& out, size_t* size) {
  // Scratch memory of its own: encoding leaves the builder's arena as it was.
  Arena arena;
  // First pass: what the text may take at most, how deep the groups nest,
  // a check that they balance, and the groups large enough to go out as
  // text, in the order they close.
  size_t text_bound = 0;
  uint32_t depth = 0, deepest = 0;
  uint32_t opens[kTextGroupDepth];
  // (Groups nest, so as many as one per two tokens may be large.)
  TextGroup* groups = arena.allocate_array<TextGroup>(out.size() / 2 + 1);
  uint32_t group_count = 0;
  for (uint32_t i = 0; i < out.size(); ++i) {
    const OutToken& t = out[i];
    if (t.kind == OutKind::Ident || t.kind == OutKind::Literal) {
      if (t.text.empty()) internal_fault("identifier or literal without text");
      text_bound += t.text.size;
    } else if (t.kind == OutKind::Punct && !is_punct_char(static_cast<unsigned char>(t.ch))) {
      internal_fault("punctuation token with a character that is not punctuation");
    } else if (t.kind == OutKind::Open) {
      if (++depth > deepest) deepest = depth;
      if (depth <= kTextGroupDepth) opens[depth - 1] = i;
    } else if (t.kind == OutKind::Close) {
      if (depth == 0) internal_fault("output closes a group it did not open");
      if (depth <= kTextGroupDepth && i + 1 - opens[depth - 1] >= kMinTextGroup)
        groups[group_count++] = {opens[depth - 1], i + 1};
      --depth;
    }
  }
  if (depth != 0) internal_fault("output leaves a group open");
  group_count = keep_text_groups(out, groups, group_count);

  // Each text group is one record, and its text takes at most each token's
  // text, an `r#`, a character and a space.
  size_t records = out.size();
  for (uint32_t g = 0; g < group_count; ++g) {
    records -= groups[g].end - groups[g].open - 1;
    text_bound += 4 * size_t{groups[g].end - groups[g].open};
  }
  const size_t text_start = VELMORA_BUFFER_HEADER_SIZE + 4 + VELMORA_BUFFER_RECORD_SIZE * records;
  // One spare byte: malloc(0) may return null. Freed again if the arena
  // runs out of memory before the buffer is handed over.
  struct Owned {
    uint8_t* bytes;
    ~Owned() { std::free(bytes); }
  } owned{static_cast<uint8_t*>(std::malloc(text_start + text_bound + 1))};
  uint8_t* const buffer = owned.bytes;
  if (!buffer) return nullptr;

  TextTable table(arena, buffer + text_start);
  char* closes = arena.allocate_array<char>(deepest + 1);
  uint32_t next_group = 0;
  // The open groups, innermost last: where each one's record is and how
  // many trees it holds so far.
  struct Open {
    uint8_t* record;
    uint32_t trees;
  };
  Open* open = arena.allocate_array<Open>(deepest + 1);
  open[0] = {nullptr, 0};  // the top level
  depth = 0;

  uint8_t* record = buffer + VELMORA_BUFFER_HEADER_SIZE + 4;
  for (uint32_t i = 0; i < out.size(); ++i, record += VELMORA_BUFFER_RECORD_SIZE) {
    const OutToken& t = out[i];
    if (t.kind != OutKind::Close) ++open[depth].trees;
    switch (t.kind) {
      case OutKind::Ident:
        write_record(record, VELMORA_RECORD_IDENT, t.flag, t.span, table.identifier(t.text),
                     t.text.size);
        break;
      case OutKind::Literal:
        write_record(record, VELMORA_RECORD_LITERAL, t.flag, t.span, table.add(t.text),
                     t.text.size);
        break;
      case OutKind::Punct:
        write_record(record, VELMORA_RECORD_PUNCT, t.flag, t.span, static_cast<unsigned char>(t.ch),
                     0);
        break;
      case OutKind::Open:
        if (next_group < group_count && groups[next_group].open == i) {
          const uint32_t at = table.size(), end = groups[next_group++].end;
          table.end_at(write_text_group(out, i, end, table.end(), closes));
          write_record(record, VELMORA_RECORD_TEXT_GROUP, 0, Span::call_site(), at,
                       table.size() - at);
          i = end - 1;
          break;
        }
        write_record(record, VELMORA_RECORD_GROUP_OPEN, t.flag, t.span, 0, 0);
        open[++depth] = {record, 0};
        break;
      case OutKind::Close:
        write_u32(open[depth].record + 8, open[depth].trees);
        --depth;
        write_record(record, VELMORA_RECORD_GROUP_CLOSE, 0, Span::call_site(), 0, 0);
        break;
      case OutKind::Input:
        write_record(record, VELMORA_RECORD_INPUT_TREE, 0, Span::call_site(), t.tree, 0);
        break;
    }
  }

  const uint32_t text_len = table.size();
  write_u32(buffer, VELMORA_BUFFER_MAGIC);
  write_u32(buffer + 4, VELMORA_BUFFER_VERSION);
  write_u32(buffer + 8, 1);
  write_u32(buffer + 12, checked_u32(records));
  write_u32(buffer + 16, text_len);
  write_u32(buffer + VELMORA_BUFFER_HEADER_SIZE, checked_u32(records));
  *size = text_start + text_len;
  owned.bytes = nullptr;
  return buffer;
}

}  // namespace velmora
