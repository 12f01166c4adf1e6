//! Compiles the tool's C++ (every `.cpp` file of this folder) with the C++
//! core of velmora-macro, the same way that crate's build script does: it
//! is that build script's module tree.

#[path = "../../crates/velmora-macro/build/cxx/mod.rs"]
mod cxx;

use std::path::Path;

/// The velmora-macro package folder, from this one.
const MACRO_CRATE: &str = "../../crates/velmora-macro";

fn main() {
    let mut units = cxx::units::core_units(Path::new(MACRO_CRATE));
    for source in cxx::units::cpp_files(Path::new("."), false) {
        let stem = source.file_stem().map_or(String::new(), |s| s.to_string_lossy().into_owned());
        units.push(cxx::units::Unit {
            source,
            object: format!("tool-{stem}"),
            cold: false,
        });
    }
    cxx::build(&cxx::Library {
        name: "velmora_expand_tool",
        include_dirs: &["../../crates/velmora-macro/core"],
        units,
        probe: "../../crates/velmora-macro/build/cxx/cxx20_probe.cpp",
    });
}
