/*
 * Serializes token streams into one byte buffer: five header words, a record count per stream,
 * fixed-size records, then the text they refer to. A writer walks each stream with its own stack,
 * gathering records and text separately, and joins them at the end. Records do not name their
 * stream, so streams must be written in index order for the counts to divide them correctly.
 */
#include "support/input_buffer.h"

#include <string>
#include <utility>

namespace velmora {

namespace {

// Lowest byte first, whatever the host's byte order.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

class Writer {
 public:
  explicit Writer(size_t streams) : counts_(streams, 0) {}

  void stream(size_t index, const TokenStream& top) {
    // (stream, next position) of the top level and every group being written.
    std::vector<std::pair<const TokenStream*, size_t>> stack{{&top, 0}};
    while (!stack.empty()) {
      auto& [tokens, next] = stack.back();
      if (next == tokens->size()) {
        stack.pop_back();
        // A finished group gets a closing record; the top level, which leaves the stack empty,
        // gets none.
        if (!stack.empty()) record(index, 4, 0, 0, 0);
        continue;
      }
      const TokenTree& tree = (*tokens)[next++];
      if (const Ident* id = tree.ident()) {
        const bool raw = id->is_raw();
        // Skips the two characters of `r#`; the flag keeps the fact that they were there.
        text(index, 0, raw ? 1 : 0, std::string_view(id->text).substr(raw ? 2 : 0));
      } else if (const Punct* p = tree.punct()) {
        record(index, 1, p->spacing == Spacing::Joint ? 1 : 0, static_cast<uint8_t>(p->ch), 0);
      } else if (const Literal* lit = tree.literal()) {
        text(index, 2, 0, lit->text);
      } else {
        const Group& g = *tree.group();
        record(index, 3, static_cast<uint8_t>(g.delimiter), 0, 0);
        stack.push_back({&g.tokens(), 0});  // invalidates `tokens`/`next`: last use above
      }
    }
  }

  // For one stream `f(x)`: 4 records (f, open, x, close) and 2 text bytes make 20 + 4 + 64 + 2 =
  // 90 bytes.
  std::vector<uint8_t> finish() const {
    std::vector<uint8_t> out;
    out.reserve(20 + 4 * counts_.size() + records_.size() + arena_.size());
    put_u32(out, kBufferMagic);
    put_u32(out, 1);
    put_u32(out, static_cast<uint32_t>(counts_.size()));
    put_u32(out, static_cast<uint32_t>(records_.size() / 16));
    put_u32(out, static_cast<uint32_t>(arena_.size()));
    for (uint32_t c : counts_) put_u32(out, c);
    out.insert(out.end(), records_.begin(), records_.end());
    out.insert(out.end(), arena_.begin(), arena_.end());
    return out;
  }

 private:
  void record(size_t stream, uint8_t kind, uint8_t flag, uint32_t a, uint32_t b) {
    // Eight bytes here and two words below make the 16 that finish() divides by.
    records_.insert(records_.end(), {kind, flag, 0, 0, 0, 0, 0, 0});
    put_u32(records_, a);
    put_u32(records_, b);
    ++counts_[stream];
  }

  void text(size_t stream, uint8_t kind, uint8_t flag, std::string_view s) {
    const auto offset = static_cast<uint32_t>(arena_.size());
    arena_.append(s);
    record(stream, kind, flag, offset, static_cast<uint32_t>(s.size()));
  }

  std::vector<uint32_t> counts_;
  std::vector<uint8_t> records_;
  std::string arena_;
};

}  // namespace

std::vector<uint8_t> input_buffer(const std::vector<TokenStream>& streams) {
  Writer w(streams.size());
  for (size_t i = 0; i < streams.size(); ++i) w.stream(i, streams[i]);
  return w.finish();
}

}  // namespace velmora
