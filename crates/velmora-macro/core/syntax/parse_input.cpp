#include "syntax/parse_input.h"

namespace velmora {

bool ParseInput::peek_ident(std::string_view text, size_t n) const {
  const TokenTree* t = peek(n);
  return t && t->is_ident(text);
}

bool ParseInput::peek_punct(std::string_view op, size_t n) const {
  for (size_t i = 0; i < op.size(); ++i) {
    const TokenTree* t = peek(n + i);
    const Punct* p = t ? t->punct() : nullptr;
    if (!p || p->ch != op[i]) return false;
    if (i + 1 < op.size() && p->spacing != Spacing::Joint) return false;
  }
  return !op.empty();
}

bool ParseInput::peek_punct_exact(std::string_view op, size_t n) const {
  if (!peek_punct(op, n)) return false;
  const Punct* last = peek(n + op.size() - 1)->punct();
  if (last->spacing != Spacing::Joint) return true;
  const TokenTree* next = peek(n + op.size());
  const Punct* p = next ? next->punct() : nullptr;
  if (!p) return true;
  // Does `op` followed by `p` start a longer Rust operator?
  static constexpr std::string_view kLonger[] = {
      "::", "->", "=>", "==", "!=", "<=", ">=",  "&&",  "||", "+=",  "-=",  "*=", "/=",
      "%=", "^=", "&=", "|=", "<<", ">>", "<<=", ">>=", "..", "...", "..=", "<-", "##"};
  std::string longer(op);
  longer.push_back(p->ch);
  for (std::string_view candidate : kLonger) {
    if (candidate.substr(0, longer.size()) == longer) return false;
  }
  return true;
}

bool ParseInput::peek_group(Delimiter d, size_t n) const {
  const TokenTree* t = peek(n);
  const Group* g = t ? t->group() : nullptr;
  return g && g->delimiter == d;
}

bool ParseInput::eat_punct(std::string_view op) {
  if (!peek_punct(op)) return false;
  pos_ += op.size();
  return true;
}

bool ParseInput::eat_ident(std::string_view text) {
  if (!peek_ident(text)) return false;
  ++pos_;
  return true;
}

Status ParseInput::expect_punct(std::string_view op) {
  if (eat_punct(op)) return success();
  std::string message = "expected `";
  message += op;
  message += '`';
  return error(message);
}

ParseInput ParseInput::enter_group() const {
  const Group& g = *pos_->group();
  const TokenStream& inner = g.tokens();
  return ParseInput(inner.data(), inner.data() + inner.size(), g.span_close(), depth_);
}

Span ParseInput::span() const {
  if (is_empty()) return end_span_;
  if (const Group* g = pos_->group()) return g->span_open();
  return pos_->span();
}

SyntaxError ParseInput::error(std::string_view message) const {
  if (is_empty()) {
    std::string text = "unexpected end of input, ";
    text += message;
    return SyntaxError(std::move(text), end_span_);
  }
  return SyntaxError(std::string(message), span());
}

}  // namespace velmora
