//! Building a C++ static library the way the ecosystem's C/C++ builds do:
//! the compiler, flags and archiver from the environment (`env`,
//! `compiler`), the units compiled side by side within cargo's job limit
//! (`schedule`, `jobserver`), and the objects archived and linked
//! (`archive`). When a unit does not compile, a check of whether the
//! compiler takes C++20 at all (`probe`) tells the one likely cause from an
//! error in the code.
//!
//! Paths given to the compiler are relative to the package folder, the
//! build script's working directory, so that it sees the same command and
//! the same bytes from any target folder and any checkout: a compiler cache
//! then hits in a fresh target folder.
//!
//! A build script is compiled before the crate it builds, and every
//! function in it, its own or an instance of a generic one from `std`, costs
//! a fixed amount to compile on top of its size (`bench/build-script-cost`),
//! as does every value with a destructor (its drop code, and the cleanup of
//! each call it is live across). So these modules keep to few functions and
//! no values with destructors: what outlives a call is leaked (`cat`,
//! `text`, `leak_box`): text, lists, processes, open files and the errors
//! that are handled (`leak_error`), and the script frees nothing (it ends
//! right after, and all it holds is a few kilobytes and a few files). An
//! error that ends the build is printed by `fail_io`. Text is put together
//! with `cat` rather than `format!`, words and lines are read with plain
//! loops over `&str` and lists walked by index (a `for` loop instantiates
//! the slice iterator of each element type), there is one place that makes
//! a process, and no `?` (each use instantiates the `Try` machinery for its
//! type).

// `?`, the `Option`/`Result` helpers (`is_some` too) and range tests
// instantiate generic code for each type they are used on, and
// `String::push` brings in the char encoder; the matches, comparisons and
// `push_str` they would replace do not.
#![allow(
    clippy::question_mark,
    clippy::manual_ok_err,
    clippy::manual_unwrap_or_default,
    clippy::manual_range_contains,
    clippy::redundant_pattern_matching,
    clippy::single_char_add_str
)]

pub mod archive;
pub mod compiler;
pub mod env;
pub mod jobserver;
pub mod probe;
pub mod schedule;
pub mod units;

use std::fmt::Display;
use std::fs::File;
use std::io;
use std::mem::ManuallyDrop;
use std::path::Path;
use std::process::{Child, Command, Stdio};

/// What to build: `lib<name>.a` from `units`, with `include_dirs` on the
/// include path; `probe` is `cxx20_probe.cpp` of this folder. Paths are
/// relative to the package folder.
pub struct Library<'a> {
    pub name: &'a str,
    pub include_dirs: &'a [&'a str],
    pub units: &'a [units::Unit],
    pub probe: &'a str,
}

pub fn build(library: &Library) {
    let env = &mut env::Env::from_cargo();
    let out_dir = env::cargo_var("OUT_DIR");
    let compiler = compiler::Compiler::from_env(env, library.include_dirs);
    let obj_dir = cat(&[out_dir, "/objects"]);
    let objects = schedule::compile_all(&compiler, library.units, obj_dir);
    if !objects.failures.is_empty() {
        probe::require_cxx20(&compiler, library.probe, cat(&[obj_dir, "/probe.log"]));
        fail(&["the C++ code did not compile\n", objects.failures]);
    }
    // Printed only once everything succeeded, so that a failure shows the
    // error alone (cargo runs a failed build script again anyway).
    let lines = archive::create(env, objects.paths, library.name, out_dir);
    let mut i = 0;
    while i < library.include_dirs.len() {
        push_line(lines, "rerun-if-changed=", library.include_dirs[i]);
        i += 1;
    }
    i = 0;
    while i < library.units.len() {
        push_line(lines, "rerun-if-changed=", library.units[i].source);
        i += 1;
    }
    lines.push_str(env.rerun_lines);
    lines.push_str(objects.warnings);
    print!("{lines}");
}

/// Adds the line `cargo:{key}{value}` to `lines`.
pub fn push_line(lines: &mut String, key: &str, value: &str) {
    lines.push_str("cargo:");
    lines.push_str(key);
    lines.push_str(value);
    lines.push_str("\n");
}

/// A text to build up, never freed.
pub fn text() -> &'static mut String {
    leak_box(String::new())
}

/// `value`, never freed. (Wrapped first, so that no drop code of `T` is
/// made for the case that the allocation fails.)
pub fn leak_box<T>(value: T) -> &'static mut T {
    &mut *Box::leak(Box::new(ManuallyDrop::new(value)))
}

/// `parts` one after the other, never freed.
pub fn cat(parts: &[&str]) -> &'static str {
    let text = text();
    push_all(text, parts);
    text
}

/// Adds `parts` to `text`, one after the other.
pub fn push_all(text: &mut String, parts: &[&str]) {
    let mut i = 0;
    while i < parts.len() {
        text.push_str(parts[i]);
        i += 1;
    }
}

/// The line of `text` that starts at `*at`, as `str::lines` gives it
/// (without its `\n` or `\r\n`), and `*at` moved to the next; `None` at the
/// end.
pub fn next_line<'a>(text: &'a str, at: &mut usize) -> Option<&'a str> {
    let bytes = text.as_bytes();
    let start = *at;
    if start >= bytes.len() {
        return None;
    }
    let mut end = start;
    while end < bytes.len() && bytes[end] != b'\n' {
        end += 1;
    }
    *at = end + 1;
    if end < bytes.len() && end > start && bytes[end - 1] == b'\r' {
        end -= 1;
    }
    Some(&text[start..end])
}

/// The text of the file at `path`; empty when it cannot be read.
pub fn read(path: &str) -> &'static str {
    match std::fs::read_to_string(Path::new(path)) {
        Ok(text) => text.leak(),
        Err(e) => {
            leak_error(e);
            ""
        }
    }
}

/// An error that is handled, leaked like everything else. (One function
/// for every result type: a generic helper would be one for each.)
pub fn leak_error(e: io::Error) {
    std::mem::forget(e);
}

/// The environment variable `name`, if it is set to text.
pub fn var(name: &str) -> Option<&'static str> {
    match std::env::var(name) {
        Ok(value) => Some(value.leak()),
        Err(e) => {
            std::mem::forget(e);
            None
        }
    }
}

/// A decimal number as `str::parse::<usize>` reads it.
pub fn number(text: &str) -> Option<usize> {
    let bytes = text.as_bytes();
    let mut i = 0;
    if i < bytes.len() && bytes[0] == b'+' {
        i = 1;
    }
    if i == bytes.len() {
        return None;
    }
    let mut value = 0;
    while i < bytes.len() {
        let digit = bytes[i].wrapping_sub(b'0') as usize;
        if digit > 9 || value > (usize::MAX - digit) / 10 {
            return None;
        }
        value = value * 10 + digit;
        i += 1;
    }
    Some(value)
}

/// The words of `parts`, one list after the other, as a process with no
/// input: the one place a command is made. The first word is the program.
pub fn process(parts: &[&[&str]]) -> &'static mut Command {
    let command = leak_box(Command::new(parts[0][0]));
    let (mut i, mut j) = (0, 1);
    while i < parts.len() {
        while j < parts[i].len() {
            command.arg(parts[i][j]);
            j += 1;
        }
        i += 1;
        j = 0;
    }
    command.stdin(Stdio::null());
    command
}

/// Starts `command` with its output going to the file `log`: a pipe that
/// nobody reads while the compiler runs could fill up and stall it. (The
/// script keeps the file open to its end, like everything it opens.)
pub fn spawn_logged(command: &mut Command, log: &str) -> io::Result<ManuallyDrop<Child>> {
    let file = match File::create(Path::new(log)) {
        Ok(file) => leak_box(file),
        Err(e) => return Err(e),
    };
    match file.try_clone() {
        Ok(out) => command.stdout(out),
        Err(e) => return Err(e),
    };
    match file.try_clone() {
        Ok(err) => command.stderr(err),
        Err(e) => return Err(e),
    };
    match command.spawn() {
        Ok(child) => Ok(ManuallyDrop::new(child)),
        Err(e) => Err(e),
    }
}

/// Ends the build script with the message `parts` for cargo to show.
pub fn fail(parts: &[&str]) -> ! {
    fail_on(parts, &"", "")
}

/// Ends the build script with the message `parts` and the error `e`. (Not
/// through `fail_on`: a `dyn Display` of an error would bring in its drop
/// code.)
pub fn fail_io(parts: &[&str], e: io::Error) -> ! {
    let e = ManuallyDrop::new(e);
    eprintln!("error: {}{}", cat(parts), *e);
    std::process::exit(1)
}

/// Ends the build script with the message `parts`, `error` and `end`.
pub fn fail_on(parts: &[&str], error: &dyn Display, end: &str) -> ! {
    eprintln!("error: {}{error}{end}", cat(parts));
    std::process::exit(1)
}
