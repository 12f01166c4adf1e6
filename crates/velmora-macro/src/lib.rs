//! The procedural macros behind the `velmora` crates: the implementation of
//! `join!`, `try_join!`, `select!`, `select_biased!` and `stream_select!`
//! (re-exported, wrapped, by the `velmora` crate) and of the
//! `#[velmora_test::test]` attribute (re-exported by `velmora-test`).
//!
//! Do not depend on this crate directly: the entry points here expect the
//! caller to have bound the name `__velmora_crate` to `velmora`'s private
//! item root, which the wrappers in `velmora` do.
//!
//! # How it works
//!
//! Each entry point hands its token stream(s) to a core written in C++20 in
//! one call over a C interface and returns the stream that the core writes.
//! The core holds a Rust token model, a parser of Rust syntax over token
//! trees, a quasi-quotation facility and the six expanders; a malformed
//! input becomes a `compile_error!` at the offending token. Nothing of it
//! runs in the program being compiled.
//!
//! # Building
//!
//! The build script compiles the core (every `.cpp` file under the
//! crate's `core/` folder) into a static library and links it into
//! this crate, so a C++20 compiler is needed at build time:
//!
//! - `CXX` names it (default `c++`); it may hold a launcher and arguments,
//!   such as `ccache g++`.
//! - `CXXFLAGS` is appended after the build's own flags, so it has the last
//!   word; `AR` names the archiver (default `ar`).
//! - The core is always built optimised, also in the dev profile, because it
//!   runs at every macro expansion of every build that uses it.
//!
//! ```text
//! CXX=clang++ CXXFLAGS=-g cargo build -p velmora-macro
//! ```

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
