//! Finding the built `velmora` crates, so that tests can run `rustc` on
//! programs of their own exactly as cargo would compile a user's crate.
//!
//! The crates are located by asking cargo itself: `cargo build
//! --message-format=json` for the three packages, in the target directory
//! and profile of the running test, which is fresh (nothing to rebuild)
//! because the test's own build has just built them, and which names every
//! artifact it has.

use std::path::{Path, PathBuf};
use std::process::Command;

use crate::json;

/// The crates a program using the macros links against, by crate name.
const CRATES: [(&str, &str); 3] = [
    ("velmora", "velmora"),
    ("velmora_test", "velmora-test"),
    ("velmora_macro", "velmora-macro"),
];

#[derive(Debug)]
pub struct Artifacts {
    /// Crate name and the file to pass to `--extern`.
    pub crates: Vec<(String, PathBuf)>,
    /// `<target>/<profile>/deps`, where their dependencies are found.
    pub deps_dir: PathBuf,
    /// The target directory, for scratch output of the tests.
    pub target_dir: PathBuf,
    /// The compiler of the toolchain that built them.
    pub rustc: PathBuf,
    /// The profile of the running test, in which further packages are built.
    profile: String,
}

impl Artifacts {
    /// Locates the crates for the running test binary (which lives in
    /// `<target>/<profile>/deps`).
    pub fn locate() -> Result<Artifacts, String> {
        let exe =
            std::env::current_exe().map_err(|e| format!("cannot find the test binary: {e}"))?;
        let deps_dir = exe
            .parent()
            .ok_or("test binary has no folder")?
            .to_path_buf();
        let profile_dir = deps_dir
            .parent()
            .ok_or("test binary is not in <target>/<profile>/deps")?;
        let target_dir = profile_dir
            .parent()
            .ok_or("test binary is not in <target>/<profile>/deps")?
            .to_path_buf();
        let profile = profile_dir
            .file_name()
            .and_then(|n| n.to_str())
            .ok_or("unreadable profile folder")?
            .to_owned();

        let cargo = cargo();
        let packages: Vec<&str> = CRATES.iter().map(|(_, package)| *package).collect();
        let messages = cargo_build(&cargo, &target_dir, &profile, &packages)?;
        Ok(Artifacts {
            crates: built_crates(&messages)?,
            deps_dir,
            target_dir,
            rustc: rustc(&cargo),
            profile,
        })
    }

    /// The executable of the workspace package `package`, built (or found
    /// fresh) in the same target directory and profile as the crates.
    pub fn executable(&self, package: &str) -> Result<PathBuf, String> {
        let messages = cargo_build(&cargo(), &self.target_dir, &self.profile, &[package])?;
        built_executable(&messages, package)
    }

    /// The file of crate `name`.
    pub fn path(&self, name: &str) -> Option<&Path> {
        self.crates
            .iter()
            .find(|(n, _)| n == name)
            .map(|(_, p)| p.as_path())
    }

    /// `rustc` set up to compile a program that uses the crates: edition
    /// 2021, JSON diagnostics, every crate available by `--extern`.
    pub fn rustc_command(&self) -> Command {
        self.rustc_command_in("2021")
    }

    /// The same, in another edition.
    pub fn rustc_command_in(&self, edition: &str) -> Command {
        self.compiler_command(&self.rustc, edition)
    }

    /// `clippy-driver` of the same toolchain, set up as `rustc_command`.
    pub fn clippy_command(&self) -> Command {
        let driver = self.rustc.with_file_name("clippy-driver");
        let driver = if driver.exists() {
            driver
        } else {
            PathBuf::from("clippy-driver")
        };
        self.compiler_command(&driver, "2021")
    }

    fn compiler_command(&self, program: &Path, edition: &str) -> Command {
        let mut cmd = Command::new(program);
        cmd.args(["--edition", edition, "--error-format=json"]);
        link_crates(&mut cmd, &self.crates, &self.deps_dir);
        cmd
    }

    /// A scratch folder of this package under the target directory.
    pub fn scratch_dir(&self, name: &str) -> Result<PathBuf, String> {
        let dir = self.target_dir.join("velmora-e2e").join(name);
        std::fs::create_dir_all(&dir)
            .map_err(|e| format!("cannot create {}: {e}", dir.display()))?;
        Ok(dir)
    }
}

fn cargo() -> PathBuf {
    std::env::var_os("CARGO")
        .map(PathBuf::from)
        .or_else(|| option_env!("CARGO").map(PathBuf::from))
        .unwrap_or_else(|| PathBuf::from("cargo"))
}

/// `cargo build` of `packages` in `target_dir` and `profile`; its JSON
/// messages, which name every artifact, fresh or built.
fn cargo_build(
    cargo: &Path,
    target_dir: &Path,
    profile: &str,
    packages: &[&str],
) -> Result<String, String> {
    let mut cmd = Command::new(cargo);
    cmd.args([
        "build",
        "--message-format=json-render-diagnostics",
        "--quiet",
    ]);
    match profile {
        "debug" => {}
        "release" => {
            cmd.arg("--release");
        }
        other => {
            cmd.args(["--profile", other]);
        }
    }
    for package in packages {
        cmd.args(["-p", package]);
    }
    cmd.env("CARGO_TARGET_DIR", target_dir)
        .current_dir(env!("CARGO_MANIFEST_DIR"));
    let out = cmd
        .output()
        .map_err(|e| format!("cannot run {}: {e}", cargo.display()))?;
    if !out.status.success() {
        return Err(format!(
            "`cargo build` of {packages:?} failed:\n{}",
            String::from_utf8_lossy(&out.stderr)
        ));
    }
    Ok(String::from_utf8_lossy(&out.stdout).into_owned())
}

/// `RUSTC`, else the `rustc` beside the cargo that built us (the same
/// toolchain), else whatever `rustc` is on the path.
fn rustc(cargo: &Path) -> PathBuf {
    if let Some(rustc) = std::env::var_os("RUSTC") {
        return PathBuf::from(rustc);
    }
    let sibling = cargo.with_file_name(format!("rustc{}", std::env::consts::EXE_SUFFIX));
    if cargo.is_absolute() && sibling.is_file() {
        sibling
    } else {
        PathBuf::from("rustc")
    }
}

/// The executable cargo's JSON messages name (the only one when one
/// package with one binary was built).
fn built_executable(messages: &str, package: &str) -> Result<PathBuf, String> {
    for line in messages.lines().filter(|l| l.starts_with('{')) {
        let msg = json::parse(line)?;
        if let Some(exe) = msg.get("executable").and_then(|e| e.as_str()) {
            return Ok(PathBuf::from(exe));
        }
    }
    Err(format!("cargo built no executable for `{package}`"))
}

/// The library file of each wanted crate, from cargo's JSON messages.
fn built_crates(messages: &str) -> Result<Vec<(String, PathBuf)>, String> {
    let mut found: Vec<(String, PathBuf)> = Vec::new();
    for line in messages.lines().filter(|l| l.starts_with('{')) {
        let msg = json::parse(line)?;
        if msg.get("reason").and_then(|r| r.as_str()) != Some("compiler-artifact") {
            continue;
        }
        let Some(target) = msg.get("target") else {
            continue;
        };
        let Some(name) = target.get("name").and_then(|n| n.as_str()) else {
            continue;
        };
        if !CRATES.iter().any(|(c, _)| *c == name) {
            continue;
        }
        let kinds: Vec<&str> = target
            .get("kind")
            .map(|k| k.items().iter().filter_map(|k| k.as_str()).collect())
            .unwrap_or_default();
        let wanted_ext = if kinds.contains(&"proc-macro") {
            std::env::consts::DLL_EXTENSION
        } else if kinds.contains(&"lib") {
            "rlib"
        } else {
            continue;
        };
        let file = msg
            .get("filenames")
            .map(|f| f.items())
            .unwrap_or_default()
            .iter()
            .filter_map(|f| f.as_str())
            .map(PathBuf::from)
            .find(|p| p.extension().is_some_and(|e| e == wanted_ext));
        if let Some(file) = file {
            found.push((name.to_owned(), file));
        }
    }
    for (name, _) in CRATES {
        if !found.iter().any(|(n, _)| n == name) {
            return Err(format!("cargo built no library for `{name}`"));
        }
    }
    Ok(found)
}

/// Adds `--extern NAME=FILE` for each crate, and `-L dependency=` for the
/// folder of their dependencies, to a compiler command.
pub fn link_crates(cmd: &mut Command, crates: &[(String, PathBuf)], deps_dir: &Path) {
    for (name, path) in crates {
        let mut arg = std::ffi::OsString::from(format!("{name}="));
        arg.push(path);
        cmd.arg("--extern").arg(arg);
    }
    let mut search = std::ffi::OsString::from("dependency=");
    search.push(deps_dir);
    cmd.arg("-L").arg(search);
}

/// Runs a compiler command (rustc, or cargo) that must succeed; a failure
/// fails the test with `what` and all that the compiler printed.
pub fn compile(command: &mut Command, what: &str) {
    let out = command
        .output()
        .unwrap_or_else(|e| panic!("{what}: the compiler does not run: {e}"));
    assert!(
        out.status.success(),
        "compiling {what} failed:\n{}{}",
        String::from_utf8_lossy(&out.stderr),
        String::from_utf8_lossy(&out.stdout)
    );
}

/// Runs a program the tests compiled, which must succeed, and returns what
/// it printed.
pub fn run_program(exe: &Path) -> String {
    let out = Command::new(exe).output().unwrap();
    assert!(
        out.status.success(),
        "{}: {}",
        exe.display(),
        String::from_utf8_lossy(&out.stderr)
    );
    String::from_utf8_lossy(&out.stdout).into_owned()
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn picks_the_library_file_of_each_crate_from_cargo_messages() {
        let messages = [
            r#"{"reason":"compiler-artifact","target":{"kind":["custom-build"],"name":"build-script-build"},"filenames":["/t/build/x/build-script-build"]}"#,
            r#"{"reason":"compiler-artifact","target":{"kind":["proc-macro"],"name":"velmora_macro"},"filenames":["/t/debug/libvelmora_macro.so"]}"#,
            r#"{"reason":"compiler-artifact","target":{"kind":["lib"],"name":"velmora"},"filenames":["/t/debug/libvelmora.rlib","/t/debug/deps/libvelmora-1.rmeta"]}"#,
            r#"{"reason":"compiler-message","message":{}}"#,
            r#"{"reason":"compiler-artifact","target":{"kind":["lib"],"name":"velmora_test"},"filenames":["/t/debug/deps/libvelmora_test-2.rmeta","/t/debug/libvelmora_test.rlib"]}"#,
            r#"{"reason":"compiler-artifact","target":{"kind":["lib"],"name":"other"},"filenames":["/t/debug/libother.rlib"]}"#,
            r#"{"reason":"build-finished","success":true}"#,
        ]
        .join("\n");
        let mut crates = built_crates(&messages).unwrap();
        crates.sort();
        let so = format!(
            "/t/debug/libvelmora_macro.{}",
            std::env::consts::DLL_EXTENSION
        );
        assert_eq!(
            crates,
            [
                (
                    "velmora".to_owned(),
                    PathBuf::from("/t/debug/libvelmora.rlib")
                ),
                ("velmora_macro".to_owned(), PathBuf::from(so)),
                (
                    "velmora_test".to_owned(),
                    PathBuf::from("/t/debug/libvelmora_test.rlib")
                ),
            ]
        );
        let missing = messages
            .lines()
            .filter(|l| !l.contains("velmora_test"))
            .collect::<Vec<_>>()
            .join("\n");
        assert_eq!(
            built_crates(&missing).unwrap_err(),
            "cargo built no library for `velmora_test`"
        );
    }

    #[test]
    fn picks_the_executable_from_cargo_messages() {
        let messages = [
            r#"{"reason":"compiler-artifact","target":{"kind":["custom-build"],"name":"build-script-build"},"filenames":["/t/build/x/build-script-build"],"executable":null}"#,
            r#"{"reason":"build-script-executed","package_id":"path+file:///r/tools/velmora-expand#0.1.0","out_dir":"/t/build/x/out"}"#,
            r#"{"reason":"compiler-artifact","target":{"kind":["bin"],"name":"velmora-expand"},"filenames":["/t/debug/velmora-expand"],"executable":"/t/debug/velmora-expand"}"#,
            r#"{"reason":"build-finished","success":true}"#,
        ];
        assert_eq!(
            built_executable(&messages.join("\n"), "velmora-expand").unwrap(),
            PathBuf::from("/t/debug/velmora-expand")
        );
        assert_eq!(
            built_executable(&messages[..2].join("\n"), "velmora-expand").unwrap_err(),
            "cargo built no executable for `velmora-expand`"
        );
    }
}
