#include "text/listing.h"

#include <sstream>
#include <string_view>

namespace velmora::text {

namespace {

std::string_view delimiters(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return "( … )";
    case Delimiter::Brace: return "{ … }";
    case Delimiter::Bracket: return "[ … ]";
    case Delimiter::None: return "(none)";
  }
  return "";
}

// Where a span points; a group's opening and closing delimiter are told
// apart from the whole group (the opening one starts where it does).
std::string span_text(Span span, const Locator& where) {
  switch (span.part) {
    case SpanPart::Whole: return where(span);
    case SpanPart::Open: return where(span) + " open";
    case SpanPart::Close: return where(span) + " close";
  }
  return where(span);
}

void list(const TokenStream& stream, const Locator& where, int depth, std::string& out) {
  for (const TokenTree& t : stream) {
    static constexpr std::string_view kKinds[] = {"Ident", "Punct", "Literal", "Group"};
    const std::string_view kind = kKinds[static_cast<size_t>(t.kind())];
    std::string text;
    std::string spacing;
    if (const Ident* id = t.ident()) text = id->text;
    if (const Literal* lit = t.literal()) text = lit->text;
    if (const Group* g = t.group()) text = delimiters(g->delimiter);
    if (const Punct* p = t.punct()) {
      text = std::string(1, p->ch);
      spacing = p->spacing == Spacing::Joint ? "joint" : "alone";
    }
    std::ostringstream line;
    line << std::string(2 * depth, ' ') << kind << std::string(8 - kind.size(), ' ') << text;
    if (!spacing.empty()) line << "  " << spacing;
    line << "  " << span_text(t.span(), where);
    // The input's own tree, which the compiler gets back as it came; or a
    // token the macro wrote, placed at the user's: it resolves at the call
    // site.
    if (t.origin() != 0) {
      line << "  input";
    } else if (t.span().is_located()) {
      line << "  placed";
    }
    line << "\n";
    out += line.str();
    if (const Group* g = t.group()) list(g->tokens(), where, depth + 1, out);
  }
}

}  // namespace

std::string token_listing(const TokenStream& stream, const Locator& where) {
  std::string out;
  list(stream, where, 0, out);
  return out;
}

}  // namespace velmora::text
