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

pub struct Unit {
    /// The file the compiler reads.
    pub source: &'static str,
    /// The name of its object file, unique in one library.
    pub object: &'static str,
    /// Cold code is optimised less (see `compiler::optimisation`).
    pub cold: bool,
}

/// The core's unit files for a build that runs up to `jobs` compilers at
/// once, relative to the velmora-macro package folder. The sources are
/// spread over the units by their measured compile time, so that the units
/// take about as long as each other: two for up to three compilers, six for
/// four or more. The core includes no standard header but a few small C
/// ones, so a unit costs little more than its own lines: more units cost
/// almost no more CPU, and the wall time of the C++ is that of the longest
/// unit. (Written out whole, not put together from their names: the macro's
/// build script then has no list to make.)
pub fn core_units(jobs: usize) -> &'static [Unit] {
    if jobs >= 4 {
        &WIDE_UNITS
    } else {
        &NARROW_UNITS
    }
}

pub const NARROW_UNITS: [Unit; 2] = [
    hot("units/narrow_1.cpp", "core-narrow_1"),
    hot("units/narrow_2.cpp", "core-narrow_2"),
];
pub const WIDE_UNITS: [Unit; 6] = [
    hot("units/wide_1.cpp", "core-wide_1"),
    hot("units/wide_2.cpp", "core-wide_2"),
    hot("units/wide_3.cpp", "core-wide_3"),
    hot("units/wide_4.cpp", "core-wide_4"),
    hot("units/wide_5.cpp", "core-wide_5"),
    hot("units/wide_6.cpp", "core-wide_6"),
];

/// A unit of code that is optimised as the profile asks.
const fn hot(source: &'static str, object: &'static str) -> Unit {
    Unit {
        source,
        object,
        cold: false,
    }
}
