//! The translation units: the core's unit files, committed under the
//! crate's `units/` folder, each of which includes a share of the sources
//! under `core/` by relative path.
//!
//! Every unit parses the standard headers again, which costs about as much
//! as a few hundred lines of the core's own code: a few units, compiled side
//! by side, take far less CPU than one per source and no more wall time. So
//! two sources must not define file-local helpers of the same name; the
//! CMake target `velmora_core_one_unit` checks that none do.

use std::path::{Path, PathBuf};

pub struct Unit {
    /// The file the compiler reads, relative to the package folder.
    pub source: PathBuf,
    /// The name of its object file, unique in one library.
    pub object: String,
    /// Cold code is optimised less (see `compiler::optimisation`).
    pub cold: bool,
}

/// The core's unit files, longest to compile first, so that the last to
/// start are the short ones; whether each is cold. Chosen by measurement
/// (CONTRIBUTING.md, "Building").
const CORE_UNITS: [(&str, bool); 4] = [
    ("syntax.cpp", false),
    ("expand.cpp", false),
    ("text.cpp", true),
    ("base.cpp", false),
];

/// The core's units, for a package folder `crate_dir` (relative to the
/// working directory) that holds `core/` and `units/`. Fails the build
/// unless every source under `core/` is in exactly one unit.
pub fn core_units(crate_dir: &Path) -> Vec<Unit> {
    let core = crate_dir.join("core");
    if !core.is_dir() {
        super::fail(&format!("the C++ core is missing: no folder {}", core.display()));
    }
    let mut units = Vec::new();
    let mut included = Vec::new();
    for (file, cold) in CORE_UNITS {
        let source = crate_dir.join("units").join(file);
        for path in includes(&source) {
            included.push(path);
        }
        let stem = file.strip_suffix(".cpp").unwrap_or(file);
        units.push(Unit {
            source,
            object: format!("core-{stem}"),
            cold,
        });
    }
    let sources = cpp_files(&core, true);
    let mut problems = String::new();
    for source in &sources {
        let count = included.iter().filter(|p| *p == source).count();
        if count != 1 {
            problems.push_str(&format!(
                "\n  {} is in {count} unit files under units/ (it must be in one)",
                source.display()
            ));
        }
    }
    for path in &included {
        if !sources.contains(path) {
            problems.push_str(&format!(
                "\n  a unit file includes {}, which is no source under core/",
                path.display()
            ));
        }
    }
    if !problems.is_empty() {
        super::fail(&format!("the unit files do not match the sources:{problems}"));
    }
    units
}

/// The files a unit file includes (`#include "…"` lines, relative to its
/// folder), in normal form.
fn includes(unit: &Path) -> Vec<PathBuf> {
    let text = std::fs::read_to_string(unit)
        .unwrap_or_else(|e| super::fail(&format!("cannot read {}: {e}", unit.display())));
    let dir = unit.parent().unwrap_or(Path::new("."));
    let mut found = Vec::new();
    for line in text.lines() {
        if let Some(rest) = line.strip_prefix("#include \"") {
            let relative = rest.strip_suffix('"').unwrap_or(rest);
            found.push(normal(&dir.join(relative)));
        }
    }
    found
}

/// Every `.cpp` file in `root`, and in its subfolders when `recursive`, in
/// normal form.
pub fn cpp_files(root: &Path, recursive: bool) -> Vec<PathBuf> {
    let mut found = Vec::new();
    let mut dirs = vec![root.to_path_buf()];
    while let Some(dir) = dirs.pop() {
        let entries = std::fs::read_dir(&dir)
            .unwrap_or_else(|e| super::fail(&format!("cannot read {}: {e}", dir.display())));
        for entry in entries.flatten() {
            let path = entry.path();
            if path.is_dir() {
                if recursive {
                    dirs.push(path);
                }
            } else if path.extension().is_some_and(|ext| ext == "cpp") {
                found.push(normal(&path));
            }
        }
    }
    found
}

/// `path` with `.` and `dir/..` steps taken out, so that two spellings of
/// one file compare equal.
fn normal(path: &Path) -> PathBuf {
    let mut out = PathBuf::new();
    for part in path.components() {
        match part {
            std::path::Component::CurDir => {}
            std::path::Component::ParentDir if out.file_name().is_some() => {
                out.pop();
            }
            other => out.push(other),
        }
    }
    out
}
