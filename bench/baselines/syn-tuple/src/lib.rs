//! `tuple!(a, b, …)` parsed as syn expressions and re-emitted as `(a, b, …,)`:
//! what a typical syn-based macro crate costs to build and to run.

use proc_macro::TokenStream;
use syn::parse::Parser;
use syn::punctuated::Punctuated;
use syn::{Expr, Token};

#[proc_macro]
pub fn tuple(input: TokenStream) -> TokenStream {
    match Punctuated::<Expr, Token![,]>::parse_terminated.parse(input) {
        Ok(exprs) => {
            let exprs = exprs.iter();
            quote::quote!( ( #(#exprs,)* ) ).into()
        }
        Err(error) => error.to_compile_error().into(),
    }
}
