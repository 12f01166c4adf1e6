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
//! crate's `core/` folder, through the unit files of `units/`) into a
//! static library and links it into this crate, so a C++20 compiler is
//! needed at build time. It reads the settings other C/C++ builds of Rust
//! crates read, each also as `VAR_<target>`, `VAR_<target_with_underscores>`
//! and `HOST_VAR`, which come first:
//!
//! - `CXX` names the compiler (default `c++`); it may start with a launcher
//!   and hold arguments, such as `ccache g++` or `sccache clang++`.
//! - `CXXFLAGS` is appended after the build's own flags, so it has the last
//!   word; `AR` names the archiver (default `ar`); `CXXSTDLIB` the C++
//!   runtime to link (empty: none).
//! - The core is optimised as cargo's `OPT_LEVEL` for the proc macro asks
//!   (`-O1` to `-O3`, `-Os`, `-Oz`), level 0 at `-Og`, which compiles nearly
//!   as fast as `-O0` but keeps the core's stack within its bound; debug
//!   information only when cargo asks for it.
//! - The compilers run within cargo's job limit; a compiler without C++20
//!   is reported in one message when a unit does not compile.
//!
//! ```text
//! CXX="ccache clang++" CXXFLAGS=-g cargo build -p velmora-macro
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
