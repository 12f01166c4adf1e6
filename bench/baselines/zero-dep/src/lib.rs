//! The limits of a macro with no dependencies: `rebuild_tuple!` walks its
//! input and rebuilds every token (as any macro that inspects its input must
//! at least do); `wrap_tuple!` only wraps the input in parentheses.

use proc_macro::{Delimiter, Group, Ident, Punct, TokenStream, TokenTree};

#[proc_macro]
pub fn rebuild_tuple(input: TokenStream) -> TokenStream {
    TokenTree::Group(Group::new(Delimiter::Parenthesis, rebuild(input))).into()
}

#[proc_macro]
pub fn wrap_tuple(input: TokenStream) -> TokenStream {
    TokenTree::Group(Group::new(Delimiter::Parenthesis, input)).into()
}

fn rebuild(stream: TokenStream) -> TokenStream {
    stream
        .into_iter()
        .map(|tree| match tree {
            TokenTree::Group(g) => {
                let mut copy = Group::new(g.delimiter(), rebuild(g.stream()));
                copy.set_span(g.span());
                TokenTree::Group(copy)
            }
            TokenTree::Ident(i) => TokenTree::Ident(Ident::new(&i.to_string(), i.span())),
            TokenTree::Punct(p) => {
                let mut copy = Punct::new(p.as_char(), p.spacing());
                copy.set_span(p.span());
                TokenTree::Punct(copy)
            }
            TokenTree::Literal(l) => TokenTree::Literal(l),
        })
        .collect()
}
