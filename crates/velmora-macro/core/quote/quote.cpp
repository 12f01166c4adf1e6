#include "quote/quote.h"

#include <string>

#include "text/lexer.h"

namespace velmora {

// A template after lexing: literal tokens, placeholders, groups that hold
// placeholders, and repetitions.
//
//     let mut #fut = f(#expr);   →  Token(let) Token(mut) Placeholder(fut)
//                                   Token(=) Token(f) Group(( Placeholder(expr) )) Token(;)
struct Template::Node {
  enum class Kind : uint8_t { Token, Group, Placeholder, Repeat };
  Kind kind;
  // Token: the tree itself (a group without placeholders is one prebuilt
  // tree). Group: a tree carrying the delimiter and span. Repeat: the
  // separator punctuation, if any.
  std::optional<TokenTree> tree;
  std::string name;            // Placeholder
  std::vector<Node> children;  // Group, Repeat
};

namespace {

using Node = Template::Node;

[[noreturn]] void fault(const std::string& what) { internal_fault("template: " + what); }

bool has_placeholders(const std::vector<Node>& nodes) {
  for (const Node& n : nodes) {
    if (n.kind != Node::Kind::Token) return true;
  }
  return false;
}

TokenStream plain_tokens(std::vector<Node>& nodes) {
  TokenStream out;
  out.reserve(nodes.size());
  for (Node& n : nodes) out.push_back(std::move(*n.tree));
  return out;
}

std::vector<Node> compile(const TokenStream& tokens, size_t depth) {
  if (depth > 64) fault("nested too deeply");
  std::vector<Node> nodes;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const TokenTree& t = tokens[i];
    if (t.is_punct('#') && i + 1 < tokens.size()) {
      const TokenTree& next = tokens[i + 1];
      if (const Ident* id = next.ident()) {
        nodes.push_back(Node{Node::Kind::Placeholder, std::nullopt, id->text, {}});
        ++i;
        continue;
      }
      const Group* g = next.group();
      if (g && g->delimiter == Delimiter::Parenthesis) {
        // `#( … )*` or `#( … ) SEP *`
        Node repeat{Node::Kind::Repeat, std::nullopt, {}, compile(g->tokens(), depth + 1)};
        size_t j = i + 2;
        if (j < tokens.size() && !tokens[j].is_punct('*') && tokens[j].punct()) {
          repeat.tree = tokens[j];
          ++j;
        }
        if (j >= tokens.size() || !tokens[j].is_punct('*')) fault("`#( … )` without `*`");
        nodes.push_back(std::move(repeat));
        i = j;
        continue;
      }
    }
    if (const Group* g = t.group()) {
      std::vector<Node> inner = compile(g->tokens(), depth + 1);
      if (has_placeholders(inner)) {
        nodes.push_back(Node{Node::Kind::Group, t, {}, std::move(inner)});
      } else {
        nodes.push_back(Node{Node::Kind::Token,
                             TokenTree(Group(g->delimiter, plain_tokens(inner), g->span)),
                             {},
                             {}});
      }
      continue;
    }
    nodes.push_back(Node{Node::Kind::Token, t, {}, {}});
  }
  return nodes;
}

const Fragment& lookup(std::initializer_list<Binding> bindings, const std::string& name) {
  for (const Binding& b : bindings) {
    if (b.name == name) return b.value;
  }
  fault("no value for `#" + name + "`");
}

// The common length of the lists that a repetition names.
size_t repeat_count(const std::vector<Node>& nodes, std::initializer_list<Binding> bindings,
                    std::optional<size_t> count = std::nullopt) {
  for (const Node& n : nodes) {
    if (n.kind == Node::Kind::Placeholder) {
      const Fragment& f = lookup(bindings, n.name);
      if (!f.is_list()) continue;
      if (count && *count != f.size()) fault("lists of unequal length in `#( … )*`");
      count = f.size();
    } else if (n.kind == Node::Kind::Group) {
      count = repeat_count(n.children, bindings, count);
    }
  }
  return count.value_or(0);
}

void render_nodes(const std::vector<Node>& nodes, std::initializer_list<Binding> bindings,
                  std::optional<size_t> index, TokenStream& out) {
  for (const Node& n : nodes) {
    switch (n.kind) {
      case Node::Kind::Token: out.push_back(*n.tree); break;
      case Node::Kind::Placeholder: {
        const Fragment& f = lookup(bindings, n.name);
        if (!f.is_list()) {
          f.emit(out);
        } else if (index) {
          f.emit(out, *index);
        } else {
          fault("list `#" + n.name + "` outside `#( … )*`");
        }
        break;
      }
      case Node::Kind::Group: {
        const Group& g = *n.tree->group();
        TokenStream inner;
        inner.reserve(n.children.size());  // at least one token per node
        render_nodes(n.children, bindings, index, inner);
        out.push_back(Group(g.delimiter, std::move(inner), g.span));
        break;
      }
      case Node::Kind::Repeat: {
        if (index) fault("nested `#( … )*`");
        size_t count = repeat_count(n.children, bindings);
        for (size_t i = 0; i < count; ++i) {
          if (i > 0 && n.tree) out.push_back(*n.tree);
          render_nodes(n.children, bindings, i, out);
        }
        break;
      }
    }
  }
}

}  // namespace

void Fragment::emit(TokenStream& out) const {
  switch (kind_) {
    case Kind::Ident: out.push_back(*static_cast<const Ident*>(ptr_)); return;
    case Kind::Tree: out.push_back(*static_cast<const TokenTree*>(ptr_)); return;
    case Kind::Stream: append(out, *static_cast<const TokenStream*>(ptr_)); return;
    default: fault("a list used as a single value");
  }
}

void Fragment::emit(TokenStream& out, size_t i) const {
  if (i >= size_) fault("list index out of range");
  switch (kind_) {
    case Kind::IdentList: out.push_back((*static_cast<const std::vector<Ident>*>(ptr_))[i]); return;
    case Kind::StreamList:
      append(out, (*static_cast<const std::vector<TokenStream>*>(ptr_))[i]);
      return;
    case Kind::NodeList: append(out, element_(ptr_, i)); return;
    default: fault("a single value used as a list");
  }
}

Template::Template(std::string_view source) {
  Result<LexedSource> lexed = lex(source, LexMode::Template);
  if (!lexed) fault("does not lex: " + lexed.error().message());
  nodes_ = compile(lexed->tokens, 0);
}

Template::~Template() = default;

TokenStream Template::render(std::initializer_list<Binding> bindings) const {
  TokenStream out;
  out.reserve(nodes_.size());
  render_into(out, bindings);
  return out;
}

void Template::render_into(TokenStream& out, std::initializer_list<Binding> bindings) const {
  render_nodes(nodes_, bindings, std::nullopt, out);
}

void respan_built(TokenStream& stream, Span span) {
  for (TokenTree& t : stream) {
    if (t.origin() != 0) continue;
    if (const Group* g = t.group()) {
      TokenStream inner = g->tokens();
      respan_built(inner, span);
      Span s = g->span.is_call_site() ? span : g->span;
      t = TokenTree(Group(g->delimiter, std::move(inner), s));
    } else if (t.span().is_call_site()) {
      t.set_span(span);
    }
  }
}

Span location_of(const TokenStream& node) {
  return node.empty() ? Span::call_site() : node.front().span();
}

void place_at(TokenStream& piece, Span at) {
  if (!at.is_call_site()) respan_built(piece, Span::located_at(at));
}

TokenStream placed_at(TokenStream piece, Span at) {
  place_at(piece, at);
  return piece;
}

Ident numbered_ident(std::string_view prefix, size_t index, Span span) {
  std::string text(prefix);
  text += std::to_string(index);
  return Ident{std::move(text), span, 0};
}

}  // namespace velmora
