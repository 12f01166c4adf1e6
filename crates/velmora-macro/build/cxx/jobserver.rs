//! A client of the jobserver cargo hands to build scripts in
//! `CARGO_MAKEFLAGS`, so that the compilers started here count against
//! `cargo build -jN` along with everything else cargo runs.
//!
//! The build script holds one implicit token, which covers one compiler;
//! each further compiler needs a token read from the jobserver, written
//! back when that compiler ends. The jobserver is a pipe whose two ends are
//! inherited (`--jobserver-auth=R,W`, formerly `--jobserver-fds=R,W`) or a
//! named pipe (`--jobserver-auth=fifo:PATH`). Tokens are read without
//! blocking, so that the build never waits for a token while one of its own
//! compilers could end and free one: the inherited ends are opened afresh
//! through `/proc/self/fd` (which only Linux has) with `O_NONBLOCK`, since
//! setting that flag on the shared ends would change them for cargo too.

use std::fs::{File, OpenOptions};
use std::io::{Read, Write};

pub struct Jobserver {
    reader: File,
    writer: File,
    /// The tokens read and not yet written back.
    held: Vec<u8>,
}

impl Jobserver {
    /// The jobserver that `makeflags` names, if it is one this platform can
    /// read without blocking.
    pub fn from_makeflags(makeflags: &str) -> Option<Jobserver> {
        let (read_path, write_path) = paths(makeflags)?;
        if !is_fifo(&read_path) || !is_fifo(&write_path) {
            return None;
        }
        let reader = open_nonblocking(&read_path)?;
        // Not blocking: the reader above is open.
        let writer = OpenOptions::new()
            .write(true)
            .open(write_path.as_str())
            .ok()?;
        Some(Jobserver {
            reader,
            writer,
            held: Vec::new(),
        })
    }

    /// Takes a token if one is free now.
    pub fn try_acquire(&mut self) -> bool {
        let mut token = [0u8];
        match self.reader.read(&mut token) {
            Ok(1) => {
                self.held.push(token[0]);
                true
            }
            _ => false,
        }
    }

    pub fn held(&self) -> usize {
        self.held.len()
    }

    /// Gives one token back.
    pub fn release(&mut self) {
        if let Some(token) = self.held.pop() {
            // A token that cannot be written back is lost to cargo, which
            // then runs fewer jobs; nothing here can do better.
            let _ = self.writer.write_all(&[token]);
        }
    }
}

impl Drop for Jobserver {
    fn drop(&mut self) {
        while !self.held.is_empty() {
            self.release();
        }
    }
}

/// The paths of the read and write ends named by the last jobserver option
/// in `makeflags`.
fn paths(makeflags: &str) -> Option<(String, String)> {
    let mut value = None;
    for word in makeflags.split_whitespace() {
        if let Some(v) = word.strip_prefix("--jobserver-auth=") {
            value = Some(v);
        } else if let Some(v) = word.strip_prefix("--jobserver-fds=") {
            value = Some(v);
        }
    }
    let value = value?;
    if let Some(path) = value.strip_prefix("fifo:") {
        return Some((path.to_owned(), path.to_owned()));
    }
    if !cfg!(target_os = "linux") {
        return None;
    }
    let (read, write) = value.split_once(',')?;
    let read: usize = read.parse().ok()?;
    let write: usize = write.parse().ok()?;
    Some((
        format!("/proc/self/fd/{read}"),
        format!("/proc/self/fd/{write}"),
    ))
}

/// A read end opened with `O_NONBLOCK`, on the platforms whose value of
/// that flag is known here (Linux has another on MIPS and SPARC).
#[cfg(unix)]
fn open_nonblocking(path: &str) -> Option<File> {
    use std::os::unix::fs::OpenOptionsExt;
    let flag = if cfg!(target_os = "linux")
        && !cfg!(any(
            target_arch = "mips",
            target_arch = "mips64",
            target_arch = "sparc",
            target_arch = "sparc64"
        )) {
        0o4000
    } else if cfg!(any(
        target_os = "macos",
        target_os = "freebsd",
        target_os = "netbsd",
        target_os = "openbsd"
    )) {
        0x4
    } else {
        return None;
    };
    OpenOptions::new()
        .read(true)
        .custom_flags(flag)
        .open(path)
        .ok()
}

#[cfg(unix)]
fn is_fifo(path: &str) -> bool {
    use std::os::unix::fs::FileTypeExt;
    match std::fs::metadata(path) {
        Ok(metadata) => metadata.file_type().is_fifo(),
        Err(_) => false,
    }
}

// Elsewhere (Windows) cargo's jobserver is a semaphore, not read here.
#[cfg(not(unix))]
fn open_nonblocking(_: &str) -> Option<File> {
    None
}

#[cfg(not(unix))]
fn is_fifo(_: &str) -> bool {
    false
}
