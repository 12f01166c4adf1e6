/*
 * Stores a token as a tagged union and keeps token streams in heap nodes that several handles can
 * share. `kind_` names the one live union member: constructors set it along with the member, and
 * copying, destruction and the span and origin accessors switch on it, so a new kind needs a case
 * in each switch. Handles count themselves atomically, and the last one to let go frees the node.
 * Comparison looks at contents, not at which node holds them.
 */
#include "text/token_tree.h"

#include <new>
#include <utility>

namespace velmora::text {

namespace {
// Returned by reference for a handle without a node, so it has to outlive every caller.
const TokenStream kEmptyStream;
}

struct SharedStream::Node {
  TokenStream tokens;
  // Handles that refer to this node, less one: a node starts with one.
  unsigned long others = 0;
};

SharedStream::SharedStream(TokenStream tokens) : node_(new Node{std::move(tokens)}) {}

SharedStream& SharedStream::operator=(const SharedStream& other) noexcept {
  Node* node = other.node_;  // read first: `other` may be this handle
  // Retaining before releasing keeps the node alive when both handles share it: on self-assignment
  // of a sole handle `others` goes 0, 1, 0 and nothing is freed.
  other.retain();
  release();
  node_ = node;
  return *this;
}

SharedStream& SharedStream::operator=(SharedStream&& other) noexcept {
  // Without this test a self-move would release the node and leave the handle empty. Otherwise
  // `other` ends without a node and reads as an empty stream.
  if (this != &other) {
    release();
    node_ = other.node_;
    other.node_ = nullptr;
  }
  return *this;
}

const TokenStream& SharedStream::operator*() const { return node_ ? node_->tokens : kEmptyStream; }

void SharedStream::retain() const noexcept {
  // Relaxed is enough here: the caller already has a handle on the node, so the count cannot run
  // out meanwhile.
  if (node_) __atomic_fetch_add(&node_->others, 1, __ATOMIC_RELAXED);
}

// The subtraction returns the count before it. With two handles `others` is 1: the first release
// reads 1 and leaves 0, the second reads 0 and deletes. Clearing `node_` first makes a repeated
// release do nothing.
void SharedStream::release() noexcept {
  Node* node = node_;
  node_ = nullptr;
  // The last handle frees the node; acquire-release orders every other
  // handle's use of the stream before that.
  if (node && __atomic_fetch_sub(&node->others, 1, __ATOMIC_ACQ_REL) == 0) delete node;
}

Group::Group(Delimiter d, TokenStream inner, Span s)
    : delimiter(d), stream(std::move(inner)), span(s) {}

// Only a located whole-group span is narrowed: tree 3, Whole becomes tree 3, Open with the same
// resolution. A call-site span, or one that already names a part, comes back unchanged.
Span Group::span_open() const {
  return span.is_call_site() || span.part != SpanPart::Whole
             ? span
             : Span{span.tree, SpanPart::Open, span.resolution};
}

Span Group::span_close() const {
  return span.is_call_site() || span.part != SpanPart::Whole
             ? span
             : Span{span.tree, SpanPart::Close, span.resolution};
}

// The cheap fields are compared first. Comparing the tokens comes back here for nested groups, so
// stack use grows with nesting depth.
bool operator==(const Group& a, const Group& b) {
  return a.delimiter == b.delimiter && a.span == b.span && a.origin == b.origin &&
         a.tokens() == b.tokens();
}

TokenTree::TokenTree(Ident v) : kind_(TokenKind::Ident) { new (&ident_) Ident(std::move(v)); }
TokenTree::TokenTree(Punct v) : kind_(TokenKind::Punct) { new (&punct_) Punct(v); }
TokenTree::TokenTree(Literal v) : kind_(TokenKind::Literal) {
  new (&literal_) Literal(std::move(v));
}
TokenTree::TokenTree(Group v) : kind_(TokenKind::Group) { new (&group_) Group(std::move(v)); }

TokenTree::TokenTree(const TokenTree& other) { construct_from(other); }
TokenTree::TokenTree(TokenTree&& other) noexcept { construct_from(std::move(other)); }

TokenTree& TokenTree::operator=(const TokenTree& other) {
  if (this != &other) {
    // The copy is finished before the old member is destroyed, so a failed allocation leaves this
    // tree as it was, and `other` may sit inside this tree's own group.
    TokenTree copy(other);
    *this = std::move(copy);
  }
  return *this;
}

TokenTree& TokenTree::operator=(TokenTree&& other) noexcept {
  if (this != &other) {
    destroy();
    construct_from(std::move(other));
  }
  return *this;
}

TokenTree::~TokenTree() { destroy(); }

// Builds into raw storage without destroying anything, so no member may be alive here: call it
// from a constructor or right after destroy().
void TokenTree::construct_from(const TokenTree& other) {
  kind_ = other.kind_;
  switch (kind_) {
    case TokenKind::Ident: new (&ident_) Ident(other.ident_); break;
    case TokenKind::Punct: new (&punct_) Punct(other.punct_); break;
    case TokenKind::Literal: new (&literal_) Literal(other.literal_); break;
    case TokenKind::Group: new (&group_) Group(other.group_); break;
  }
}

// `other` keeps its kind and a moved-from member, which its own destructor still has to destroy.
void TokenTree::construct_from(TokenTree&& other) noexcept {
  kind_ = other.kind_;
  switch (kind_) {
    case TokenKind::Ident: new (&ident_) Ident(std::move(other.ident_)); break;
    case TokenKind::Punct: new (&punct_) Punct(other.punct_); break;
    case TokenKind::Literal: new (&literal_) Literal(std::move(other.literal_)); break;
    case TokenKind::Group: new (&group_) Group(std::move(other.group_)); break;
  }
}

// Leaves `kind_` as it was although the member is gone, so construct_from() or the end of the
// object must follow. Punct gets no destructor call and therefore must not own anything.
void TokenTree::destroy() noexcept {
  switch (kind_) {
    case TokenKind::Ident: ident_.~Ident(); break;
    case TokenKind::Punct: break;
    case TokenKind::Literal: literal_.~Literal(); break;
    case TokenKind::Group: group_.~Group(); break;
  }
}

Span TokenTree::span() const {
  switch (kind_) {
    case TokenKind::Ident: return ident_.span;
    case TokenKind::Punct: return punct_.span;
    case TokenKind::Literal: return literal_.span;
    case TokenKind::Group: return group_.span;
  }
  return {};
}

uint32_t TokenTree::origin() const {
  switch (kind_) {
    case TokenKind::Ident: return ident_.origin;
    case TokenKind::Punct: return punct_.origin;
    case TokenKind::Literal: return literal_.origin;
    case TokenKind::Group: return group_.origin;
  }
  return 0;
}

// Changes this tree alone; the trees inside a group keep their own spans and origins.
void TokenTree::set_span(Span s, uint32_t origin) {
  auto assign = [s, origin](auto& t) {
    t.span = s;
    t.origin = origin;
  };
  switch (kind_) {
    case TokenKind::Ident: assign(ident_); break;
    case TokenKind::Punct: assign(punct_); break;
    case TokenKind::Literal: assign(literal_); break;
    case TokenKind::Group: assign(group_); break;
  }
}

bool TokenTree::is_ident(std::string_view text) const {
  return kind_ == TokenKind::Ident && ident_.text == text;
}

// Spacing is ignored, so a joint and an alone `:` both match.
bool TokenTree::is_punct(char c) const { return kind_ == TokenKind::Punct && punct_.ch == c; }

bool operator==(const TokenTree& a, const TokenTree& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case TokenKind::Ident: return a.ident_ == b.ident_;
    case TokenKind::Punct: return a.punct_ == b.punct_;
    case TokenKind::Literal: return a.literal_ == b.literal_;
    case TokenKind::Group: return a.group_ == b.group_;
  }
  return false;
}

// The last field is the origin; 0 marks a token that is not a tree of the macro's input.
Ident make_ident(std::string_view text, Span span) { return Ident{std::string(text), span, 0}; }

Punct make_punct(char ch, Spacing spacing, Span span) { return Punct{ch, spacing, span, 0}; }

Literal make_literal(std::string_view text, Span span) {
  return Literal{std::string(text), span, 0};
}

void append(TokenStream& out, const TokenStream& tail) {
  out.insert(out.end(), tail.begin(), tail.end());
}

void append(TokenStream& out, TokenStream&& tail) {
  // An empty `out` takes over the whole stream at once; otherwise the trees are moved one by one
  // and `tail` keeps its moved-from elements.
  if (out.empty()) {
    out = std::move(tail);
    return;
  }
  out.insert(out.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
}

}  // namespace velmora::text
