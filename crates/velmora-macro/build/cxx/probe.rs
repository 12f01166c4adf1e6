//! The check that follows a unit that did not compile: whether the
//! compiler, with every flag the units get, takes a few lines of C++20
//! (`cxx20_probe.cpp`). A compiler that does not is named in one short
//! message, instead of the same errors once per unit. It runs only after a
//! failure, so that a build that succeeds does not wait for it.

use std::process::{Command, Output, Stdio};

use super::compiler::Compiler;

/// How many of the compiler's diagnostics the message quotes.
const QUOTED_LINES: usize = 6;

/// Fails the build unless `compiler` compiles `probe`.
pub fn require_cxx20(compiler: &Compiler, probe: &str) {
    let mut command = compiler.command(compiler.opt);
    command.arg("-fsyntax-only").arg(probe);
    let output = run(&mut command, compiler);
    if output.status.success() {
        return;
    }
    let mut message = format!(
        "velmora-macro needs a C++20 compiler, and `{}` (from {}) rejects C++20 code with `-std=c++20`\n",
        compiler.name(),
        compiler.origin
    );
    message.push_str(&format!("  version: {}\n", version(compiler)));
    if !compiler.user_flags().is_empty() {
        message.push_str("  CXXFLAGS, after the build's flags:");
        for flag in compiler.user_flags() {
            message.push(' ');
            message.push_str(flag);
        }
        message.push('\n');
    }
    message.push_str("  its first diagnostics:\n");
    let diagnostics = String::from_utf8_lossy(&output.stderr);
    for (quoted, line) in diagnostics.lines().enumerate() {
        if quoted == QUOTED_LINES {
            break;
        }
        message.push_str("    ");
        message.push_str(line);
        message.push('\n');
    }
    message.push_str(
        "  Set CXX (or CXX_<target>, HOST_CXX) to a compiler that supports C++20, such as g++ 10 or clang 13 and later,\n  and leave any other -std= out of CXX and CXXFLAGS.",
    );
    super::fail(&message);
}

/// The first line of the compiler's `--version`.
fn version(compiler: &Compiler) -> String {
    let mut command = compiler.bare_command();
    command.arg("--version");
    let output = run(&mut command, compiler);
    let text = String::from_utf8_lossy(&output.stdout);
    match text.lines().next() {
        Some(line) if output.status.success() => line.to_owned(),
        _ => "unknown (`--version` gave nothing)".to_owned(),
    }
}

fn run(command: &mut Command, compiler: &Compiler) -> Output {
    match command.stdin(Stdio::null()).output() {
        Ok(output) => output,
        Err(e) => super::fail(&format!(
            "velmora-macro needs a C++20 compiler: could not run `{}` (from {}): {e}",
            compiler.name(),
            compiler.origin
        )),
    }
}
