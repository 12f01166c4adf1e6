//! `velmora-expand`, installed with cargo: the tool is C++ (`main.cpp` and
//! the files beside it, compiled with the C++ core by `build.rs`); this
//! hands it the program's arguments.

use std::ffi::{c_char, c_int, OsString};

extern "C" {
    fn velmora_expand_main(argc: c_int, argv: *mut *mut c_char) -> c_int;
}

fn main() {
    // Each argument as a NUL-terminated byte string, then a null pointer,
    // as C's `main` receives them.
    let mut args: Vec<Vec<u8>> = std::env::args_os().map(c_bytes).collect();
    let mut argv: Vec<*mut c_char> = args.iter_mut().map(|a| a.as_mut_ptr().cast()).collect();
    argv.push(std::ptr::null_mut());
    let argc = c_int::try_from(args.len()).expect("fewer arguments than c_int counts");
    // SAFETY: `argv` holds `argc` pointers to NUL-terminated strings and a
    // null one, all alive until the call returns.
    let status = unsafe { velmora_expand_main(argc, argv.as_mut_ptr()) };
    std::process::exit(status);
}

#[cfg(unix)]
fn c_bytes(arg: OsString) -> Vec<u8> {
    use std::os::unix::ffi::OsStringExt;
    let mut bytes = arg.into_vec();
    bytes.push(0);
    bytes
}

#[cfg(not(unix))]
fn c_bytes(arg: OsString) -> Vec<u8> {
    let mut bytes = arg.to_string_lossy().into_owned().into_bytes();
    bytes.push(0);
    bytes
}
