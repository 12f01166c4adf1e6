//! velmora-macro's build script, compiled as cargo compiles it and run the
//! way cargo runs it (in the package folder, with cargo's variables), with
//! a stand-in for the C++ compiler and the archiver: a shell script that
//! records its command, writes the object and acts out a warning, a unit
//! that does not compile or a compiler without C++20. What is checked is
//! what cargo and the user see: the `cargo:` lines, the message of a failed
//! build and the commands run.

#![cfg(unix)]

use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::OnceLock;

/// The stand-in compiler: `FAKE_FAIL` names a unit that fails, `FAKE_WARN` a
/// warning every unit prints, `FAKE_PROBE=fail` makes the C++20 check fail.
const FAKE_CXX: &str = r#"#!/bin/sh
echo "cxx $*" >> "$FAKE_LOG"
case " $* " in *" --version "*) echo "fakecc 9.1 (stand-in)"; echo "second line"; exit 0;; esac
prev=; src=; out=
for word in "$@"; do
  [ "$prev" = -c ] && src=$word
  [ "$prev" = -o ] && out=$word
  [ "$word" = -fsyntax-only ] && src=probe
  prev=$word
done
if [ "$src" = probe ]; then
  [ "$FAKE_PROBE" = fail ] && { echo "probe.cpp:3:1: error: 'concept' does not name a type" >&2; exit 1; }
  exit 0
fi
if [ -n "$FAKE_FAIL" ] && [ "$src" = "$FAKE_FAIL" ]; then
  echo "$src:1:1: error: expected ';'" >&2
  exit 1
fi
[ -n "$FAKE_WARN" ] && echo "$src:2:1: warning: $FAKE_WARN" >&2
: > "$out"
"#;

const FAKE_AR: &str = r#"#!/bin/sh
echo "ar $*" >> "$FAKE_LOG"
: > "$2"
"#;

/// The build script, compiled once for all the tests.
fn script() -> &'static Path {
    static SCRIPT: OnceLock<PathBuf> = OnceLock::new();
    SCRIPT.get_or_init(|| {
        let dir = scratch("script");
        let main = package().join("build/main.rs");
        let rustc = std::env::var("RUSTC").unwrap_or_else(|_| "rustc".to_owned());
        let status = Command::new(rustc)
            .args([
                "--edition=2021",
                "--crate-type=bin",
                "--crate-name=build_script_main",
            ])
            .arg(main)
            .arg("-o")
            .arg(dir.join("build-script"))
            .status()
            .unwrap();
        assert!(status.success(), "the build script does not compile");
        dir.join("build-script")
    })
}

fn package() -> PathBuf {
    Path::new(env!("CARGO_MANIFEST_DIR")).join("../velmora-macro")
}

/// A fresh folder under cargo's scratch folder for tests, in the target
/// folder, so that what the runs leave goes with `cargo clean`.
fn scratch(name: &str) -> PathBuf {
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join(format!(
        "velmora-build-script-{}-{name}",
        std::process::id()
    ));
    let _ = std::fs::remove_dir_all(&dir);
    std::fs::create_dir_all(&dir).unwrap();
    dir
}

struct Run {
    success: bool,
    stdout: String,
    stderr: String,
    /// The commands the stand-ins were run with, one per line.
    commands: String,
}

/// Runs the build script with cargo's variables for a host build, the
/// stand-ins as `CXX` (after `launcher`, if any) and `AR`, and `vars`.
fn run(name: &str, launcher: &str, vars: &[(&str, &str)]) -> Run {
    let dir = scratch(name);
    let write_tool = |file: &str, text: &str| {
        let path = dir.join(file);
        std::fs::write(&path, text).unwrap();
        let made = Command::new("chmod").arg("+x").arg(&path).status().unwrap();
        assert!(made.success());
        path.display().to_string()
    };
    let cxx = write_tool("fakecc", FAKE_CXX);
    let ar = write_tool("fakear", FAKE_AR);
    let out_dir = dir.join("out");
    std::fs::create_dir_all(&out_dir).unwrap();
    let log = dir.join("commands");
    let mut command = Command::new(script());
    command.current_dir(package()).env_clear();
    command
        .env("PATH", std::env::var("PATH").unwrap_or_default())
        .env("OUT_DIR", &out_dir)
        .env("TARGET", "x86_64-unknown-linux-gnu")
        .env("HOST", "x86_64-unknown-linux-gnu")
        .env("CARGO_CFG_TARGET_OS", "linux")
        .env("OPT_LEVEL", "0")
        .env("DEBUG", "false")
        .env("PROFILE", "debug")
        .env("NUM_JOBS", "2")
        .env("CXX", format!("{launcher}{cxx}").trim_start())
        .env("AR", ar)
        .env("FAKE_LOG", &log);
    for (var, value) in vars {
        command.env(var, value);
    }
    let output = command.output().unwrap();
    let run = Run {
        success: output.status.success(),
        stdout: String::from_utf8(output.stdout).unwrap(),
        stderr: String::from_utf8(output.stderr).unwrap(),
        commands: std::fs::read_to_string(&log).unwrap_or_default(),
    };
    let _ = std::fs::remove_dir_all(&dir);
    run
}

#[test]
fn a_build_compiles_every_unit_archives_them_and_links_the_archive() {
    let run = run(
        "success",
        "",
        &[("FAKE_WARN", "unused variable"), ("CXXFLAGS", "-DX=1")],
    );
    assert!(run.success, "{}", run.stderr);
    let lines: Vec<&str> = run.stdout.lines().collect();
    for expected in [
        "cargo:rustc-link-lib=static=velmora_core",
        "cargo:rustc-link-lib=dylib=stdc++",
        "cargo:rerun-if-changed=core",
        "cargo:rerun-if-changed=units/narrow_1.cpp",
        "cargo:rerun-if-changed=units/narrow_2.cpp",
        "cargo:rerun-if-env-changed=CXX_x86_64-unknown-linux-gnu",
        "cargo:rerun-if-env-changed=CXX_x86_64_unknown_linux_gnu",
        "cargo:rerun-if-env-changed=HOST_CXX",
        "cargo:rerun-if-env-changed=CXX",
        "cargo:rerun-if-env-changed=CXXFLAGS",
        "cargo:rerun-if-env-changed=AR",
        "cargo:rerun-if-env-changed=CXXSTDLIB",
        "cargo:warning=units/narrow_1.cpp:2:1: warning: unused variable",
        "cargo:warning=units/narrow_2.cpp:2:1: warning: unused variable",
    ] {
        assert!(
            lines.contains(&expected),
            "no {expected:?} in\n{}",
            run.stdout
        );
    }
    let search = lines
        .iter()
        .find_map(|line| line.strip_prefix("cargo:rustc-link-search=native="))
        .expect("a link search line");
    assert!(search.ends_with("/out"), "{search}");

    // Two units compiled, side by side (so in either order), nothing probed,
    // then one archive of both objects.
    let mut commands: Vec<&str> = run.commands.lines().collect();
    assert_eq!(commands.len(), 3, "{}", run.commands);
    commands[..2].sort_by_key(|command| command.contains("narrow_2"));
    for (command, unit) in commands[..2].iter().zip(["narrow_1", "narrow_2"]) {
        assert!(command.contains(" -std=c++20 "), "{command}");
        assert!(command.contains(" -Og "), "{command}");
        assert!(
            command.ends_with(&format!(
                " -DX=1 -c units/{unit}.cpp -o {}/out/objects/core-{unit}.o",
                search.trim_end_matches("/out")
            )),
            "{command}"
        );
    }
    assert!(commands[2].starts_with("ar crs "), "{}", commands[2]);
    assert!(
        commands[2].contains("/out/libvelmora_core.a "),
        "{}",
        commands[2]
    );
    assert!(commands[2].ends_with("core-narrow_2.o"), "{}", commands[2]);
}

#[test]
fn a_launcher_comes_before_the_compiler() {
    let run = run("launcher", "env ", &[]);
    assert!(run.success, "{}", run.stderr);
    // `env` runs the stand-in with the rest of the words: the stand-in sees
    // the flags as the first of its arguments.
    assert!(
        run.commands.starts_with("cxx -std=c++20 "),
        "{}",
        run.commands
    );
}

#[test]
fn a_unit_that_does_not_compile_fails_the_build_with_its_error_and_command() {
    let run = run("unit-fails", "", &[("FAKE_FAIL", "units/narrow_1.cpp")]);
    assert!(!run.success);
    assert!(run.stdout.is_empty(), "nothing linked: {}", run.stdout);
    let stderr = &run.stderr;
    assert!(
        stderr.starts_with("error: the C++ code did not compile\n"),
        "{stderr}"
    );
    assert!(stderr.contains("compiling units/narrow_1.cpp failed:\nunits/narrow_1.cpp:1:1: error: expected ';'\ncommand: "), "{stderr}");
    assert!(!stderr.contains("narrow_2.cpp failed"), "{stderr}");
    // The compiler passed the C++20 check, so the error is the code's; no
    // unit is compiled a second time.
    assert_eq!(
        run.commands.matches(" -c units/narrow_1.cpp ").count(),
        1,
        "{}",
        run.commands
    );
    assert!(run.commands.contains(" -fsyntax-only "), "{}", run.commands);
    assert!(!run.commands.contains("ar crs"), "{}", run.commands);
}

#[test]
fn a_compiler_without_cxx20_is_named_once_with_its_version() {
    let run = run(
        "no-cxx20",
        "",
        &[
            ("FAKE_FAIL", "units/narrow_2.cpp"),
            ("FAKE_PROBE", "fail"),
            ("CXXFLAGS", "-std=c++17"),
        ],
    );
    assert!(!run.success);
    let stderr = &run.stderr;
    assert!(
        stderr.starts_with("error: velmora-macro needs a C++20 compiler, and `"),
        "{stderr}"
    );
    assert!(
        stderr.contains("` (from CXX) rejects C++20 code with `-std=c++20`\n"),
        "{stderr}"
    );
    assert!(
        stderr.contains("\n  version: fakecc 9.1 (stand-in)\n"),
        "{stderr}"
    );
    assert!(
        stderr.contains("\n  CXXFLAGS, after the build's flags: -std=c++17\n"),
        "{stderr}"
    );
    assert!(
        stderr.contains("\n    probe.cpp:3:1: error: 'concept' does not name a type\n"),
        "{stderr}"
    );
    assert!(
        !stderr.contains("narrow_2.cpp:1:1"),
        "the unit's own error is left out: {stderr}"
    );
    assert!(stderr.lines().count() <= 20, "{stderr}");
}

#[test]
fn a_compiler_that_cannot_be_run_is_named_with_its_variable() {
    let run = run("missing", "", &[("HOST_CXX", "/nonexistent/c++")]);
    assert!(!run.success);
    assert!(
        run.stderr
            .contains("could not run `/nonexistent/c++` (from HOST_CXX): "),
        "{}",
        run.stderr
    );
}
