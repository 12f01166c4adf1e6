//! The static library of the objects, and the lines that link it and the
//! C++ runtime into the crate.

use std::path::Path;

use super::env::Env;

/// `AR` (default `ar`) archives `objects` into `lib<name>.a` in `dir`: the
/// lines that link it, and the C++ runtime that `CXXSTDLIB` names (empty:
/// none), by default the platform's usual one.
pub fn create(env: &mut Env, objects: &[&str], name: &str, dir: &str) -> &'static mut String {
    let ar = match env.program_setting("AR") {
        Some(setting) => setting.value,
        None => "ar",
    };
    let library = super::cat(&[dir, "/lib", name, ".a"]);
    // A fresh archive each time, so that a removed unit leaves no member.
    match std::fs::remove_file(Path::new(library)) {
        Ok(()) => {}
        Err(e) => super::leak_error(e),
    }
    let command = super::process(&[super::compiler::split_words(ar), &["crs", library], objects]);
    match command.status() {
        Ok(status) if status.success() => {}
        Ok(status) => super::fail_on(
            &["`", ar, "` failed to archive the C++ code ("],
            &status,
            ")",
        ),
        Err(e) => super::fail_io(
            &[
                "could not run `",
                ar,
                "` to archive the C++ code (set AR): ",
            ],
            e,
        ),
    }

    let lines = super::text();
    super::push_line(lines, "rustc-link-search=native=", dir);
    super::push_line(lines, "rustc-link-lib=static=", name);
    let runtime = match env.setting("CXXSTDLIB") {
        Some(setting) => super::compiler::trimmed(setting.value),
        None => match super::env::cargo_var("CARGO_CFG_TARGET_OS") {
            "macos" | "ios" | "freebsd" | "openbsd" => "c++",
            _ => "stdc++",
        },
    };
    if !runtime.is_empty() {
        super::push_line(lines, "rustc-link-lib=dylib=", runtime);
    }
    lines
}
