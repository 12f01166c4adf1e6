//! The build's environment: what cargo sets, and the compiler settings a
//! user may give, looked up the way C/C++ builds of Rust crates look them
//! up. For a setting `VAR` the first of these that is set wins:
//!
//! 1. `VAR_<target>`, e.g. `CXX_x86_64-unknown-linux-gnu`
//! 2. `VAR_<target with underscores>`, e.g. `CXX_x86_64_unknown_linux_gnu`
//! 3. `HOST_VAR` when building for the machine the build runs on (always so
//!    for a proc macro, even in a cross build), else `TARGET_VAR`
//! 4. `VAR`

pub struct Env {
    target: String,
    kind: &'static str,
    /// Every setting variable looked at, for `rerun-if-env-changed`.
    read: Vec<String>,
}

/// A setting and the variable it came from.
pub struct Setting {
    pub var: String,
    pub value: String,
}

impl Env {
    pub fn from_cargo() -> Env {
        let target = cargo_var("TARGET");
        let kind = if target == cargo_var("HOST") {
            "HOST"
        } else {
            "TARGET"
        };
        Env {
            target,
            kind,
            read: Vec::new(),
        }
    }

    /// A variable cargo always sets for build scripts.
    pub fn cargo(&self, name: &str) -> String {
        cargo_var(name)
    }

    /// Whether cargo set `name` (as it sets `CARGO_FEATURE_…` for features).
    pub fn cargo_has(&self, name: &str) -> bool {
        std::env::var_os(name).is_some()
    }

    /// The first of the four forms of `var` that is set (to any value,
    /// empty included).
    pub fn setting(&mut self, var: &str) -> Option<Setting> {
        let mut found = None;
        for form in 0..4 {
            let name = match form {
                0 => format!("{var}_{}", self.target),
                1 => format!("{var}_{}", underscored(&self.target)),
                2 => format!("{}_{var}", self.kind),
                _ => var.to_owned(),
            };
            if found.is_none() {
                if let Ok(value) = std::env::var(name.as_str()) {
                    found = Some(Setting {
                        var: name.clone(),
                        value,
                    });
                }
            }
            // cargo hears of all four: setting or removing any of them
            // later may change the choice.
            self.read.push(name);
        }
        found
    }

    /// A setting that names a program: a blank one counts as unset.
    pub fn program_setting(&mut self, var: &str) -> Option<Setting> {
        match self.setting(var) {
            Some(setting) if !setting.value.trim().is_empty() => Some(setting),
            _ => None,
        }
    }

    pub fn print_rerun_lines(&self) {
        for name in &self.read {
            println!("cargo:rerun-if-env-changed={name}");
        }
    }
}

fn underscored(target: &str) -> String {
    let mut out = String::new();
    for c in target.chars() {
        out.push(if c == '-' { '_' } else { c });
    }
    out
}

fn cargo_var(name: &str) -> String {
    match std::env::var(name) {
        Ok(value) => value,
        Err(_) => super::fail(&format!("cargo did not set {name}")),
    }
}
