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
    reader: &'static File,
    writer: &'static File,
    /// The tokens read and not yet written back: `held` of them.
    tokens: [u8; MOST_HELD],
    held: usize,
}

/// The most tokens held at once; past it, compilers wait for one of their
/// own to end.
pub const MOST_HELD: usize = 64;

impl Jobserver {
    /// The jobserver that `makeflags` names, if it is one this platform can
    /// read without blocking.
    pub fn from_makeflags(makeflags: &str) -> Option<Jobserver> {
        let Some((read_path, write_path)) = paths(makeflags) else {
            return None;
        };
        let Some(reader) = open_end(read_path, true) else {
            return None;
        };
        // Not blocking: the reader above is open.
        let Some(writer) = open_end(write_path, false) else {
            return None;
        };
        Some(Jobserver {
            reader,
            writer,
            tokens: [0; MOST_HELD],
            held: 0,
        })
    }

    /// Takes a token if one is free now.
    pub fn try_acquire(&mut self) -> bool {
        let mut token = [0u8];
        if self.held == MOST_HELD {
            return false;
        }
        match self.reader.read(&mut token) {
            Ok(1) => {
                self.tokens[self.held] = token[0];
                self.held += 1;
                true
            }
            Ok(_) => false,
            Err(e) => {
                super::leak_error(e);
                false
            }
        }
    }

    pub fn held(&self) -> usize {
        self.held
    }

    /// Gives one token back. The scheduler gives every token back before it
    /// returns; a build that fails exits with the tokens it holds, and
    /// cargo then stops (or, told to keep going, runs fewer jobs).
    // A token that cannot be written back, by an error or a write of no
    // byte, is lost to cargo, which then runs fewer jobs; nothing here can
    // do better.
    #[allow(clippy::unused_io_amount)]
    pub fn release(&mut self) {
        if self.held > 0 {
            self.held -= 1;
            match self.writer.write(&[self.tokens[self.held]]) {
                Ok(_) => {}
                Err(e) => super::leak_error(e),
            }
        }
    }
}

/// The paths of the read and write ends named by the last jobserver option
/// in `makeflags`.
fn paths(makeflags: &str) -> Option<(&'static str, &'static str)> {
    let mut value = None;
    let mut at = 0;
    while let Some(word) = super::compiler::next_word(makeflags, &mut at) {
        if let Some(v) = word.strip_prefix("--jobserver-auth=") {
            value = Some(v);
        } else if let Some(v) = word.strip_prefix("--jobserver-fds=") {
            value = Some(v);
        }
    }
    let Some(value) = value else {
        return None;
    };
    if let Some(path) = value.strip_prefix("fifo:") {
        let path = super::cat(&[path]);
        return Some((path, path));
    }
    if !cfg!(target_os = "linux") {
        return None;
    }
    // `R,W`: the first comma parts them, and each is a descriptor's number,
    // which names it under `/proc/self/fd` as make and cargo write it.
    let bytes = value.as_bytes();
    let mut comma = 0;
    while comma < bytes.len() && bytes[comma] != b',' {
        comma += 1;
    }
    if comma == bytes.len() {
        return None;
    }
    let (read, write) = (&value[0..comma], &value[comma + 1..value.len()]);
    match (super::number(read), super::number(write)) {
        (Some(_), Some(_)) => Some((
            super::cat(&["/proc/self/fd/", read]),
            super::cat(&["/proc/self/fd/", write]),
        )),
        _ => None,
    }
}

/// `O_NONBLOCK`, on the platforms whose value of it is known here (Linux
/// has another on MIPS and SPARC); 0 elsewhere.
#[cfg(unix)]
const O_NONBLOCK: i32 = if cfg!(target_os = "linux")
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
    0
};

/// The end of the jobserver at `path` if it is a fifo: the read end opened
/// with `O_NONBLOCK`, the write end as it is.
#[cfg(unix)]
fn open_end(path: &str, read: bool) -> Option<&'static File> {
    use std::os::unix::fs::{FileTypeExt, OpenOptionsExt};
    let path = std::path::Path::new(path);
    match std::fs::metadata(path) {
        Ok(metadata) if metadata.file_type().is_fifo() => {}
        Ok(_) => return None,
        Err(e) => {
            super::leak_error(e);
            return None;
        }
    }
    let mut options = OpenOptions::new();
    if !read {
        options.write(true);
    } else if O_NONBLOCK != 0 {
        options.read(true).custom_flags(O_NONBLOCK);
    } else {
        return None;
    }
    match options.open(path) {
        Ok(file) => Some(super::leak_box(file)),
        Err(e) => {
            super::leak_error(e);
            None
        }
    }
}

// Elsewhere (Windows) cargo's jobserver is a semaphore, not read here.
#[cfg(not(unix))]
fn open_end(_: &str, _: bool) -> Option<&'static File> {
    None
}
