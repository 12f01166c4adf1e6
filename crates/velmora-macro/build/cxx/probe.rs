//! The check that follows a unit that did not compile: whether the
//! compiler, with every flag the units get, takes a few lines of C++20
//! (`cxx20_probe.cpp`). A compiler that does not is named in one short
//! message, instead of the same errors once per unit. It runs only after a
//! failure, so that a build that succeeds does not wait for it.

use super::compiler::Compiler;
use super::next_line;

/// How many of the compiler's diagnostics the message quotes.
const QUOTED_LINES: usize = 6;

/// Fails the build unless `compiler` compiles `probe`; what the compiler
/// prints goes to the file `log`.
pub fn require_cxx20(compiler: &Compiler, probe: &str, log: &str) {
    let (passed, diagnostics) = run(compiler, &[compiler.hot, &["-fsyntax-only", probe]], log);
    if passed {
        return;
    }
    let message = super::text();
    super::push_all(
        message,
        &[
            "velmora-macro needs a C++20 compiler, and `",
            compiler.name(),
            "` (from ",
            compiler.origin,
            ") rejects C++20 code with `-std=c++20`\n  version: ",
        ],
    );
    // The first line of the compiler's `--version`.
    let (ran, version) = run(compiler, &[compiler.words, &["--version"]], log);
    match next_line(version, &mut 0) {
        Some(line) if ran => message.push_str(line),
        _ => message.push_str("unknown (`--version` gave nothing)"),
    }
    message.push_str("\n");
    if !compiler.user_flags.is_empty() {
        message.push_str("  CXXFLAGS, after the build's flags:");
        let mut i = 0;
        while i < compiler.user_flags.len() {
            message.push_str(" ");
            message.push_str(compiler.user_flags[i]);
            i += 1;
        }
        message.push_str("\n");
    }
    message.push_str("  its first diagnostics:\n");
    let (mut at, mut quoted) = (0, 0);
    while let Some(line) = next_line(diagnostics, &mut at) {
        if quoted == QUOTED_LINES {
            break;
        }
        message.push_str("    ");
        message.push_str(line);
        message.push_str("\n");
        quoted += 1;
    }
    message.push_str(
        "  Set CXX (or CXX_<target>, HOST_CXX) to a compiler that supports C++20, such as g++ 10 or clang 13 and later,\n  and leave any other -std= out of CXX and CXXFLAGS.",
    );
    super::fail(&[message]);
}

/// Whether the compiler command `parts` succeeded, and what it printed.
fn run(compiler: &Compiler, parts: &[&[&str]], log: &str) -> (bool, &'static str) {
    let command = super::process(parts);
    let mut child = compiler.spawn(command, log, "velmora-macro needs a C++20 compiler: ");
    let success = match child.wait() {
        Ok(status) => status.success(),
        Err(e) => {
            super::leak_error(e);
            false
        }
    };
    (success, super::read(log))
}
