//! Whether an object is current: newer than every file its depfile (the
//! compiler's `-MMD` output beside it) names.

use std::path::Path;
use std::time::SystemTime;

pub fn up_to_date(object: &Path, depfile: &Path) -> bool {
    let Some(built) = modified(object) else {
        return false;
    };
    let Ok(text) = std::fs::read_to_string(depfile) else {
        return false;
    };
    let inputs = inputs(&text);
    if inputs.is_empty() {
        return false;
    }
    for input in &inputs {
        match modified(Path::new(input)) {
            Some(time) if time <= built => {}
            _ => return false,
        }
    }
    true
}

fn modified(path: &Path) -> Option<SystemTime> {
    match std::fs::metadata(path) {
        Ok(metadata) => metadata.modified().ok(),
        Err(_) => None,
    }
}

/// The prerequisites of a make-style depfile `target: a b \<newline> c`,
/// with `\ ` standing for a space inside a name.
pub fn inputs(depfile: &str) -> Vec<String> {
    // Bytes: every character that matters is ASCII, so a name's other
    // bytes are copied whole. The prerequisites follow the first `: `.
    let all = depfile.as_bytes();
    let mut start = 0;
    while start + 1 < all.len() && !(all[start] == b':' && all[start + 1] == b' ') {
        start += 1;
    }
    if start + 1 >= all.len() {
        return Vec::new();
    }
    let bytes = &all[start + 2..];
    let mut inputs = Vec::new();
    let mut current = Vec::new();
    let mut i = 0;
    while i < bytes.len() {
        let b = bytes[i];
        let next = if i + 1 < bytes.len() { bytes[i + 1] } else { 0 };
        if b == b'\\' && (next == b' ' || next == b'#') {
            current.push(next);
            i += 1;
        } else if b == b'\\' && (next == b'\n' || next == b'\r') {
            // A line continuation.
        } else if b.is_ascii_whitespace() {
            end_name(&mut current, &mut inputs);
        } else {
            current.push(b);
        }
        i += 1;
    }
    end_name(&mut current, &mut inputs);
    inputs
}

fn end_name(current: &mut Vec<u8>, inputs: &mut Vec<String>) {
    if !current.is_empty() {
        inputs.push(String::from_utf8_lossy(current).into_owned());
        current.clear();
    }
}
