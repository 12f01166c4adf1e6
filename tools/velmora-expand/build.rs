//! Compiles the tool's C++ (every `.cpp` file of this folder) with the
//! text-side library beside it (`tools/text`: token trees, lexer, printer and
//! the emulation of the compiler's side of the C ABI) and the C++ core of
//! velmora-macro, which the tool calls through that C ABI only. The core is
//! compiled the way that crate's build script compiles it: this is that
//! build script's module tree.

#[path = "../../crates/velmora-macro/build/cxx/mod.rs"]
mod cxx;
#[path = "../../crates/velmora-macro/build/cxx/sources.rs"]
mod sources;

/// The velmora-macro package folder, from this one.
const MACRO_CRATE: &str = "../../crates/velmora-macro";

fn main() {
    let mut units = Vec::new();
    for unit in cxx::units::core_units(cxx::schedule::jobs()) {
        units.push(cxx::units::Unit {
            source: format!("{MACRO_CRATE}/{}", unit.source).leak(),
            object: unit.object,
            cold: unit.cold,
        });
    }
    // The text side, as the core's own lexer and printer once were: cold.
    for source in sources::cpp_files("../text", false) {
        let object = format!("text-{}", file_stem(&source));
        units.push(cxx::units::Unit {
            source: source.leak(),
            object: object.leak(),
            cold: true,
        });
    }
    for source in sources::cpp_files(".", false) {
        let object = format!("tool-{}", source.trim_end_matches(".cpp"));
        units.push(cxx::units::Unit {
            source: source.leak(),
            object: object.leak(),
            cold: false,
        });
    }
    cxx::build(&cxx::Library {
        name: "velmora_expand_tool",
        // `tools`, for the text side's `text/…` headers.
        include_dirs: &["../../crates/velmora-macro/core", ".."],
        units: &units,
        probe: "../../crates/velmora-macro/build/cxx/cxx20_probe.cpp",
    });
}

/// `../text/lexer.cpp` → `lexer`.
fn file_stem(path: &str) -> &str {
    let name = match path.rfind('/') {
        Some(slash) => &path[slash + 1..],
        None => path,
    };
    name.trim_end_matches(".cpp")
}
