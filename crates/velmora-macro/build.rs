//! Compiles the C++ core (every `.cpp` under the crate's `core` folder, the same rule as
//! the CMake build) into a static library and links it into the macro crate.
//!
//! The core is always optimised, also in the dev profile: it runs at every
//! macro expansion of every user build, unlike the shim around it.

use std::collections::VecDeque;
use std::env;
use std::ffi::OsString;
use std::path::{Path, PathBuf};
use std::process::{Child, Command, Stdio};

fn main() {
    let manifest_dir =
        PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("cargo sets CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("cargo sets OUT_DIR"));
    let core = manifest_dir.join("core");
    let core = core.canonicalize().unwrap_or_else(|_| {
        fail(&format!(
            "the C++ core is missing: no folder {}",
            core.display()
        ))
    });
    println!("cargo:rerun-if-changed={}", core.display());
    println!("cargo:rerun-if-changed=build.rs");
    for var in ["CXX", "CXXFLAGS", "AR"] {
        println!("cargo:rerun-if-env-changed={var}");
    }

    let sources = cpp_files(&core);
    if sources.is_empty() {
        fail(&format!("no .cpp file under {}", core.display()));
    }
    let compiler = Compiler::from_env(&core);
    // Every translation unit parses the same standard headers again, which
    // costs more than most of the core's own code: a few units that each
    // include a share of the sources, compiled side by side, take far less
    // CPU and no more wall time. Should two sources of one unit clash (a
    // helper of the same name in both; the CMake build checks that none
    // do), the sources are built one unit each instead.
    let unity_dir = out_dir.join("unity");
    let units = unity_sources(&sources, &core, &unity_dir);
    let (mut objects, mut failed, mut diagnostics) =
        compile_all(&compiler, &unity_dir, &units, &out_dir.join("core-unity"));
    if !failed.is_empty() {
        let one_each: Vec<Unit> = sources
            .iter()
            .map(|s| Unit {
                cold: is_cold(s, &core),
                source: s.clone(),
            })
            .collect();
        (objects, failed, diagnostics) =
            compile_all(&compiler, &core, &one_each, &out_dir.join("core"));
    }
    eprint!("{diagnostics}");
    if !failed.is_empty() {
        fail(&format!(
            "the C++ core did not compile ({} failed): {}",
            compiler.program,
            failed.join(", ")
        ));
    }
    archive(&objects, &out_dir.join("libvelmora_core.a"));

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=velmora_core");
    let runtime = match env::var("CARGO_CFG_TARGET_OS").as_deref() {
        Ok("macos" | "ios" | "freebsd" | "openbsd") => "c++",
        _ => "stdc++",
    };
    println!("cargo:rustc-link-lib=dylib={runtime}");
}

/// Every `.cpp` file below `root`, sorted, found without recursion.
fn cpp_files(root: &Path) -> Vec<PathBuf> {
    let mut found = Vec::new();
    let mut dirs = vec![root.to_path_buf()];
    while let Some(dir) = dirs.pop() {
        let entries = std::fs::read_dir(&dir)
            .unwrap_or_else(|e| fail(&format!("cannot read {}: {e}", dir.display())));
        for entry in entries {
            let path = entry
                .unwrap_or_else(|e| fail(&format!("cannot read {}: {e}", dir.display())))
                .path();
            if path.is_dir() {
                dirs.push(path);
            } else if path.extension().is_some_and(|ext| ext == "cpp") {
                found.push(path);
            }
        }
    }
    found.sort();
    found
}

struct Compiler {
    program: String,
    args: Vec<OsString>,
    /// The optimisation of the code that expansions run; cold code gets
    /// `COLD_OPT`. `CXXFLAGS` come after either.
    opt: &'static str,
}

impl Compiler {
    /// `CXX` (which may hold a launcher and arguments, e.g. `ccache g++`) or
    /// `c++`; our flags; then `CXXFLAGS`, so that the user has the last word.
    fn from_env(core: &Path) -> Compiler {
        let cxx = env::var("CXX")
            .ok()
            .filter(|s| !s.trim().is_empty())
            .unwrap_or_else(|| "c++".to_owned());
        let mut words = cxx.split_whitespace().map(str::to_owned);
        let program = words.next().expect("CXX is not blank");
        let mut args: Vec<OsString> = words.map(OsString::from).collect();

        let opt = match env::var("OPT_LEVEL").as_deref() {
            Ok("3") => "-O3",
            Ok("s") => "-Os",
            Ok("z") => "-Oz",
            _ => "-O2",
        };
        for flag in [
            "-std=c++20",
            "-fPIC",
            "-ffunction-sections",
            "-fdata-sections",
        ] {
            args.push(flag.into());
        }
        if env::var("PROFILE").as_deref() == Ok("release") {
            args.push("-DNDEBUG".into());
        }
        // Test builds only: reserved identifiers in an input make the core
        // throw, to show that faults reach rustc as failed expansions.
        if env::var_os("CARGO_FEATURE_FAULT_INJECTION").is_some() {
            args.push("-DVELMORA_FAULT_INJECTION".into());
        }
        let mut include = OsString::from("-I");
        include.push(core);
        args.push(include);
        if let Ok(flags) = env::var("CXXFLAGS") {
            args.extend(flags.split_whitespace().map(OsString::from));
        }
        Compiler { program, args, opt }
    }

    /// The compiler and its flags, as recorded beside the objects.
    fn describe(&self) -> String {
        let mut text = format!("{} (cold: {COLD_OPT}) {}", self.opt, self.program);
        for arg in &self.args {
            text.push(' ');
            text.push_str(&arg.to_string_lossy());
        }
        text
    }

    fn spawn(&self, unit: &Unit, object: &Path) -> Child {
        Command::new(&self.program)
            .arg(if unit.cold { COLD_OPT } else { self.opt })
            .args(&self.args)
            .arg("-MMD")
            .arg("-MF")
            .arg(object.with_extension("d"))
            .arg("-c")
            .arg(&unit.source)
            .arg("-o")
            .arg(partial(object))
            .stdin(Stdio::null())
            .stdout(Stdio::piped())
            .stderr(Stdio::piped())
            .spawn()
            .unwrap_or_else(|e| {
                fail(&format!(
                    "velmora-macro needs a C++20 compiler to build its core: could not run `{}` (set CXX): {e}",
                    self.program
                ))
            })
    }
}

/// Sources that an expansion runs at most once per compiler process (the
/// lexer, which reads the templates) or never (the printer, which serves
/// the tools): they cost the most to optimise and gain nothing from it.
const COLD_SOURCES: [&str; 2] = ["text/lexer.cpp", "text/printer.cpp"];
/// Measured with g++ 12: the two compiled in 2.3 s at `-Og`, 3.1 s at `-O0`
/// and 4.5 s at `-O1` (the lexer alone took 5.4 s at `-O2`).
const COLD_OPT: &str = "-Og";

fn is_cold(source: &Path, core: &Path) -> bool {
    source
        .strip_prefix(core)
        .is_ok_and(|relative| COLD_SOURCES.iter().any(|c| relative == Path::new(c)))
}

/// One translation unit to compile, and whether it holds cold code.
struct Unit {
    source: PathBuf,
    cold: bool,
}

/// The sources as unit files under `dir`, each of which includes its share:
/// the cold sources in one unit, the others spread over `HOT_UNITS` (fewer
/// where fewer compilers run at once: each unit parses the standard headers
/// again, so on one core one unit is the fastest), balanced by size (the
/// largest source first, each to the unit that has the fewest bytes so
/// far). A unit file is rewritten only when its text changes, so that its
/// object stays current.
fn unity_sources(sources: &[PathBuf], core: &Path, dir: &Path) -> Vec<Unit> {
    // Measured on 15 cores, compiling each unit alone: three hot units
    // took 20 s of CPU in all, the longest 6 s; four or five took no more
    // CPU and 5 s for the longest; more units only add CPU.
    const HOT_UNITS: usize = 4;
    std::fs::create_dir_all(dir)
        .unwrap_or_else(|e| fail(&format!("cannot create {}: {e}", dir.display())));
    let size = |p: &PathBuf| std::fs::metadata(p).map_or(0, |m| m.len());
    let (cold, hot): (Vec<&PathBuf>, Vec<&PathBuf>) =
        sources.iter().partition(|s| is_cold(s, core));
    let mut by_size: Vec<(u64, &PathBuf)> = hot.into_iter().map(|p| (size(p), p)).collect();
    by_size.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(b.1)));
    let count = HOT_UNITS.min(jobs()).min(by_size.len());
    let mut texts = vec![String::new(); count];
    let mut bytes = vec![0u64; count];
    for (len, source) in by_size {
        let unit = (0..count).min_by_key(|&u| bytes[u]).expect("count > 0");
        bytes[unit] += len;
        include_line(&mut texts[unit], source);
    }
    let mut cold_text = String::new();
    for source in cold {
        include_line(&mut cold_text, source);
    }

    let mut units = Vec::with_capacity(count + 1);
    let named = std::iter::once(("core_cold.cpp".to_owned(), cold_text, true))
        .filter(|(_, text, _)| !text.is_empty())
        .chain(
            texts
                .into_iter()
                .enumerate()
                .map(|(i, t)| (format!("core_{i}.cpp"), t, false)),
        );
    for (name, text, cold) in named {
        let unit = dir.join(name);
        if std::fs::read_to_string(&unit).map_or(true, |old| old != text) {
            std::fs::write(&unit, &text)
                .unwrap_or_else(|e| fail(&format!("cannot write {}: {e}", unit.display())));
        }
        units.push(Unit { source: unit, cold });
    }
    units
}

fn include_line(text: &mut String, source: &Path) {
    let path = source.to_str().unwrap_or_else(|| {
        fail(&format!(
            "the source path {} is not UTF-8",
            source.display()
        ))
    });
    text.push_str("#include \"");
    text.push_str(&path.replace('\\', "\\\\").replace('"', "\\\""));
    text.push_str("\"\n");
}

/// Compiles every source in parallel, one compiler process per translation
/// unit, at most `NUM_JOBS` at a time; returns the object files, the sources
/// that failed, and the compiler's diagnostics. An object newer than every
/// file its depfile names, built with the same flags, is kept.
fn compile_all(
    compiler: &Compiler,
    root: &Path,
    units: &[Unit],
    obj_dir: &Path,
) -> (Vec<PathBuf>, Vec<String>, String) {
    let jobs = jobs();
    // Every object present was compiled with the flags in the stamp: when
    // they change, the old objects go before the new stamp is written.
    let stamp = obj_dir.join("flags");
    let flags = compiler.describe();
    if std::fs::read_to_string(&stamp).map_or(true, |old| old != flags) {
        let _ = std::fs::remove_dir_all(obj_dir);
        std::fs::create_dir_all(obj_dir)
            .unwrap_or_else(|e| fail(&format!("cannot create {}: {e}", obj_dir.display())));
        std::fs::write(&stamp, &flags)
            .unwrap_or_else(|e| fail(&format!("cannot write {}: {e}", stamp.display())));
    }

    let mut objects = Vec::with_capacity(units.len());
    let mut running: VecDeque<(Child, &Path, PathBuf)> = VecDeque::with_capacity(jobs);
    let mut failed = Vec::new();
    let mut diagnostics = String::new();
    for unit in units {
        let source = unit.source.as_path();
        let relative = source
            .strip_prefix(root)
            .expect("units lie under their folder");
        let object = obj_dir.join(relative).with_extension("o");
        objects.push(object.clone());
        if up_to_date(&object) {
            continue;
        }
        if let Some(parent) = object.parent() {
            std::fs::create_dir_all(parent)
                .unwrap_or_else(|e| fail(&format!("cannot create {}: {e}", parent.display())));
        }
        if running.len() == jobs {
            let (child, done, object) = running.pop_front().expect("jobs > 0");
            finish(child, done, &object, &mut failed, &mut diagnostics);
        }
        running.push_back((compiler.spawn(unit, &object), source, object));
    }
    for (child, done, object) in running {
        finish(child, done, &object, &mut failed, &mut diagnostics);
    }
    (objects, failed, diagnostics)
}

/// How many compilers may run at once: cargo's `NUM_JOBS`, else the cores.
fn jobs() -> usize {
    env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .or_else(|| std::thread::available_parallelism().ok().map(|n| n.get()))
        .unwrap_or(1)
        .max(1)
}

/// Whether `object` exists and is newer than every input its depfile (the
/// `-MMD` output beside it) lists.
fn up_to_date(object: &Path) -> bool {
    let modified = |p: &Path| std::fs::metadata(p).and_then(|m| m.modified()).ok();
    let Some(built) = modified(object) else {
        return false;
    };
    let Ok(depfile) = std::fs::read_to_string(object.with_extension("d")) else {
        return false;
    };
    let inputs = depfile_inputs(&depfile);
    !inputs.is_empty()
        && inputs
            .iter()
            .all(|input| modified(Path::new(input)).is_some_and(|m| m <= built))
}

/// The prerequisites of a make-style depfile `target: a b \<newline> c`,
/// with `\ ` standing for a space inside a name.
fn depfile_inputs(depfile: &str) -> Vec<String> {
    let Some((_, rest)) = depfile.split_once(": ") else {
        return Vec::new();
    };
    let mut inputs = Vec::new();
    let mut current = String::new();
    let mut chars = rest.chars().peekable();
    while let Some(c) = chars.next() {
        match c {
            '\\' if chars.peek().is_some_and(|n| *n == ' ' || *n == '#') => {
                current.push(chars.next().expect("peeked"))
            }
            '\\' if chars.peek().is_some_and(|n| *n == '\n' || *n == '\r') => {}
            c if c.is_whitespace() => {
                if !current.is_empty() {
                    inputs.push(std::mem::take(&mut current));
                }
            }
            c => current.push(c),
        }
    }
    if !current.is_empty() {
        inputs.push(current);
    }
    inputs
}

/// The name an object is compiled to: it becomes the object only once
/// complete, so an interrupted build leaves no object that looks current.
fn partial(object: &Path) -> PathBuf {
    object.with_extension("o.partial")
}

/// Waits for one compiler process and keeps its diagnostics.
fn finish(
    child: Child,
    source: &Path,
    object: &Path,
    failed: &mut Vec<String>,
    diagnostics: &mut String,
) {
    let output = child
        .wait_with_output()
        .unwrap_or_else(|e| fail(&format!("compiler process lost: {e}")));
    if !output.stdout.is_empty() || !output.stderr.is_empty() {
        diagnostics.push_str(&format!(
            "{}:\n{}{}",
            source.display(),
            String::from_utf8_lossy(&output.stdout),
            String::from_utf8_lossy(&output.stderr)
        ));
    }
    if !output.status.success() {
        failed.push(source.display().to_string());
    } else if let Err(e) = std::fs::rename(partial(object), object) {
        fail(&format!(
            "cannot move the object of {} into place: {e}",
            source.display()
        ));
    }
}

fn archive(objects: &[PathBuf], library: &Path) {
    let ar = env::var("AR")
        .ok()
        .filter(|s| !s.trim().is_empty())
        .unwrap_or_else(|| "ar".to_owned());
    // A fresh archive each time, so that a removed source leaves no member.
    let _ = std::fs::remove_file(library);
    let status = Command::new(&ar)
        .arg("crs")
        .arg(library)
        .args(objects)
        .status()
        .unwrap_or_else(|e| {
            fail(&format!(
                "could not run `{ar}` to archive the C++ core (set AR): {e}"
            ))
        });
    if !status.success() {
        fail(&format!("`{ar}` failed to archive the C++ core ({status})"));
    }
}

fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    std::process::exit(1)
}
