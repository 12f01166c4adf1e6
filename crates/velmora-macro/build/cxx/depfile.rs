//! Whether an object is current: newer than every file its depfile (the
//! compiler's `-MMD` output beside it) names.

use std::path::Path;
use std::time::SystemTime;

pub fn up_to_date(object: &Path, depfile: &Path) -> bool {
    let Some(built) = modified(object) else {
        return false;
    };
    let inputs = inputs(&super::read(depfile));
    for input in &inputs {
        match modified(Path::new(input.as_str())) {
            Some(time) if time <= built => {}
            _ => return false,
        }
    }
    !inputs.is_empty()
}

fn modified(path: &Path) -> Option<SystemTime> {
    match std::fs::metadata(path) {
        Ok(metadata) => match metadata.modified() {
            Ok(time) => Some(time),
            Err(_) => None,
        },
        Err(_) => None,
    }
}

/// The prerequisites of a make-style depfile `target: a b \<newline> c`,
/// with `\ ` standing for a space inside a name.
pub fn inputs(depfile: &str) -> Vec<String> {
    // Every character that matters is ASCII, so the text is cut only
    // between whole characters. The prerequisites follow the first `: `.
    let bytes = depfile.as_bytes();
    let mut i = 0;
    while i + 1 < bytes.len() && !(bytes[i] == b':' && bytes[i + 1] == b' ') {
        i += 1;
    }
    let mut inputs = Vec::new();
    if i + 1 >= bytes.len() {
        return inputs;
    }
    i += 2;
    // The name being read, and where the part of it not yet copied starts.
    let mut name = String::new();
    let mut start = i;
    while i <= bytes.len() {
        let b = if i < bytes.len() { bytes[i] } else { b' ' };
        let next = if i + 1 < bytes.len() { bytes[i + 1] } else { 0 };
        if b == b'\\' && (next == b' ' || next == b'#') {
            // The escaped character starts the next part.
            name.push_str(&depfile[start..i]);
            start = i + 1;
            i += 1;
        } else if b == b'\\' && (next == b'\n' || next == b'\r') {
            // A line continuation: the name ends at the backslash.
            name.push_str(&depfile[start..i]);
            start = i + 1;
        } else if b.is_ascii_whitespace() {
            name.push_str(&depfile[start..i]);
            start = i + 1;
            if !name.is_empty() {
                inputs.push(std::mem::take(&mut name));
            }
        }
        i += 1;
    }
    inputs
}
