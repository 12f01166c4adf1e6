//! Compiles the C++ core into a static library and links it into the macro
//! crate. The work is done by the `cxx` module tree, which the
//! `velmora-expand` tool's build script shares.

mod cxx;

fn main() {
    let core_units = cxx::units::core_units(".", cxx::schedule::jobs());
    cxx::build(&cxx::Library {
        name: "velmora_core",
        include_dirs: &["core"],
        units: core_units,
        probe: "build/cxx/cxx20_probe.cpp",
    });
}
