//! The macros in crates of another edition or toolchain, compiled by rustc
//! against the built crates: a 2015 crate whose operands use the names of
//! later keywords (`try!`, `async`), and, where the nightly toolchain is
//! installed, a `try` block inside `join!` with the feature enabled.

use std::path::{Path, PathBuf};
use std::process::Command;

use velmora_e2e::artifacts::{compile, link_crates, run_program, Artifacts};

/// rustc set up as `Artifacts::rustc_command_in` sets it up, but with
/// rustc's own diagnostics rather than JSON, for the failure message.
fn rustc_in_edition(artifacts: &Artifacts, edition: &str) -> Command {
    let mut cmd = Command::new(&artifacts.rustc);
    cmd.args(["--edition", edition]);
    link_crates(&mut cmd, &artifacts.crates, &artifacts.deps_dir);
    cmd
}

// The names stand outside any macro's group (`vec![…]` would hide them from
// the parser): in an operand and in the statements of a block operand.
const EDITION_2015: &str = r#"
extern crate velmora;

use velmora::executor::block_on;
use velmora::stream::{iter, StreamExt};

fn merged(two: &str, ten: &str) -> Result<Vec<u32>, std::num::ParseIntError> {
    let async = 1;
    let stream = velmora::stream_select!(
        iter([async, try!(two.parse::<u32>())]),
        {
            let async = try!(ten.parse::<u32>());
            iter([async * 2])
        }
    );
    let mut items = block_on(stream.collect::<Vec<u32>>());
    items.sort();
    Ok(items)
}

fn main() {
    println!("{:?}", merged("2", "10").unwrap());
    println!("{}", merged("2", "ten").is_err());
}
"#;

#[test]
fn a_2015_crate_merges_streams_whose_operands_use_try_and_a_variable_named_async() {
    let artifacts = Artifacts::locate().unwrap();
    let dir = artifacts.scratch_dir("editions").unwrap();
    let file = dir.join("edition_2015.rs");
    std::fs::write(&file, EDITION_2015).unwrap();
    let exe = dir.join("edition_2015");
    compile(
        rustc_in_edition(&artifacts, "2015")
            .arg(&file)
            .arg("-o")
            .arg(&exe),
        "the 2015 crate",
    );
    assert_eq!(run_program(&exe), "[1, 2, 20]\ntrue\n");
}

const NIGHTLY_TRY_BLOCK: &str = r#"
#![feature(coroutines, try_blocks)]

use velmora::executor::block_on;
use velmora::future::ready;

fn main() {
    let (a, b) = block_on(async {
        velmora::join!(
            async {
                let sum: Option<u32> = try { "4".parse::<u32>().ok()? + 1 };
                sum
            },
            ready(2)
        )
    });
    println!("{a:?} {b}");
}
"#;

/// `rustup run nightly TOOL`, without the settings of the stable cargo that runs the test.
fn nightly(tool: &str) -> Command {
    let mut cmd = Command::new("rustup");
    cmd.args(["run", "nightly", tool]);
    for var in [
        "RUSTC",
        "RUSTUP_TOOLCHAIN",
        "CARGO",
        "CARGO_TARGET_DIR",
        "RUSTFLAGS",
    ] {
        cmd.env_remove(var);
    }
    cmd
}

#[test]
fn on_nightly_a_try_block_inside_join_compiles_and_runs() {
    let installed = nightly("rustc")
        .arg("--version")
        .output()
        .is_ok_and(|o| o.status.success());
    if !installed {
        println!("skipped: no nightly toolchain (`rustup run nightly rustc` is not available)");
        return;
    }
    // A proc macro built by stable rustc cannot be loaded by nightly rustc:
    // the crates are built again by nightly, in a target folder of their own.
    let stable = Artifacts::locate().unwrap();
    let dir = stable.scratch_dir("nightly").unwrap();
    let target: PathBuf = dir.join("target");
    let workspace = Path::new(env!("CARGO_MANIFEST_DIR")).join("../..");
    let mut cargo = nightly("cargo");
    cargo
        .args([
            "build",
            "--quiet",
            "--jobs",
            "4",
            "-p",
            "velmora",
            "-p",
            "velmora-macro",
        ])
        .arg("--target-dir")
        .arg(&target)
        .current_dir(&workspace);
    compile(&mut cargo, "the velmora crates with nightly cargo");
    let built = target.join("debug");
    let proc_macro = built.join(format!(
        "libvelmora_macro.{}",
        std::env::consts::DLL_EXTENSION
    ));
    let file = dir.join("try_block.rs");
    std::fs::write(&file, NIGHTLY_TRY_BLOCK).unwrap();
    let exe = dir.join("try_block");
    let crates = [
        ("velmora".to_owned(), built.join("libvelmora.rlib")),
        ("velmora_macro".to_owned(), proc_macro),
    ];
    let mut rustc = nightly("rustc");
    rustc.args(["--edition", "2021"]);
    link_crates(&mut rustc, &crates, &built.join("deps"));
    compile(rustc.arg(&file).arg("-o").arg(&exe), "the nightly program");
    assert_eq!(run_program(&exe), "Some(5) 2\n");
}
