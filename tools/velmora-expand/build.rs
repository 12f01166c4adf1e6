//! Compiles the tool's C++ (every `.cpp` file of this folder) with the C++
//! core of velmora-macro, the same way that crate's build script does: it
//! is that build script's module tree.

#[path = "../../crates/velmora-macro/build/cxx/mod.rs"]
mod cxx;

/// The velmora-macro package folder, from this one.
const MACRO_CRATE: &str = "../../crates/velmora-macro";

fn main() {
    let mut units = cxx::units::core_units(MACRO_CRATE, cxx::schedule::jobs());
    for source in cxx::units::cpp_files(".", false) {
        let object = format!("tool-{}", source.trim_end_matches(".cpp"));
        units.push(cxx::units::Unit {
            source,
            object,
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
