//! The build's environment: what cargo sets, and the compiler settings a
//! user may give, looked up the way C/C++ builds of Rust crates look them
//! up. For a setting `VAR` the first of these that is set wins:
//!
//! 1. `VAR_<target>`, e.g. `CXX_x86_64-unknown-linux-gnu`
//! 2. `VAR_<target with underscores>`, e.g. `CXX_x86_64_unknown_linux_gnu`
//! 3. `HOST_VAR` when building for the machine the build runs on (always so
//!    for a proc macro, even in a cross build), else `TARGET_VAR`
//! 4. `VAR`

use super::cat;

pub struct Env {
    target: String,
    /// `target` with `-` as `_`.
    target_underscored: String,
    kind: &'static str,
    /// A `rerun-if-env-changed` line for every setting variable looked at.
    pub rerun_lines: String,
}

/// A setting and the variable it came from.
pub struct Setting {
    pub var: String,
    pub value: String,
}

impl Env {
    pub fn from_cargo() -> Env {
        let target = cargo_var("TARGET");
        let kind = if target.as_str() == cargo_var("HOST").as_str() {
            "HOST"
        } else {
            "TARGET"
        };
        let mut target_underscored = String::new();
        let mut start = 0;
        let bytes = target.as_bytes();
        let mut end = 0;
        while end < bytes.len() {
            if bytes[end] == b'-' {
                target_underscored.push_str(&target[start..end]);
                target_underscored.push('_');
                start = end + 1;
            }
            end += 1;
        }
        target_underscored.push_str(&target[start..]);
        Env {
            target,
            target_underscored,
            kind,
            rerun_lines: String::new(),
        }
    }

    /// The first of the four forms of `var` that is set (to any value,
    /// empty included).
    pub fn setting(&mut self, var: &str) -> Option<Setting> {
        let mut found = None;
        self.look(cat(&[var, "_", &self.target]), &mut found);
        self.look(cat(&[var, "_", &self.target_underscored]), &mut found);
        self.look(cat(&[self.kind, "_", var]), &mut found);
        self.look(var.to_owned(), &mut found);
        found
    }

    /// Reads `name` unless an earlier form was set. cargo hears of all
    /// four: setting or removing any of them later may change the choice.
    fn look(&mut self, name: String, found: &mut Option<Setting>) {
        super::push_line(&mut self.rerun_lines, "rerun-if-env-changed=", &name);
        if found.is_none() {
            if let Ok(value) = std::env::var(name.as_str()) {
                *found = Some(Setting { var: name, value });
            }
        }
    }

    /// A setting that names a program: a blank one counts as unset.
    pub fn program_setting(&mut self, var: &str) -> Option<Setting> {
        match self.setting(var) {
            Some(setting) if !super::compiler::trimmed(&setting.value).is_empty() => Some(setting),
            _ => None,
        }
    }
}

/// A variable cargo always sets for build scripts.
pub fn cargo_var(name: &str) -> String {
    match std::env::var(name) {
        Ok(value) => value,
        Err(_) => super::fail(&["cargo did not set ", name]),
    }
}
