//! The static library of the objects, and the lines that link it and the
//! C++ runtime into the crate.

use std::process::Command;

use super::env::Env;
use super::schedule::Objects;

/// `AR` (default `ar`) archives the objects into `library`.
pub fn create(env: &mut Env, objects: &Objects, library: &str) {
    let ar = match env.program_setting("AR") {
        Some(setting) => setting.value,
        None => "ar".to_owned(),
    };
    let words = super::compiler::split_words(&ar);
    // A fresh archive each time, so that a removed unit leaves no member.
    let _ = std::fs::remove_file(library);
    let mut command = Command::new(words[0].as_str());
    command.args(&words[1..]).arg("crs").arg(library);
    for object in &objects.paths {
        command.arg(object.as_str());
    }
    let status = match command.status() {
        Ok(status) => status,
        Err(e) => super::fail(&format!(
            "could not run `{ar}` to archive the C++ code (set AR): {e}"
        )),
    };
    if !status.success() {
        super::fail(&format!("`{ar}` failed to archive the C++ code ({status})"));
    }
}

/// Links `lib<name>.a` from `dir`, and the C++ runtime that `CXXSTDLIB`
/// names (empty: none), by default the platform's usual one.
pub fn link(env: &mut Env, name: &str, dir: &str) {
    println!("cargo:rustc-link-search=native={dir}");
    println!("cargo:rustc-link-lib=static={name}");
    let runtime = match env.setting("CXXSTDLIB") {
        Some(setting) => setting.value.trim().to_owned(),
        None => match env.cargo("CARGO_CFG_TARGET_OS").as_str() {
            "macos" | "ios" | "freebsd" | "openbsd" => "c++".to_owned(),
            _ => "stdc++".to_owned(),
        },
    };
    if !runtime.is_empty() {
        println!("cargo:rustc-link-lib=dylib={runtime}");
    }
}
