//! The translation units: the core's unit files, committed under the
//! crate's `units/` folder, each of which includes a share of the sources
//! under `core/` by relative path.
//!
//! A few units, compiled side by side, take less CPU than one per source and
//! no more wall time. So two sources must not define file-local helpers of
//! the same name; the CMake target `velmora_core_one_unit` checks that none
//! do, and `layout_problems` of `sources.rs` (run by the tests) that every
//! source is in one unit of each layout.
//!
//! Paths are `/`-separated strings relative to the package folder.

use super::cat;

pub struct Unit {
    /// The file the compiler reads.
    pub source: &'static str,
    /// The name of its object file, unique in one library.
    pub object: &'static str,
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
pub fn core_units(crate_dir: &str, jobs: usize) -> &'static mut Vec<Unit> {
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
pub fn units_of(crate_dir: &str, layout: &[(&str, bool)]) -> &'static mut Vec<Unit> {
    let prefix = if crate_dir == "." {
        ""
    } else {
        cat(&[crate_dir, "/"])
    };
    let core = cat(&[prefix, "core"]);
    if !std::path::Path::new(core).is_dir() {
        super::fail(&["the C++ core is missing: no folder ", core]);
    }
    let units = super::leak_box(Vec::new());
    let mut i = 0;
    while i < layout.len() {
        let (name, cold) = layout[i];
        i += 1;
        units.push(Unit {
            source: cat(&[prefix, "units/", name, ".cpp"]),
            object: cat(&["core-", name]),
            cold,
        });
    }
    units
}
