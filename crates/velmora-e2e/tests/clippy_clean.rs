//! Clippy at its strictest on a crate that uses all six macros: the code the
//! expansions write gives it nothing to report, since the user could not fix
//! it at the call site.

use velmora_e2e::artifacts::Artifacts;
use velmora_e2e::json::{self, Json};

#[test]
fn pedantic_and_nursery_lints_find_nothing_in_the_expansions() {
    let artifacts = Artifacts::locate().unwrap_or_else(|e| panic!("{e}"));
    let scratch = artifacts
        .scratch_dir("clippy_clean")
        .unwrap_or_else(|e| panic!("{e}"));
    let fixture = concat!(env!("CARGO_MANIFEST_DIR"), "/fixtures/all_six_macros.rs");
    for test_harness in [false, true] {
        let mut cmd = artifacts.clippy_command();
        cmd.args(["--crate-type", "lib", "--emit=metadata", "--crate-name"])
            .arg("all_six_macros")
            .args([
                "-W",
                "clippy::pedantic",
                "-W",
                "clippy::nursery",
                "-D",
                "warnings",
            ])
            .arg("-o")
            .arg(scratch.join("all_six_macros.rmeta"))
            .arg(fixture);
        if test_harness {
            cmd.arg("--test");
        }
        let output = cmd.output().expect("clippy-driver runs");
        let stderr = String::from_utf8_lossy(&output.stderr);
        let reports: Vec<String> = stderr
            .lines()
            .filter(|l| l.starts_with('{'))
            .filter_map(|l| json::parse(l).ok())
            .filter(|m| m.get("$message_type").and_then(Json::as_str) == Some("diagnostic"))
            .filter_map(|m| m.get("rendered").and_then(Json::as_str).map(str::to_owned))
            .collect();
        assert!(
            output.status.success() && reports.is_empty(),
            "clippy (test harness: {test_harness}) reported:\n{}{stderr}",
            reports.join("\n")
        );
    }
}
