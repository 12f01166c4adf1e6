//! The translation units: the core's unit files, committed under the
//! crate's `units/` folder, each of which includes a share of the sources
//! under `core/` by relative path.
//!
//! A few units, compiled side by side, take less CPU than one per source and
//! no more wall time. So two sources must not define file-local helpers of
//! the same name; the CMake target `velmora_core_one_unit` checks that none
//! do, and `layout_problems` (run by the tests) that every source is in one
//! unit of each layout.
//!
//! Paths are `/`-separated strings relative to the package folder.

use super::cat;

pub struct Unit {
    /// The file the compiler reads.
    pub source: String,
    /// The name of its object file, unique in one library.
    pub object: String,
    /// Cold code is optimised less (see `compiler::optimisation`).
    pub cold: bool,
}

/// The core's unit files for a build that runs up to `jobs` compilers at
/// once, and whether each is cold. The sources are spread over the units by
/// their measured compile time, so that the units take about as long as
/// each other: two for up to three compilers, six for four or more. The
/// core includes no standard header but a few small C ones, so a unit costs
/// little more than its own lines: more units cost almost no more CPU, and
/// the wall time of the C++ is that of the longest unit.
pub fn core_units(crate_dir: &str, jobs: usize) -> Vec<Unit> {
    if jobs >= 4 {
        units_of(crate_dir, &WIDE_UNITS)
    } else {
        units_of(crate_dir, &NARROW_UNITS)
    }
}

pub const NARROW_UNITS: [(&str, bool); 2] = [("narrow_1", false), ("narrow_2", false)];
pub const WIDE_UNITS: [(&str, bool); 6] = [
    ("wide_1", false),
    ("wide_2", false),
    ("wide_3", false),
    ("wide_4", false),
    ("wide_5", false),
    ("wide_6", false),
];

/// The units named in `layout`, for the velmora-macro package folder
/// `crate_dir` (`.`, or a path in normal form from another package).
pub fn units_of(crate_dir: &str, layout: &[(&str, bool)]) -> Vec<Unit> {
    let prefix = if crate_dir == "." {
        String::new()
    } else {
        cat(&[crate_dir, "/"])
    };
    let core = cat(&[&prefix, "core"]);
    if !std::path::Path::new(core.as_str()).is_dir() {
        super::fail(&["the C++ core is missing: no folder ", &core]);
    }
    let mut units = Vec::new();
    for &(name, cold) in layout {
        units.push(Unit {
            source: cat(&[&prefix, "units/", name, ".cpp"]),
            object: cat(&["core-", name]),
            cold,
        });
    }
    units
}

/// Whether every source under `core/` is in exactly one unit of `layout`,
/// and every file the units include is such a source: the problems found,
/// one per line, or nothing. The tests check both layouts; a user's build
/// does not read the unit files twice.
#[cfg(test)]
pub fn layout_problems(crate_dir: &str, layout: &[(&str, bool)]) -> String {
    let core = normal(&format!("{crate_dir}/core"));
    let mut included = Vec::new();
    for unit in units_of(crate_dir, layout) {
        includes(&unit.source, &mut included);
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
        Err(e) => super::fail_on(&["cannot read ", unit, ": "], &e, ""),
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
/// velmora-expand's build script lists its own sources with it, and the
/// tests the core's; the macro's build script has no use for it.
#[cfg_attr(not(test), allow(dead_code))]
pub fn cpp_files(root: &str, recursive: bool) -> Vec<String> {
    let mut found = Vec::new();
    let mut dirs = vec![root.to_owned()];
    while let Some(dir) = dirs.pop() {
        let entries = match std::fs::read_dir(dir.as_str()) {
            Ok(entries) => entries,
            Err(e) => super::fail_on(&["cannot read ", &dir, ": "], &e, ""),
        };
        for entry in entries {
            let Ok(entry) = entry else { continue };
            let name = entry.file_name();
            let Some(name) = name.to_str() else { continue };
            let path = normal(&cat(&[&dir, "/", name]));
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
#[cfg_attr(not(test), allow(dead_code))]
pub fn normal(path: &str) -> String {
    let mut parts: Vec<&str> = Vec::new();
    let bytes = path.as_bytes();
    let mut start = 0;
    for end in 0..bytes.len() + 1 {
        if end < bytes.len() && bytes[end] != b'/' {
            continue;
        }
        let part = &path[start..end];
        start = end + 1;
        match part {
            "" | "." => {}
            ".." if !parts.is_empty() && parts[parts.len() - 1] != ".." => {
                parts.pop();
            }
            _ => parts.push(part),
        }
    }
    if parts.is_empty() {
        return ".".to_owned();
    }
    let mut out = String::new();
    for part in parts {
        if !out.is_empty() {
            out.push('/');
        }
        out.push_str(part);
    }
    out
}
