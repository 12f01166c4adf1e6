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
    // The first line of the compiler's `--version`.
    let (ran, version) = run(compiler, &[compiler.words, &["--version"]], log);
    let version = match next_line(version, &mut 0) {
        Some(line) if ran => line,
        _ => "unknown (`--version` gave nothing)",
    };
    let message = super::text();
    super::push_all(
        message,
        &[
            "velmora-macro needs a C++20 compiler, and `",
            compiler.name(),
            "` (from ",
            compiler.origin,
            ") rejects C++20 code with `-std=c++20`\n  version: ",
            version,
            "\n",
        ],
    );
    if !compiler.user_flags.is_empty() {
        let flags = super::compiler::joined(&[compiler.user_flags]);
        super::push_all(
            message,
            &["  CXXFLAGS, after the build's flags: ", flags, "\n"],
        );
    }
    message.push_str("  its first diagnostics:\n");
    let (mut at, mut quoted) = (0, 0);
    while let Some(line) = next_line(diagnostics, &mut at) {
        if quoted == QUOTED_LINES {
            break;
        }
        super::push_all(message, &["    ", line, "\n"]);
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
