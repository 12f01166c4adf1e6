//! The static library of the objects, and the lines that link it and the
//! C++ runtime into the crate.

use std::path::Path;

use super::env::Env;

/// `AR` (default `ar`) archives `objects` into `lib<name>.a` in `dir`: the
/// lines that link it, and the C++ runtime that `CXXSTDLIB` names (empty:
/// none), by default the platform's usual one.
pub fn create(env: &mut Env, objects: &[String], name: &str, dir: &str) -> String {
    let ar = match env.program_setting("AR") {
        Some(setting) => setting.value,
        None => "ar".to_owned(),
    };
    let words = super::compiler::split_words(&ar);
    let library = super::cat(&[dir, "/lib", name, ".a"]);
    // A fresh archive each time, so that a removed unit leaves no member.
    let _ = std::fs::remove_file(Path::new(library.as_str()));
    let mut argv = super::compiler::strs(&words);
    argv.push("crs");
    argv.push(&library);
    for object in objects {
        argv.push(object);
    }
    match super::process(&argv).status() {
        Ok(status) if status.success() => {}
        Ok(status) => super::fail_on(
            &["`", &ar, "` failed to archive the C++ code ("],
            &status,
            ")",
        ),
        Err(e) => super::fail_on(
            &[
                "could not run `",
                &ar,
                "` to archive the C++ code (set AR): ",
            ],
            &e,
            "",
        ),
    }

    let mut lines = String::new();
    super::push_line(&mut lines, "rustc-link-search=native=", dir);
    super::push_line(&mut lines, "rustc-link-lib=static=", name);
    let runtime = match env.setting("CXXSTDLIB") {
        Some(setting) => super::compiler::trimmed(&setting.value).to_owned(),
        None => match super::env::cargo_var("CARGO_CFG_TARGET_OS").as_str() {
            "macos" | "ios" | "freebsd" | "openbsd" => "c++".to_owned(),
            _ => "stdc++".to_owned(),
        },
    };
    if !runtime.is_empty() {
        super::push_line(&mut lines, "rustc-link-lib=dylib=", &runtime);
    }
    lines
}
