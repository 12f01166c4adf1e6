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
    pub paths: &'static [&'static str],
    /// The compilers' diagnostics of units that compiled, as
    /// `cargo:warning` lines.
    pub warnings: &'static mut String,
    /// The diagnostics and commands of the units that failed; empty when
    /// none did.
    pub failures: &'static mut String,
}

struct Running {
    child: ManuallyDrop<Child>,
    /// The unit's source.
    source: &'static str,
    /// Where the compiler's output goes.
    log: &'static str,
    command: &'static str,
}

/// The most compilers run at once: one on the implicit token, one on each
/// token the jobserver holds at most (the same bound without a jobserver).
const SLOTS: usize = super::jobserver::MOST_HELD + 1;

/// How often running compilers are checked for having ended.
const POLL: Duration = Duration::from_millis(5);

/// The objects of `units` compiled into `obj_dir`, or what failed.
pub fn compile_all(compiler: &Compiler, units: &[Unit], obj_dir: &str) -> Objects {
    match std::fs::create_dir_all(Path::new(obj_dir)) {
        Ok(()) => {}
        Err(e) => super::fail_io(&["cannot create ", obj_dir, ": "], e),
    }
    let paths = super::leak_box(Vec::new());
    let mut i = 0;
    while i < units.len() {
        paths.push(cat(&[obj_dir, "/", units[i].object, ".o"]));
        i += 1;
    }
    let mut objects = Objects {
        paths,
        warnings: super::text(),
        failures: super::text(),
    };

    let mut jobserver = match super::var("CARGO_MAKEFLAGS") {
        Some(flags) => Jobserver::from_makeflags(flags),
        None => None,
    };
    let jobs = jobs();
    // The compilers running, in no order: `busy` of the slots hold one.
    let mut slots: [Option<Running>; SLOTS] = [const { None }; SLOTS];
    let mut busy: usize = 0;
    // The next unit to start.
    let mut next = 0;
    loop {
        let mut i = 0;
        while i < SLOTS {
            if let Some(running) = &mut slots[i] {
                match running.child.try_wait() {
                    Ok(Some(status)) => {
                        finish(running, status.success(), &mut objects);
                        slots[i] = None;
                        busy -= 1;
                    }
                    Ok(None) => {}
                    Err(e) => super::fail_io(&["a compiler process was lost: "], e),
                }
            }
            i += 1;
        }
        // The implicit token covers one compiler; hold no more than the rest.
        if let Some(jobserver) = &mut jobserver {
            while jobserver.held() > busy.saturating_sub(1) {
                jobserver.release();
            }
        }
        // After a failure no new unit starts: the error is shown as soon as
        // the running ones end.
        while next < units.len() && busy < SLOTS && objects.failures.is_empty() {
            let free = match &mut jobserver {
                Some(jobserver) => busy <= jobserver.held() || jobserver.try_acquire(),
                None => busy < jobs,
            };
            if !free {
                break;
            }
            let mut slot = 0;
            while matches!(slots[slot], Some(_)) {
                slot += 1;
            }
            slots[slot] = Some(start(compiler, &units[next], objects.paths[next], obj_dir));
            busy += 1;
            next += 1;
        }
        if busy == 0 {
            break;
        }
        std::thread::sleep(POLL);
    }
    objects
}

/// Starts the compiler of `unit`, which writes `object`.
fn start(compiler: &Compiler, unit: &Unit, object: &str, obj_dir: &str) -> Running {
    let log = cat(&[obj_dir, "/", unit.object, ".log"]);
    let words: &[&[&str]] = &[
        compiler.unit_command(unit),
        &["-c", unit.source, "-o", object],
    ];
    let child = compiler.spawn(super::process(words), log, "");
    Running {
        child,
        source: unit.source,
        log,
        command: super::compiler::joined(words),
    }
}

/// Records the diagnostics of a compiler that ended, as warnings or as the
/// failure.
fn finish(done: &Running, success: bool, objects: &mut Objects) {
    let log = super::read(done.log);
    if !success {
        super::push_all(
            objects.failures,
            &[
                "compiling ",
                done.source,
                " failed:\n",
                log,
                "command: ",
                done.command,
                "\n",
            ],
        );
        return;
    }
    let mut at = 0;
    while let Some(line) = super::next_line(log, &mut at) {
        super::push_line(objects.warnings, "warning=", line);
    }
}

/// How many compilers cargo lets the build run at once (`NUM_JOBS`, its
/// `-j`); the jobserver may hand out fewer tokens while other crates build.
pub fn jobs() -> usize {
    match super::var("NUM_JOBS") {
        Some(n) => match super::number(n) {
            Some(n) if n > 0 => n,
            _ => 1,
        },
        None => 1,
    }
}
