/*
 * Turns Rust text or ready-made trees into the flat records the core reads, and maps results back
 * to lexed trees by number. Both constructors end in `build`, which numbers and indexes the lexed
 * trees, then either encodes and decodes a buffer or lays out the records itself. The index holds
 * pointers into `lexed_`, so `lexed_` must not change after it is made. Failures are recorded
 * without stopping the test, and the accessors then return a fallback value.
 */
#include "support/flat_input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "abi/codec.h"
#include "text/host.h"

namespace velmora {

namespace {

// `source` is written only on success. The returned trees are a copy, so the fixture's streams and
// its located source are independent of each other.
text::TokenStream lexed_or_fail(std::string_view rust_text, text::LexedSource& source) {
  text::Result<text::LexedSource> lexed = text::lex(rust_text, text::LexMode::Input);
  if (!lexed) {
    ADD_FAILURE() << "does not lex: " << lexed.error().message() << "\n  text: " << rust_text;
    return {};
  }
  source = std::move(lexed).value();
  return source.tokens;
}

// The result points into `s` without copying, so the lexed tree must outlive the record that uses
// it.
Text text_of(const std::string& s) { return {s.data(), static_cast<uint32_t>(s.size())}; }

// The records of `top`, appended to `out` as `decode` makes them from a
// buffer: pre-order, a group's close after its contents, trees numbered on
// from `numbered`. `out` has room for all of them, so nothing moves.
void flatten(const text::TokenStream& top, std::vector<TokenTree>& out, uint32_t& numbered) {
  // One entry for each group being walked, with `top` at the bottom. The explicit stack keeps deep
  // nesting off the call stack.
  struct Level {
    const text::TokenStream* trees;
    size_t next;
    size_t open;  // the record of the group being filled
  };
  // The bottom entry's `open` is never used, since the loop ends before a close would be made for
  // it.
  std::vector<Level> stack{{&top, 0, 0}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.trees->size()) {
      // Saved before the pop, which destroys `level`.
      const size_t open = level.open;
      stack.pop_back();
      if (stack.empty()) break;
      TokenTree close;
      close.kind = TokenKind::Close;
      close.flag = out[open].flag;
      close.tree = out[open].tree;
      out.push_back(close);
      // The size counts the open record, the contents and the close: `(a)` gives 3, so open + size
      // is the position just after the group.
      out[open].size = static_cast<uint32_t>(out.size() - open);
      continue;
    }
    const text::TokenTree& t = (*level.trees)[level.next++];
    TokenTree r;
    // A group takes its number before its contents do, and its close record repeats it: in `(a) b`
    // the group is 1, `a` is 2 and `b` is 3.
    r.tree = ++numbered;
    if (const text::Ident* id = t.ident()) {
      r.kind = TokenKind::Ident;
      r.flag = id->is_raw() ? 1 : 0;
      // The raw prefix moves into the flag: `r#type` becomes the text `type` with flag 1.
      r.text = text_of(id->text).sub(id->is_raw() ? 2 : 0);
    } else if (const text::Punct* p = t.punct()) {
      r.kind = TokenKind::Punct;
      r.flag = static_cast<uint8_t>(p->spacing);
      r.ch = p->ch;
    } else if (const text::Literal* l = t.literal()) {
      r.kind = TokenKind::Literal;
      r.text = text_of(l->text);
    } else {
      const text::Group& g = *t.group();
      r.kind = TokenKind::Open;
      r.flag = static_cast<uint8_t>(g.delimiter);
      out.push_back(r);
      stack.push_back({&g.tokens(), 0, out.size() - 1});  // `level` is not used after this
      continue;
    }
    out.push_back(r);
  }
}

}  // namespace

FlatInput::FlatInput(std::string_view rust_text) {
  lexed_.push_back(lexed_or_fail(rust_text, source_));
  build(Route::Buffer);
}

FlatInput::FlatInput(std::vector<text::TokenStream> streams, Route route)
    : lexed_(std::move(streams)) {
  build(route);
}

void FlatInput::build(Route route) {
  if (lexed_.empty() || lexed_.size() > 2) {
    ADD_FAILURE() << "an input is one stream or the attribute's two, not " << lexed_.size();
    // One stream is kept, even if empty, because `lexed` falls back to the first one. The flat
    // streams stay empty and `ok_` stays false.
    lexed_.resize(1);
    return;
  }
  // The item of an attribute is numbered after its arguments' trees.
  if (lexed_.size() == 2) {
    // With 3 trees in the arguments, the item's first tree becomes number 4. This has to come
    // before the index is built, as it replaces the trees that the index points to.
    const auto offset = static_cast<uint32_t>(text::preorder({lexed_[0]}).size());
    lexed_[1] = text::renumbered(lexed_[1], offset);
  }
  numbered_ = text::preorder(lexed_);

  if (route == Route::Direct) {
    size_t records = numbered_.size();
    // A group needs two records, open and close, and any other tree one: `(a) b` is 3 trees and 4
    // records.
    for (const text::TokenTree* t : numbered_) records += t->group() ? 1 : 0;
    // The streams point into `records_`, so it must never grow past this reservation; a
    // reallocation would leave the first stream dangling.
    records_.reserve(records);
    // Shared by both streams, so that the item's numbers go on from the arguments'.
    uint32_t numbered = 0;
    for (size_t i = 0; i < lexed_.size(); ++i) {
      const size_t begin = records_.size();
      flatten(lexed_[i], records_, numbered);
      streams_[i] = {records_.data() + begin, records_.data() + records_.size()};
    }
    ok_ = true;
    return;
  }

  buffer_ = text::input_buffer(lexed_);
  const Decoded decoded = decode(buffer_.data(), buffer_.size(), arena_);
  if (decoded.fault) {
    ADD_FAILURE() << "the input buffer does not decode: " << decoded.fault;
    return;
  }
  if (decoded.nested_too_deeply) {
    ADD_FAILURE() << "the input nests deeper than a buffer may (use Route::Direct): "
                  << std::string(decoded.error.text.data, decoded.error.text.size);
    return;
  }
  for (size_t i = 0; i < lexed_.size(); ++i) streams_[i] = decoded.input.streams[i];
  ok_ = true;
}

TokenStream FlatInput::stream(size_t i) const {
  if (i >= lexed_.size()) {
    ADD_FAILURE() << "no stream " << i << " in an input of " << lexed_.size();
    return {};
  }
  return streams_[i];
}

ParseInput FlatInput::cursor(size_t i) { return ParseInput(stream(i), arena_); }

const text::TokenStream& FlatInput::lexed(size_t i) const {
  if (i >= lexed_.size()) {
    ADD_FAILURE() << "no stream " << i << " in an input of " << lexed_.size();
    return lexed_.front();
  }
  return lexed_[i];
}

text::TokenStream FlatInput::lexed_range(size_t from, size_t to, size_t i) const {
  const text::TokenStream& all = lexed(i);
  if (from > to || to > all.size()) {
    ADD_FAILURE() << "the input has " << all.size() << " trees, no trees " << from << " to " << to;
    // The upper bound is cut to the stream so that the iterators stay valid: trees 2 to 9 of five
    // become 2 to 5.
    to = all.size();
    from = from < to ? from : to;
  }
  return text::TokenStream(all.begin() + static_cast<std::ptrdiff_t>(from),
                           all.begin() + static_cast<std::ptrdiff_t>(to));
}

const text::TokenTree& FlatInput::tree(const TokenTree& t) const {
  if (t.tree == 0 || t.tree > numbered_.size()) {
    ADD_FAILURE() << "tree #" << t.tree << " is not in the input of " << numbered_.size()
                  << " trees";
    // Static, because a reference to it is returned.
    static const text::TokenTree kNone = text::make_ident("<not in the input>");
    return kNone;
  }
  return *numbered_[t.tree - 1];
}

text::TokenStream FlatInput::trees(TokenStream range) const {
  text::TokenStream out;
  // `next` passes over a group's contents, which come along inside the group's own lexed tree.
  for (const TokenTree* t = range.begin; t != range.end; t = t->next()) out.push_back(tree(*t));
  return out;
}

size_t FlatInput::index_of(const TokenTree* t, size_t i) const {
  const TokenStream s = stream(i);
  size_t index = 0;
  for (const TokenTree* at = s.begin; at != s.end; at = at->next(), ++index) {
    if (at == t) return index;
  }
  // The end is no tree, so the loop never meets it; by now `index` is the number of top-level
  // trees.
  if (t == s.end) return index;
  ADD_FAILURE() << "the position is not at a top-level tree of stream " << i;
  return SIZE_MAX;
}

text::TokenStream FlatInput::output(const StreamBuilder& out) const {
  size_t size = 0;
  // The encoded buffer belongs to this function and is released with `std::free` once it has been
  // read back, before a failed reading is reported.
  uint8_t* buffer = encode(out, &size);
  if (!buffer) {
    ADD_FAILURE() << "the output does not encode";
    return {};
  }
  text::HostOutput read = text::read_output(buffer, size, numbered_);
  std::free(buffer);
  if (!read.failure.empty()) {
    ADD_FAILURE() << "the output does not read back: " << read.failure;
    return {};
  }
  return std::move(read.tokens);
}

}  // namespace velmora
