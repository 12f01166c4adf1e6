//! The compile-fail harness: compiles every fixture of `compile-fail/` with
//! rustc against the built velmora crates and checks that the errors it
//! reports are exactly the ones the fixture's annotations expect, message and
//! `line:column` (see `velmora_e2e::fixture` for the annotation forms).
//!
//! `cargo test -p velmora-e2e --test compile_fail -- WORD` runs only the
//! fixtures whose name contains WORD.

use std::path::{Path, PathBuf};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;

use velmora_e2e::artifacts::Artifacts;
use velmora_e2e::fixture;

struct Outcome {
    name: String,
    expected: usize,
    problems: Vec<String>,
}

fn fixtures_dir() -> PathBuf {
    Path::new(env!("CARGO_MANIFEST_DIR")).join("compile-fail")
}

fn fixtures(filters: &[String]) -> Vec<PathBuf> {
    let mut found: Vec<PathBuf> = std::fs::read_dir(fixtures_dir())
        .expect("the compile-fail folder exists")
        .map(|e| e.expect("readable folder entry").path())
        .filter(|p| p.extension().is_some_and(|e| e == "rs"))
        .filter(|p| {
            let name = p.file_stem().and_then(|s| s.to_str()).unwrap_or_default();
            filters.is_empty() || filters.iter().any(|f| name.contains(f.as_str()))
        })
        .collect();
    found.sort();
    found
}

fn check(artifacts: &Artifacts, scratch: &Path, path: &Path) -> Outcome {
    let name = path
        .file_stem()
        .and_then(|s| s.to_str())
        .unwrap_or("fixture")
        .to_owned();
    let mut outcome = Outcome {
        name: name.clone(),
        expected: 0,
        problems: Vec::new(),
    };
    let source = match std::fs::read_to_string(path) {
        Ok(s) => s,
        Err(e) => {
            outcome
                .problems
                .push(format!("cannot read the fixture: {e}"));
            return outcome;
        }
    };
    let expected = match fixture::expectations(&source) {
        Ok(e) => e,
        Err(e) => {
            outcome.problems.push(format!("bad annotation: {e}"));
            return outcome;
        }
    };
    outcome.expected = expected.len();
    // rustc names the fixture in its messages exactly as it is given here.
    let relative = format!("compile-fail/{name}.rs");
    let crate_name = name.replace('-', "_");
    let output = artifacts
        .rustc_command_in(fixture::edition(&source).unwrap_or("2021"))
        .args([
            "--test",
            "--emit=metadata",
            "--crate-name",
            &crate_name,
            "-o",
        ])
        .arg(scratch.join(format!("{crate_name}.rmeta")))
        .arg(&relative)
        .current_dir(env!("CARGO_MANIFEST_DIR"))
        .output();
    let output = match output {
        Ok(o) => o,
        Err(e) => {
            outcome.problems.push(format!("cannot run rustc: {e}"));
            return outcome;
        }
    };
    match fixture::reported_errors(&String::from_utf8_lossy(&output.stderr), &relative) {
        Ok(reported) => outcome.problems = fixture::mismatches(&expected, &reported),
        Err(e) => outcome
            .problems
            .push(format!("unreadable rustc output: {e}")),
    }
    outcome
}

fn main() {
    let args: Vec<String> = std::env::args().skip(1).collect();
    let filters: Vec<String> = args
        .iter()
        .filter(|a| !a.starts_with('-'))
        .cloned()
        .collect();
    let paths = fixtures(&filters);
    if args.iter().any(|a| a == "--list") {
        for p in &paths {
            println!(
                "{}: test",
                p.file_stem().and_then(|s| s.to_str()).unwrap_or_default()
            );
        }
        return;
    }
    if args.iter().any(|a| a == "--ignored") {
        println!("fixtures: 0 passed, 0 failed");
        return;
    }

    let artifacts = Artifacts::locate().unwrap_or_else(|e| panic!("{e}"));
    let scratch = artifacts
        .scratch_dir("compile-fail")
        .unwrap_or_else(|e| panic!("{e}"));
    let next = AtomicUsize::new(0);
    let outcomes = Mutex::new(Vec::new());
    let workers = std::thread::available_parallelism()
        .map_or(1, |n| n.get())
        .min(8)
        .min(paths.len().max(1));
    std::thread::scope(|s| {
        for _ in 0..workers {
            s.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                let Some(path) = paths.get(i) else { break };
                let outcome = check(&artifacts, &scratch, path);
                outcomes.lock().unwrap().push(outcome);
            });
        }
    });
    let mut outcomes = outcomes.into_inner().unwrap();
    outcomes.sort_by(|a, b| a.name.cmp(&b.name));

    let mut failed = 0;
    let mut diagnostics = 0;
    for o in &outcomes {
        diagnostics += o.expected;
        if o.problems.is_empty() {
            println!(
                "fixture {} ... ok ({} expected error(s))",
                o.name, o.expected
            );
        } else {
            failed += 1;
            println!("fixture {} ... FAILED", o.name);
            for p in &o.problems {
                println!("    {}", p.replace('\n', "\n    "));
            }
        }
    }
    println!(
        "compile-fail: checked {} fixture(s) with {diagnostics} expected error(s)",
        outcomes.len()
    );
    // The diagnostics table is the set of `diagnostics_*` fixtures, one row per expected error.
    let table: Vec<&Outcome> = outcomes
        .iter()
        .filter(|o| o.name.starts_with("diagnostics_"))
        .collect();
    let rows: usize = table.iter().map(|o| o.expected).sum();
    println!(
        "diagnostics table: {rows} row(s) in {} fixture(s)",
        table.len()
    );
    println!(
        "fixtures: {} passed, {failed} failed",
        outcomes.len() - failed
    );
    if failed > 0 {
        std::process::exit(1);
    }
}
