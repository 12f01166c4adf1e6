//! The compiler command and its flags, from `CXX`, `CXXFLAGS` and cargo's
//! profile settings (`OPT_LEVEL`, `DEBUG`, `PROFILE`).

use std::process::Command;

use super::env::Env;
use super::units::Unit;

pub struct Compiler {
    /// `CXX` split into words: the compiler, or a launcher such as
    /// `ccache`/`sccache`/`distcc` followed by the compiler, and its own
    /// arguments; `c++` when unset.
    pub words: Vec<String>,
    /// Where `words` came from, for messages: a variable, or "the default".
    pub origin: String,
    /// Our flags; the optimisation follows them, then `CXXFLAGS`, so that
    /// the user has the last word.
    flags: Vec<String>,
    user_flags: Vec<String>,
    /// The optimisation of the code expansions run, and of cold code.
    pub opt: &'static str,
    cold_opt: &'static str,
}

impl Compiler {
    pub fn from_env(env: &mut Env, include_dirs: &[&str]) -> Compiler {
        let (words, origin) = match env.program_setting("CXX") {
            Some(cxx) => (split_words(&cxx.value), cxx.var),
            None => (vec!["c++".to_owned()], "the default".to_owned()),
        };
        let (opt, cold_opt) = optimisation(&env.cargo("OPT_LEVEL"));
        let mut flags: Vec<String> = Vec::new();
        for flag in [
            "-std=c++20",
            "-fPIC",
            "-ffunction-sections",
            "-fdata-sections",
            "-Wall",
            "-Wextra",
        ] {
            flags.push(flag.to_owned());
        }
        if let Some(debug) = debug_flag(&env.cargo("DEBUG")) {
            flags.push(debug.to_owned());
        }
        if env.cargo("PROFILE") == "release" {
            flags.push("-DNDEBUG".to_owned());
        }
        // Test builds only: reserved identifiers in an input make the core
        // throw, to show that faults reach rustc as failed expansions.
        if env.cargo_has("CARGO_FEATURE_FAULT_INJECTION") {
            flags.push("-DVELMORA_FAULT_INJECTION".to_owned());
        }
        for dir in include_dirs {
            flags.push(format!("-I{dir}"));
        }
        let user_flags = match env.setting("CXXFLAGS") {
            Some(setting) => split_words(&setting.value),
            None => Vec::new(),
        };
        Compiler {
            words,
            origin,
            flags,
            opt,
            cold_opt,
            user_flags,
        }
    }

    /// The flags from `CXXFLAGS`, which come after ours.
    pub fn user_flags(&self) -> &[String] {
        &self.user_flags
    }

    /// The compiler as the user named it, e.g. `ccache g++`.
    pub fn name(&self) -> String {
        let mut name = String::new();
        for word in &self.words {
            if !name.is_empty() {
                name.push(' ');
            }
            name.push_str(word);
        }
        name
    }

    /// The compiler with every flag, at optimisation `opt`, up to the
    /// input and output.
    pub fn command(&self, opt: &str) -> Command {
        let mut command = self.bare_command();
        command.args(&self.flags).arg(opt).args(&self.user_flags);
        command
    }

    /// The compiler (or launcher and compiler) and its own arguments only.
    pub fn bare_command(&self) -> Command {
        let mut command = Command::new(self.words[0].as_str());
        command.args(&self.words[1..]);
        command
    }

    /// The command that compiles `unit`, up to its input and output.
    pub fn unit_command(&self, unit: &Unit) -> Command {
        self.command(if unit.cold { self.cold_opt } else { self.opt })
    }

    /// Everything that decides what the objects hold, as recorded beside
    /// them.
    pub fn describe(&self) -> String {
        let mut text = format!("{} (cold: {}) {}", self.opt, self.cold_opt, self.name());
        for word in &self.flags {
            text.push(' ');
            text.push_str(word);
        }
        for word in &self.user_flags {
            text.push(' ');
            text.push_str(word);
        }
        text
    }
}

/// The flags for cargo's `OPT_LEVEL` of the crate being built. Levels 1 to
/// 3, `s` and `z` map as the ecosystem's C/C++ builds map them. Level 0,
/// which a dependency's proc macro gets in the dev profile, is `-Og`, not
/// `-O0`: it costs about a third more to compile than `-O0` (still a third
/// of `-O2`), and the core then expands at nearly `-O2`'s speed and fits
/// its 1 MiB stack budget at the nesting bound, where at `-O0` it would
/// expand two to four times slower and need several times that stack. Cold
/// code (the expand tool's lexer and printer) stays at `-Og`.
fn optimisation(level: &str) -> (&'static str, &'static str) {
    match level {
        "1" => ("-O1", "-Og"),
        "2" => ("-O2", "-Og"),
        "3" => ("-O3", "-Og"),
        "s" => ("-Os", "-Og"),
        "z" => ("-Oz", "-Og"),
        _ => ("-Og", "-Og"),
    }
}

/// `-g` when cargo's `DEBUG` asks for debug information.
fn debug_flag(debug: &str) -> Option<&'static str> {
    match debug {
        "" | "false" | "0" | "none" => None,
        "line-tables-only" | "line-directives-only" => Some("-g1"),
        _ => Some("-g"),
    }
}

/// Words separated by white space, as C/C++ builds read `CXX` and
/// `CXXFLAGS`.
pub fn split_words(text: &str) -> Vec<String> {
    let mut words = Vec::new();
    for word in text.split_whitespace() {
        words.push(word.to_owned());
    }
    words
}
