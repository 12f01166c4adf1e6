//! The procedural macros behind the `velmora` crates. Each entry point hands
//! its token stream(s) to the C++ core in one call and returns the stream
//! that the core writes; users reach them through the `velmora` and
//! `velmora-test` wrappers, which bind `__velmora_crate` first.

extern crate proc_macro;

mod bridge;

use bridge::Macro;
use proc_macro::TokenStream;

/// The `join!` macro.
#[proc_macro]
pub fn join_internal(input: TokenStream) -> TokenStream {
    bridge::expand(Macro::Join, [input])
}

/// The `try_join!` macro.
#[proc_macro]
pub fn try_join_internal(input: TokenStream) -> TokenStream {
    bridge::expand(Macro::TryJoin, [input])
}

/// The `select!` macro.
#[proc_macro]
pub fn select_internal(input: TokenStream) -> TokenStream {
    bridge::expand(Macro::Select, [input])
}

/// The `select_biased!` macro.
#[proc_macro]
pub fn select_biased_internal(input: TokenStream) -> TokenStream {
    bridge::expand(Macro::SelectBiased, [input])
}

#[proc_macro_attribute]
pub fn test_internal(args: TokenStream, item: TokenStream) -> TokenStream {
    bridge::expand(Macro::Test, [args, item])
}

/// The `stream_select!` macro.
#[proc_macro]
pub fn stream_select_internal(input: TokenStream) -> TokenStream {
    bridge::expand(Macro::StreamSelect, [input])
}
