//! `velmora-expand`, the expansion tool of `tools/velmora-expand`: on a real
//! file with all six macros its output compiles and behaves as the
//! original, and its exit codes and messages say what went wrong.
//!
//! The tool is the one named by `VELMORA_EXPAND`, or else the workspace's
//! `velmora-expand` package, built by cargo like the crates under test.

use std::path::{Path, PathBuf};
use std::process::{Command, Output};
use std::sync::OnceLock;

use velmora_e2e::artifacts::{compile, Artifacts};

fn repo() -> PathBuf {
    Path::new(env!("CARGO_MANIFEST_DIR"))
        .join("../..")
        .canonicalize()
        .expect("the repository")
}

fn artifacts() -> &'static Artifacts {
    static ARTIFACTS: OnceLock<Artifacts> = OnceLock::new();
    ARTIFACTS.get_or_init(|| Artifacts::locate().unwrap_or_else(|e| panic!("{e}")))
}

fn tool() -> &'static Path {
    static TOOL: OnceLock<PathBuf> = OnceLock::new();
    TOOL.get_or_init(|| {
        if let Some(path) = std::env::var_os("VELMORA_EXPAND") {
            return PathBuf::from(path);
        }
        artifacts()
            .executable("velmora-expand")
            .unwrap_or_else(|e| panic!("{e}"))
    })
}

fn run(args: &[&str]) -> Output {
    Command::new(tool())
        .args(args)
        .current_dir(repo())
        .output()
        .expect("velmora-expand runs")
}

fn text(bytes: &[u8]) -> String {
    String::from_utf8_lossy(bytes).into_owned()
}

const FIXTURE: &str = "crates/velmora-e2e/fixtures/expand_all_macros.rs";

fn scratch_file(name: &str, contents: &str) -> PathBuf {
    let file = artifacts()
        .scratch_dir("expand-tool")
        .unwrap_or_else(|e| panic!("{e}"))
        .join(format!("{name}.rs"));
    std::fs::write(&file, contents).expect("scratch file written");
    file
}

#[derive(Clone, Copy, Debug)]
enum Build {
    Program,
    Tests,
}

/// `source` compiled by rustc against the built crates, as a program or as
/// its test harness; the executable, in the scratch folder.
fn compiled(source: &Path, build: Build) -> PathBuf {
    let stem = source.file_stem().expect("a file name").to_string_lossy();
    let suffix = match build {
        Build::Program => "program",
        Build::Tests => "tests",
    };
    let exe = artifacts()
        .scratch_dir("expand-tool")
        .unwrap_or_else(|e| panic!("{e}"))
        .join(format!("{stem}.{suffix}"));
    let mut rustc = artifacts().rustc_command();
    if let Build::Tests = build {
        rustc.arg("--test");
    }
    compile(
        rustc.arg(source).arg("-o").arg(&exe),
        &format!("{} ({build:?})", source.display()),
    );
    exe
}

#[test]
fn expanded_file_compiles_and_its_tests_pass() {
    // Formatted (through rustfmt, when it is on PATH) and raw.
    for mode in [None, Some("--raw")] {
        let out = run(&[FIXTURE].into_iter().chain(mode).collect::<Vec<_>>());
        let expanded = text(&out.stdout);
        assert_eq!(
            out.status.code(),
            Some(0),
            "{mode:?}: {}",
            text(&out.stderr)
        );
        // No invocation is left; the panic message names `select!` inside a
        // string literal only.
        for invocation in [
            "join!",
            "try_join!",
            "select! {",
            "select_biased!",
            "stream_select!",
            "velmora_test::test",
        ] {
            assert!(
                !expanded.contains(invocation),
                "{mode:?}: `{invocation}` left in:\n{expanded}"
            );
        }
        assert!(
            expanded.contains("__velmora_crate::future::poll_fn"),
            "{mode:?}: no expansion in:\n{expanded}"
        );
        assert!(
            expanded.contains("macro_rules! twice"),
            "{mode:?}: the macro_rules definition is gone"
        );

        let name = if mode.is_some() {
            "expanded_raw"
        } else {
            "expanded"
        };
        let exe = compiled(&scratch_file(name, &expanded), Build::Tests);
        let tests = Command::new(&exe).output().expect("the expanded tests run");
        let report = text(&tests.stdout);
        assert!(
            tests.status.success(),
            "{mode:?}: {report}{}",
            text(&tests.stderr)
        );
        assert!(
            report.contains("test result: ok. 4 passed"),
            "{mode:?}: {report}"
        );
    }
}

#[test]
fn expanded_tour_compiles_as_it_stands_and_runs_as_the_original() {
    let out = run(&["examples/tour.rs"]);
    assert_eq!(out.status.code(), Some(0), "{}", text(&out.stderr));
    let expanded = text(&out.stdout);
    assert!(
        !expanded.contains("velmora::join!"),
        "nothing expanded:\n{expanded}"
    );

    let run_program = |source: &Path| {
        let out = Command::new(compiled(source, Build::Program))
            .output()
            .expect("the program runs");
        assert!(out.status.success(), "{}", text(&out.stderr));
        text(&out.stdout)
    };
    let original = run_program(&repo().join("examples/tour.rs"));
    assert!(
        original.contains("join!:          (42, \"answer\")"),
        "{original}"
    );
    let expanded_file = scratch_file("tour_expanded", &expanded);
    assert_eq!(run_program(&expanded_file), original);

    let tests = Command::new(compiled(&expanded_file, Build::Tests))
        .output()
        .expect("the expanded tests run");
    let report = text(&tests.stdout);
    assert!(
        report.contains("test result: ok. 1 passed"),
        "{report}{}",
        text(&tests.stderr)
    );
}

#[test]
fn exit_codes_and_messages() {
    // (arguments, exit code, a line expected on standard error)
    let cases: [(&[&str], i32, &str); 7] = [
        (&["frob"], 2, "velmora-expand: unknown macro `frob`"),
        (&[], 2, "velmora-expand: no file or macro given"),
        (
            &["join", "--args", "x"],
            2,
            "velmora-expand: --args is only for `test`",
        ),
        (
            &["no/such/file.rs"],
            3,
            "velmora-expand: cannot read `no/such/file.rs`: No such file or directory",
        ),
        (&["join", "-e", "a b"], 1, "error: expected `,` @ 1:3"),
        (
            &["test", "--args", "x", "-e", "async fn t() {}"],
            1,
            "error: invalid argument @ 1:1 (in --args)",
        ),
        (
            &["stream_select", "-e", "a"],
            1,
            "error: stream select macro needs at least two arguments. @ call site",
        ),
    ];
    for (args, code, line) in cases {
        let out = run(args);
        let stderr = text(&out.stderr);
        assert_eq!(out.status.code(), Some(code), "{args:?}: {stderr}");
        assert!(
            stderr.lines().any(|l| l == line),
            "{args:?}: expected the line {line:?} in:\n{stderr}"
        );
        assert!(
            out.stdout.is_empty(),
            "{args:?}: printed {}",
            text(&out.stdout)
        );
    }
}

#[test]
fn a_rejected_invocation_in_a_file_is_reported_at_its_token() {
    let scratch = artifacts()
        .scratch_dir("expand-tool")
        .unwrap_or_else(|e| panic!("{e}"));
    let file = scratch.join("rejected.rs");
    std::fs::write(&file, "fn f() {\n    let _ = velmora::join!(a b);\n}\n")
        .expect("scratch file written");
    let out = run(&[file.to_str().expect("a UTF-8 path"), "--raw"]);
    assert_eq!(out.status.code(), Some(1));
    assert_eq!(text(&out.stderr), "error: expected `,` @ 2:30\n");
    // The file is still printed, with the compile error in place.
    assert!(
        text(&out.stdout).contains("::core::compile_error!"),
        "{}",
        text(&out.stdout)
    );
}

#[test]
fn token_listing_shows_kind_spacing_and_origin() {
    let out = run(&["join", "-e", "fut", "--tokens"]);
    assert_eq!(out.status.code(), Some(0), "{}", text(&out.stderr));
    let listing = text(&out.stdout);
    let lines: Vec<Vec<&str>> = listing
        .lines()
        .map(|l| l.split_whitespace().collect())
        .collect();
    // The outer block at the call site, the first `::` (joint, then alone)
    // of the operand's binding placed at the operand, and the operand with
    // its place in the input.
    assert_eq!(lines[0], ["Group", "{", "…", "}", "call", "site"]);
    let first_colon = lines
        .iter()
        .position(|l| l[0] == "Punct" && l[1] == ":")
        .expect("a `:`");
    assert_eq!(lines[first_colon], ["Punct", ":", "joint", "1:1", "placed"]);
    assert_eq!(
        lines[first_colon + 1],
        ["Punct", ":", "alone", "1:1", "placed"]
    );
    // The operand is the input's own tree, handed back as it came.
    assert!(
        lines.contains(&vec!["Ident", "fut", "1:1", "input"]),
        "{listing}"
    );
    // Tokens inside a group are indented under it.
    assert!(
        listing
            .lines()
            .nth(1)
            .is_some_and(|l| l.starts_with("  Ident")),
        "{listing}"
    );
}
