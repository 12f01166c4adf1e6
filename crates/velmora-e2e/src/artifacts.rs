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
    /// The output folder of velmora-macro's build script, which holds the
    /// compiled C++ core (`libvelmora_core.a`).
    pub macro_out_dir: PathBuf,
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
            .ok_or("unreadable profile folder")?;

        let cargo = cargo();
        let mut cmd = Command::new(&cargo);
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
        for (_, package) in CRATES {
            cmd.args(["-p", package]);
        }
        cmd.env("CARGO_TARGET_DIR", &target_dir)
            .current_dir(env!("CARGO_MANIFEST_DIR"));
        let out = cmd
            .output()
            .map_err(|e| format!("cannot run {}: {e}", cargo.display()))?;
        if !out.status.success() {
            return Err(format!(
                "`cargo build` of the velmora crates failed:\n{}",
                String::from_utf8_lossy(&out.stderr)
            ));
        }
        let messages = String::from_utf8_lossy(&out.stdout);
        let crates = built_crates(&messages)?;
        let macro_out_dir = build_script_out_dir(&messages, "velmora-macro")?;
        Ok(Artifacts {
            crates,
            deps_dir,
            target_dir,
            rustc: rustc(&cargo),
            macro_out_dir,
        })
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
        for (name, path) in &self.crates {
            let mut arg = std::ffi::OsString::from(format!("{name}="));
            arg.push(path);
            cmd.arg("--extern").arg(arg);
        }
        let mut search = std::ffi::OsString::from("dependency=");
        search.push(&self.deps_dir);
        cmd.arg("-L").arg(search);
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

/// The `OUT_DIR` of `package`'s build script, from cargo's JSON messages
/// (cargo reports a build script that is fresh as well as one that ran).
fn build_script_out_dir(messages: &str, package: &str) -> Result<PathBuf, String> {
    for line in messages.lines().filter(|l| l.starts_with('{')) {
        let msg = json::parse(line)?;
        let ran = msg.get("reason").and_then(|r| r.as_str()) == Some("build-script-executed");
        // A path package id reads `path+file:///…/crates/velmora-macro#0.1.0`.
        let id = msg
            .get("package_id")
            .and_then(|p| p.as_str())
            .unwrap_or_default();
        let ours = id.contains(&format!("/{package}#")) || id.starts_with(&format!("{package} "));
        if let Some(dir) = msg
            .get("out_dir")
            .and_then(|d| d.as_str())
            .filter(|_| ran && ours)
        {
            return Ok(PathBuf::from(dir));
        }
    }
    Err(format!("cargo reported no build script of `{package}`"))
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
    fn finds_the_build_script_output_of_a_package_in_either_id_form() {
        let script = |id: &str, dir: &str| {
            format!(r#"{{"reason":"build-script-executed","package_id":"{id}","out_dir":"{dir}"}}"#)
        };
        let messages = [
            script("path+file:///r/crates/velmora-macro-extra#0.1.0", "/wrong"),
            r#"{"reason":"compiler-artifact","package_id":"path+file:///r/crates/velmora-macro#0.1.0","out_dir":"/wrong"}"#.to_owned(),
            script("path+file:///r/crates/velmora-macro#0.1.0", "/t/build/velmora-macro-1/out"),
        ]
        .join("\n");
        assert_eq!(
            build_script_out_dir(&messages, "velmora-macro").unwrap(),
            PathBuf::from("/t/build/velmora-macro-1/out")
        );
        let old_form = script(
            "velmora-macro 0.1.0 (path+file:///r/crates/velmora-macro)",
            "/old",
        );
        assert_eq!(
            build_script_out_dir(&old_form, "velmora-macro").unwrap(),
            PathBuf::from("/old")
        );
        assert_eq!(
            build_script_out_dir(&messages, "velmora").unwrap_err(),
            "cargo reported no build script of `velmora`"
        );
    }
}
