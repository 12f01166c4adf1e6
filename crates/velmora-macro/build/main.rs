//! Compiles the C++ core into a static library and links it into the macro
//! crate. The work is done by the `cxx` module tree, which the
//! `velmora-expand` tool's build script shares.

mod cxx;

fn main() {
    cxx::build(&cxx::Library {
        name: "velmora_core",
        include_dirs: &["core"],
        units: cxx::units::core_units(cxx::schedule::jobs()),
        probe: "build/cxx/cxx20_probe.cpp",
    });
}
