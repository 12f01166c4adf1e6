//! The C++ sources of a folder, and the check that the unit files of a
//! layout include every source of the core once. velmora-expand's build
//! script lists its own sources with `cpp_files`, and the tests check the
//! layouts; the macro's build script, which names its unit files, does not
//! include this file, so that it is not compiled there for nothing.
//!
//! It is a module beside `cxx` (`crate::cxx` is the build module tree).

use crate::cxx::fail_on;
#[cfg(test)]
use crate::cxx::units::Unit;

/// Whether every source under `core/` is in exactly one unit of `layout`,
/// and every file the units include is such a source: the problems found,
/// one per line, or nothing. The tests check both layouts; a user's build
/// does not read the unit files twice.
#[cfg(test)]
pub fn layout_problems(crate_dir: &str, layout: &[Unit]) -> String {
    let core = normal(&format!("{crate_dir}/core"));
    let mut included = Vec::new();
    for unit in layout {
        includes(&format!("{crate_dir}/{}", unit.source), &mut included);
    }
    let sources = cpp_files(&core, true);
    let mut problems = String::new();
    for source in &sources {
        let count = included.iter().filter(|path| *path == source).count();
        if count != 1 {
            problems.push_str(&format!(
                "\n  {source} is in {count} unit files (it must be in one)"
            ));
        }
    }
    for path in &included {
        if !sources.contains(path) {
            problems.push_str(&format!(
                "\n  a unit file includes {path}, which is no source under {core}"
            ));
        }
    }
    problems
}

/// Adds to `found` the files that `unit` includes (`#include "…"` lines,
/// relative to its folder).
#[cfg(test)]
fn includes(unit: &str, found: &mut Vec<String>) {
    let text = match std::fs::read_to_string(unit) {
        Ok(text) => text,
        Err(e) => fail_on(&["cannot read ", unit, ": "], &e, ""),
    };
    let dir = match unit.rfind('/') {
        Some(end) => &unit[..end],
        None => ".",
    };
    for line in text.lines() {
        if let Some(rest) = line.strip_prefix("#include \"") {
            let relative = match rest.strip_suffix('"') {
                Some(relative) => relative,
                None => rest,
            };
            found.push(normal(&format!("{dir}/{relative}")));
        }
    }
}

/// Every `.cpp` file in `root`, and in its subfolders when `recursive`.
pub fn cpp_files(root: &str, recursive: bool) -> Vec<String> {
    let mut found = Vec::new();
    let mut dirs = vec![root.to_owned()];
    while let Some(dir) = dirs.pop() {
        let entries = match std::fs::read_dir(dir.as_str()) {
            Ok(entries) => entries,
            Err(e) => fail_on(&["cannot read ", &dir, ": "], &e, ""),
        };
        for entry in entries {
            let Ok(entry) = entry else { continue };
            let name = entry.file_name();
            let Some(name) = name.to_str() else { continue };
            let path = normal(&format!("{dir}/{name}"));
            if entry.path().is_dir() {
                if recursive {
                    dirs.push(path);
                }
            } else if name.ends_with(".cpp") {
                found.push(path);
            }
        }
    }
    found
}

/// `path` with `.` steps and `dir/..` pairs taken out, so that two
/// spellings of one file compare equal.
pub fn normal(path: &str) -> String {
    let mut parts: Vec<&str> = Vec::new();
    for part in path.split('/') {
        match part {
            "" | "." => {}
            ".." if !parts.is_empty() && parts[parts.len() - 1] != ".." => {
                parts.pop();
            }
            _ => parts.push(part),
        }
    }
    let mut out = String::new();
    for part in parts {
        if !out.is_empty() {
            out.push('/');
        }
        out.push_str(part);
    }
    if out.is_empty() {
        out.push('.');
    }
    out
}
