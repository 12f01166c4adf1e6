//! The compiler command and its flags, from `CXX`, `CXXFLAGS` and cargo's
//! profile settings (`OPT_LEVEL`, `DEBUG`, `PROFILE`). A command is its
//! words, which `super::process` turns into a process.

use std::mem::ManuallyDrop;
use std::process::{Child, Command};

use super::env::{cargo_var, Env};
use super::units::Unit;

pub struct Compiler {
    /// `CXX` split into words: the compiler, or a launcher such as
    /// `ccache`/`sccache`/`distcc` followed by the compiler, and its own
    /// arguments; `c++` when unset.
    pub words: &'static [&'static str],
    /// Where `words` came from, for messages: a variable, or "the default".
    pub origin: &'static str,
    /// `CXXFLAGS`, which come last, so that the user has the last word.
    pub user_flags: &'static [&'static str],
    /// The whole command up to the input and output: `words`, our flags,
    /// the optimisation, then `user_flags`; for the code expansions run, and
    /// for cold code.
    pub hot: &'static [&'static str],
    cold: &'static [&'static str],
}

/// The flags every unit gets first.
const FLAGS: &[&str] = &[
    "-std=c++20",
    "-fPIC",
    "-ffunction-sections",
    "-fdata-sections",
    "-Wall",
    "-Wextra",
];

impl Compiler {
    pub fn from_env(env: &mut Env, include_dirs: &[&str]) -> Compiler {
        let (words, origin) = match env.program_setting("CXX") {
            Some(cxx) => (split_words(cxx.value), cxx.var),
            None => (split_words("c++"), "the default"),
        };
        let (opt, cold_opt) = optimisation(cargo_var("OPT_LEVEL"));
        let flags = super::leak_box(Vec::new());
        let mut i = 0;
        while i < FLAGS.len() {
            flags.push(FLAGS[i]);
            i += 1;
        }
        // `-g` when cargo's `DEBUG` asks for debug information.
        match cargo_var("DEBUG") {
            "" | "false" | "0" | "none" => {}
            "line-tables-only" | "line-directives-only" => flags.push("-g1"),
            _ => flags.push("-g"),
        }
        if cargo_var("PROFILE") == "release" {
            flags.push("-DNDEBUG");
        }
        // Test builds only: reserved identifiers in an input make the core
        // throw, to show that faults reach rustc as failed expansions.
        if super::var("CARGO_FEATURE_FAULT_INJECTION").is_some() {
            flags.push("-DVELMORA_FAULT_INJECTION");
        }
        let mut i = 0;
        while i < include_dirs.len() {
            flags.push(super::cat(&["-I", include_dirs[i]]));
            i += 1;
        }
        let user_flags = match env.setting("CXXFLAGS") {
            Some(setting) => split_words(setting.value),
            None => &[],
        };
        Compiler {
            words,
            origin,
            user_flags,
            hot: command(&[words, flags, &[opt], user_flags]),
            cold: command(&[words, flags, &[cold_opt], user_flags]),
        }
    }

    /// The compiler as the user named it, e.g. `ccache g++`.
    pub fn name(&self) -> &'static str {
        joined(&[self.words])
    }

    /// Starts `command`, one of this compiler's, with its output going to
    /// the file `log`. A compiler that cannot be started ends the build,
    /// with a message that `context` begins.
    pub fn spawn(&self, command: &mut Command, log: &str, context: &str) -> ManuallyDrop<Child> {
        let name = self.name();
        match super::spawn_logged(command, log) {
            Ok(child) => child,
            Err(e) => super::fail_io(
                &[
                    context,
                    "could not run `",
                    name,
                    "` (from ",
                    self.origin,
                    "): ",
                ],
                e,
            ),
        }
    }

    /// The command that compiles `unit`, up to its input and output.
    pub fn unit_command(&self, unit: &Unit) -> &'static [&'static str] {
        if unit.cold {
            self.cold
        } else {
            self.hot
        }
    }
}

/// The words of `parts`, one list after the other, with a space between
/// each two.
pub fn joined(parts: &[&[&str]]) -> &'static str {
    let text = super::text();
    let mut i = 0;
    while i < parts.len() {
        let mut j = 0;
        while j < parts[i].len() {
            if !text.is_empty() {
                text.push_str(" ");
            }
            text.push_str(parts[i][j]);
            j += 1;
        }
        i += 1;
    }
    text
}

/// The words of `parts`, one list after the other.
fn command(parts: &[&[&'static str]]) -> &'static [&'static str] {
    let words = super::leak_box(Vec::new());
    let mut i = 0;
    while i < parts.len() {
        let mut j = 0;
        while j < parts[i].len() {
            words.push(parts[i][j]);
            j += 1;
        }
        i += 1;
    }
    words
}

/// The flags for cargo's `OPT_LEVEL` of the crate being built. Levels 1 to
/// 3, `s` and `z` map as the ecosystem's C/C++ builds map them. Level 0,
/// which a dependency's proc macro gets in the dev profile, is `-Og`, not
/// `-O0`: it costs about a third more to compile than `-O0` (still a third
/// of `-O2`), and the core then expands at nearly `-O2`'s speed and fits
/// its 1 MiB stack budget at the nesting bound, where at `-O0` it would
/// expand two to four times slower and need several times that stack. Cold
/// code (the expand tool's lexer and printer) stays at `-Og`.
fn optimisation(level: &str) -> (&'static str, &'static str) {
    match level {
        "1" => ("-O1", "-Og"),
        "2" => ("-O2", "-Og"),
        "3" => ("-O3", "-Og"),
        "s" => ("-Os", "-Og"),
        "z" => ("-Oz", "-Og"),
        _ => ("-Og", "-Og"),
    }
}

/// Words separated by white space, as C/C++ builds read `CXX` and
/// `CXXFLAGS`.
pub fn split_words(text: &'static str) -> &'static [&'static str] {
    let words = super::leak_box(Vec::new());
    let mut at = 0;
    while let Some(word) = next_word(text, &mut at) {
        words.push(word);
    }
    words
}

/// `text` without the white space at either end.
pub fn trimmed(text: &str) -> &str {
    // Where the first word starts and the last ends.
    let mut bounds = None;
    let mut at = 0;
    while let Some(word) = next_word(text, &mut at) {
        let start = match bounds {
            Some((start, _)) => start,
            None => at - word.len(),
        };
        bounds = Some((start, at));
    }
    match bounds {
        Some((start, end)) => &text[start..end],
        None => "",
    }
}

/// The word of `text` (as `str::split_whitespace` gives them) that follows
/// `*at`, and `*at` moved to its end; `None` when no word is left.
pub fn next_word<'a>(text: &'a str, at: &mut usize) -> Option<&'a str> {
    let bytes = text.as_bytes();
    let mut start = *at;
    loop {
        if start >= bytes.len() {
            return None;
        }
        let space = white_space_len(bytes, start);
        if space == 0 {
            break;
        }
        start += space;
    }
    let mut end = start + 1;
    while end < bytes.len() && white_space_len(bytes, end) == 0 {
        end += 1;
    }
    *at = end;
    Some(&text[start..end])
}

/// The length in bytes of the white space character (as
/// `char::is_whitespace` has it: Unicode's White_Space) that starts at
/// `bytes[i]`, or 0.
fn white_space_len(bytes: &[u8], i: usize) -> usize {
    let b = bytes[i] as u32;
    if b == 0x20 || (b >= 0x09 && b <= 0x0d) {
        return 1;
    }
    // The others take two or three bytes, which follow whole: the text is
    // UTF-8.
    let (len, point) = if b >= 0xc2 && b < 0xe0 {
        (2, (b & 0x1f) << 6 | (bytes[i + 1] as u32 & 0x3f))
    } else if b >= 0xe0 && b < 0xf0 {
        let low = (bytes[i + 1] as u32 & 0x3f) << 6 | (bytes[i + 2] as u32 & 0x3f);
        (3, (b & 0x0f) << 12 | low)
    } else {
        return 0;
    };
    match point {
        0x85 | 0xa0 | 0x1680 | 0x2000..=0x200a | 0x2028 | 0x2029 | 0x202f | 0x205f | 0x3000 => len,
        _ => 0,
    }
}
