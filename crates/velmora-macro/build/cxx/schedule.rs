//! Compiling the units side by side: one compiler process per unit, as many
//! at once as cargo's jobserver allows (or `NUM_JOBS` without one). Every
//! run compiles every unit: cargo runs the script again only when a source
//! or a setting changed, and a check of which objects are still current
//! would cost every user's build more to compile than it saves a
//! developer's rebuild.

use std::mem::ManuallyDrop;
use std::path::Path;
use std::process::Child;
use std::time::Duration;

use super::cat;
use super::compiler::Compiler;
use super::jobserver::Jobserver;
use super::units::Unit;

pub struct Objects {
    pub paths: Vec<String>,
    /// The compilers' diagnostics of units that compiled, as
    /// `cargo:warning` lines.
    pub warnings: String,
    /// The diagnostics and commands of the units that failed; empty when
    /// none did.
    pub failures: String,
}

struct Running<'a> {
    child: ManuallyDrop<Child>,
    unit: &'a Unit,
    /// The object, without `.o`.
    stem: String,
    command: String,
}

/// How often running compilers are checked for having ended.
const POLL: Duration = Duration::from_millis(5);

/// The objects of `units` compiled into `obj_dir`, or what failed.
pub fn compile_all(compiler: &Compiler, units: &[Unit], obj_dir: &str) -> Objects {
    if let Err(e) = std::fs::create_dir_all(Path::new(obj_dir)) {
        super::fail_on(&["cannot create ", obj_dir, ": "], &e, "");
    }

    let mut objects = Objects {
        paths: Vec::new(),
        warnings: String::new(),
        failures: String::new(),
    };
    for unit in units {
        objects.paths.push(cat(&[obj_dir, "/", &unit.object, ".o"]));
    }

    let mut jobserver = match std::env::var("CARGO_MAKEFLAGS") {
        Ok(flags) => Jobserver::from_makeflags(&flags),
        Err(_) => None,
    };
    let jobs = jobs();
    let mut running: Vec<Running> = Vec::new();
    // The next unit to start.
    let mut next = 0;
    loop {
        let mut i = 0;
        while i < running.len() {
            match running[i].child.try_wait() {
                Ok(Some(status)) => {
                    let done = running.swap_remove(i);
                    finish(&done, status.success(), &mut objects);
                }
                Ok(None) => i += 1,
                Err(e) => super::fail_on(&["a compiler process was lost: "], &e, ""),
            }
        }
        // The implicit token covers one compiler; hold no more than the rest.
        if let Some(jobserver) = &mut jobserver {
            while jobserver.held() > running.len().saturating_sub(1) {
                jobserver.release();
            }
        }
        // After a failure no new unit starts: the error is shown as soon as
        // the running ones end.
        while next < units.len() && objects.failures.is_empty() {
            let free = match &mut jobserver {
                Some(jobserver) => running.len() <= jobserver.held() || jobserver.try_acquire(),
                None => running.len() < jobs,
            };
            if !free {
                break;
            }
            running.push(start(compiler, &units[next], obj_dir));
            next += 1;
        }
        if running.is_empty() {
            break;
        }
        std::thread::sleep(POLL);
    }
    objects
}

fn start<'a>(compiler: &Compiler, unit: &'a Unit, obj_dir: &str) -> Running<'a> {
    let stem = cat(&[obj_dir, "/", &unit.object]);
    let object = cat(&[&stem, ".o"]);
    let mut argv = compiler.unit_command(unit);
    let tail: &[&str] = &["-c", &unit.source, "-o", &object];
    for &arg in tail {
        argv.push(arg);
    }
    let mut command = super::process(&argv);
    let child = compiler.spawn(&mut command, &cat(&[&stem, ".log"]), "");
    Running {
        child,
        unit,
        stem,
        command: format!("{:?}", *command),
    }
}

/// Puts the object of a compiler that ended in place, or records why not.
fn finish(done: &Running, success: bool, objects: &mut Objects) {
    let stem = &done.stem;
    let log = super::read(Path::new(cat(&[stem, ".log"]).as_str()));
    if !success {
        let parts: &[&str] = &[
            "compiling ",
            &done.unit.source,
            " failed:\n",
            &log,
            "command: ",
            &done.command,
            "\n",
        ];
        for part in parts {
            objects.failures.push_str(part);
        }
        return;
    }
    let mut at = 0;
    while let Some(line) = super::next_line(&log, &mut at) {
        super::push_line(&mut objects.warnings, "warning=", line);
    }
}

/// How many compilers cargo lets the build run at once (`NUM_JOBS`, its
/// `-j`); the jobserver may hand out fewer tokens while other crates build.
pub fn jobs() -> usize {
    match std::env::var("NUM_JOBS") {
        Ok(n) => match super::number(&n) {
            Some(n) if n > 0 => n,
            _ => 1,
        },
        Err(_) => 1,
    }
}
