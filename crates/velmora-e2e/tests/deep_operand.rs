//! About the deepest operand rustc itself lets through: `join!` of an
//! operand nested 1 150 parentheses deep compiles on rustc's own thread (no
//! `RUST_MIN_STACK`) and runs. rustc 1.95's parser overflows its stack on
//! 1 200 nested parentheses in plain code, macros or not; the core's
//! nesting budget (2 048 levels) goes well past both.

use std::process::Command;

use velmora_e2e::artifacts::{compile, Artifacts};

const DEPTH: usize = 1150;

#[test]
fn join_of_an_operand_nested_1150_parentheses_deep_compiles_and_runs() {
    let artifacts = Artifacts::locate().unwrap();
    let dir = artifacts.scratch_dir("deep_operand").unwrap();
    let operand = format!("{}ready(7u8){}", "(".repeat(DEPTH), ")".repeat(DEPTH));
    let source = format!(
        "use velmora::executor::block_on;\n\
         use velmora::future::ready;\n\
         fn main() {{\n  let (a, b) = block_on(async {{ velmora::join!({operand}, ready(1u8)) }});\n  \
         println!(\"{{a}} {{b}}\");\n}}\n"
    );
    let file = dir.join("deep_operand.rs");
    std::fs::write(&file, source).unwrap();
    let exe = dir.join("deep_operand");
    compile(
        artifacts
            .rustc_command()
            .env_remove("RUST_MIN_STACK")
            .args(["-A", "unused_parens"])
            .arg(&file)
            .arg("-o")
            .arg(&exe),
        "the deep operand",
    );
    let run = Command::new(&exe).output().unwrap();
    assert!(
        run.status.success(),
        "{}",
        String::from_utf8_lossy(&run.stderr)
    );
    assert_eq!(String::from_utf8_lossy(&run.stdout), "7 1\n");
}
