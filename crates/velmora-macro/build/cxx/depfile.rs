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
    std::fs::metadata(path).and_then(|m| m.modified()).ok()
}

/// The prerequisites of a make-style depfile `target: a b \<newline> c`,
/// with `\ ` standing for a space inside a name.
pub fn inputs(depfile: &str) -> Vec<String> {
    let Some((_, rest)) = depfile.split_once(": ") else {
        return Vec::new();
    };
    let mut inputs = Vec::new();
    let mut current = String::new();
    let mut chars = rest.chars().peekable();
    while let Some(c) = chars.next() {
        let next = chars.peek().copied();
        if c == '\\' && matches!(next, Some(' ' | '#')) {
            current.push(chars.next().unwrap_or(' '));
        } else if c == '\\' && matches!(next, Some('\n' | '\r')) {
            // A line continuation.
        } else if c.is_whitespace() {
            if !current.is_empty() {
                inputs.push(std::mem::take(&mut current));
            }
        } else {
            current.push(c);
        }
    }
    if !current.is_empty() {
        inputs.push(current);
    }
    inputs
}
