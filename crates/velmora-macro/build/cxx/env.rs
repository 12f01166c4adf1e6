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
    target: &'static str,
    /// `target` with `-` as `_`.
    target_underscored: &'static str,
    kind: &'static str,
    /// A `rerun-if-env-changed` line for every setting variable looked at.
    pub rerun_lines: &'static mut String,
}

/// A setting and the variable it came from.
pub struct Setting {
    pub var: &'static str,
    pub value: &'static str,
}

impl Env {
    pub fn from_cargo() -> Env {
        let target = cargo_var("TARGET");
        let kind = if target == cargo_var("HOST") {
            "HOST"
        } else {
            "TARGET"
        };
        let underscored = super::text();
        let (mut start, mut end) = (0, 0);
        let bytes = target.as_bytes();
        while end < bytes.len() {
            if bytes[end] == b'-' {
                underscored.push_str(&target[start..end]);
                underscored.push_str("_");
                start = end + 1;
            }
            end += 1;
        }
        underscored.push_str(&target[start..target.len()]);
        Env {
            target,
            target_underscored: underscored,
            kind,
            rerun_lines: super::text(),
        }
    }

    /// The first of the four forms of `var` that is set (to any value,
    /// empty included). cargo hears of all four: setting or removing any of
    /// them later may change the choice.
    pub fn setting(&mut self, var: &str) -> Option<Setting> {
        let names = [
            cat(&[var, "_", self.target]),
            cat(&[var, "_", self.target_underscored]),
            cat(&[self.kind, "_", var]),
            cat(&[var]),
        ];
        let mut found = None;
        let mut i = 0;
        while i < names.len() {
            let name = names[i];
            i += 1;
            super::push_line(self.rerun_lines, "rerun-if-env-changed=", name);
            if found.is_none() {
                if let Some(value) = super::var(name) {
                    found = Some(Setting { var: name, value });
                }
            }
        }
        found
    }

    /// A setting that names a program: a blank one counts as unset.
    pub fn program_setting(&mut self, var: &str) -> Option<Setting> {
        match self.setting(var) {
            Some(setting) if !super::compiler::trimmed(setting.value).is_empty() => Some(setting),
            _ => None,
        }
    }
}

/// A variable cargo always sets for build scripts.
pub fn cargo_var(name: &str) -> &'static str {
    match super::var(name) {
        Some(value) => value,
        None => super::fail(&["cargo did not set ", name]),
    }
}
