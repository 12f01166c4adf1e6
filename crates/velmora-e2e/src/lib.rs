//! Support for the end-to-end tests: finding the built crates, reading
//! rustc's and cargo's JSON messages, the compile-fail fixture annotations,
//! and reading the macro library's ELF file. The tests themselves live in
//! `tests/`, the compile-fail fixtures in `compile-fail/`.

pub mod artifacts;
pub mod elf;
pub mod fixture;
pub mod json;
