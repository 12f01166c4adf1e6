//! Building a C++ static library the way the ecosystem's C/C++ builds do:
//! the compiler, flags and archiver from the environment (`env`,
//! `compiler`), the units compiled side by side within cargo's job limit
//! (`schedule`, `jobserver`), an unchanged unit not compiled again
//! (`depfile`), and the objects archived and linked (`archive`). When a unit
//! does not compile, a check of whether the compiler takes C++20 at all
//! (`probe`) tells the one likely cause from an error in the code.
//!
//! Paths given to the compiler are relative to the package folder, the
//! build script's working directory, so that it sees the same command and
//! the same bytes from any target folder and any checkout: a compiler cache
//! then hits in a fresh target folder.

pub mod archive;
pub mod compiler;
pub mod depfile;
pub mod env;
pub mod jobserver;
pub mod probe;
pub mod schedule;
pub mod units;

/// What to build: `lib<name>.a` from `units`, with `include_dirs` on the
/// include path; `probe` is `cxx20_probe.cpp` of this folder. Paths are
/// relative to the package folder.
pub struct Library<'a> {
    pub name: &'a str,
    pub include_dirs: &'a [&'a str],
    pub units: Vec<units::Unit>,
    pub probe: &'a str,
}

pub fn build(library: &Library) {
    let mut env = env::Env::from_cargo();
    let out_dir = env.cargo("OUT_DIR");
    let compiler = compiler::Compiler::from_env(&mut env, library.include_dirs);
    let objects =
        match schedule::compile_all(&compiler, &library.units, &format!("{out_dir}/objects")) {
            Ok(objects) => objects,
            Err(failures) => {
                probe::require_cxx20(&compiler, library.probe);
                fail(&format!("the C++ code did not compile\n{failures}"))
            }
        };
    archive::create(
        &mut env,
        &objects,
        &format!("{out_dir}/lib{}.a", library.name),
    );
    archive::link(&mut env, library.name, &out_dir);

    // Printed only once everything succeeded, so that a failure shows the
    // error alone (cargo runs a failed build script again anyway).
    for dir in library.include_dirs {
        println!("cargo:rerun-if-changed={dir}");
    }
    for unit in &library.units {
        println!("cargo:rerun-if-changed={}", unit.source);
    }
    env.print_rerun_lines();
    for line in &objects.warnings {
        println!("cargo:warning={line}");
    }
}

/// Ends the build script with `message` for cargo to show.
pub fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    std::process::exit(1)
}
