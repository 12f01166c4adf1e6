//! Compiling the units side by side: one compiler process per unit, as many
//! at once as cargo's jobserver allows (or `NUM_JOBS` without one), each
//! compiling to `NAME.o.partial` that becomes `NAME.o` only once complete, so
//! that an interrupted build leaves no object that looks current. A unit
//! whose object is current (`depfile`) is not compiled again.

use std::fs::File;
use std::path::Path;
use std::process::{Child, Command, Stdio};
use std::time::Duration;

use super::compiler::Compiler;
use super::depfile;
use super::jobserver::Jobserver;
use super::units::Unit;

pub struct Objects {
    pub paths: Vec<String>,
    /// The compilers' diagnostics, line by line, of units that compiled.
    pub warnings: Vec<String>,
}

struct Running<'a> {
    child: Child,
    unit: &'a Unit,
    /// The object, without `.o`.
    stem: String,
    command: String,
}

/// How often running compilers are checked for having ended.
const POLL: Duration = Duration::from_millis(5);

/// The objects of `units`, or the diagnostics of the units that failed.
pub fn compile_all(compiler: &Compiler, units: &[Unit], obj_dir: &str) -> Result<Objects, String> {
    // Every object present was compiled with the flags in the stamp: when
    // they change, the old objects go before the new stamp is written.
    let stamp = format!("{obj_dir}/flags");
    let flags = compiler.describe();
    let same_flags = match std::fs::read_to_string(stamp.as_str()) {
        Ok(old) => old == flags,
        Err(_) => false,
    };
    if !same_flags {
        let _ = std::fs::remove_dir_all(obj_dir);
        if let Err(e) = std::fs::create_dir_all(obj_dir) {
            super::fail(&format!("cannot create {obj_dir}: {e}"));
        }
        if let Err(e) = std::fs::write(stamp.as_str(), &flags) {
            super::fail(&format!("cannot write {stamp}: {e}"));
        }
    }

    let mut objects = Objects {
        paths: Vec::new(),
        warnings: Vec::new(),
    };
    let mut pending = Vec::new();
    for unit in units {
        let stem = format!("{obj_dir}/{}", unit.object);
        let object = format!("{stem}.o");
        if !depfile::up_to_date(Path::new(object.as_str()), Path::new(&format!("{stem}.d"))) {
            pending.push(unit);
        }
        objects.paths.push(object);
    }

    let mut jobserver = match std::env::var("CARGO_MAKEFLAGS") {
        Ok(flags) => Jobserver::from_makeflags(&flags),
        Err(_) => None,
    };
    let jobs = jobs();
    let mut running: Vec<Running> = Vec::new();
    let mut failures = String::new();
    let mut next = 0;
    loop {
        let mut i = 0;
        while i < running.len() {
            match running[i].child.try_wait() {
                Ok(Some(status)) => {
                    let done = running.swap_remove(i);
                    finish(&done, status.success(), &mut objects, &mut failures);
                }
                Ok(None) => i += 1,
                Err(e) => super::fail(&format!("a compiler process was lost: {e}")),
            }
        }
        // The implicit token covers one compiler; hold no more than the rest.
        if let Some(jobserver) = jobserver.as_mut() {
            while jobserver.held() > running.len().saturating_sub(1) {
                jobserver.release();
            }
        }
        // After a failure no new unit starts: the error is shown as soon as
        // the running ones end.
        while next < pending.len() && failures.is_empty() {
            let free = match jobserver.as_mut() {
                Some(jobserver) => running.len() <= jobserver.held() || jobserver.try_acquire(),
                None => running.len() < jobs,
            };
            if !free {
                break;
            }
            running.push(start(compiler, pending[next], obj_dir));
            next += 1;
        }
        if running.is_empty() {
            break;
        }
        std::thread::sleep(POLL);
    }
    if !failures.is_empty() {
        return Err(failures);
    }
    Ok(objects)
}

fn start<'a>(compiler: &Compiler, unit: &'a Unit, obj_dir: &str) -> Running<'a> {
    let stem = format!("{obj_dir}/{}", unit.object);
    let mut command = compiler.unit_command(unit);
    command
        .arg("-MMD")
        .arg("-MF")
        .arg(format!("{stem}.d"))
        .arg("-c")
        .arg(unit.source.as_str())
        .arg("-o")
        .arg(format!("{stem}.o.partial"));
    let child = match spawn(&mut command, &format!("{stem}.log")) {
        Ok(child) => child,
        Err(e) => super::fail(&format!(
            "could not run `{}` (from {}): {e}",
            compiler.name(),
            compiler.origin
        )),
    };
    Running {
        child,
        unit,
        stem,
        command: format!("{command:?}"),
    }
}

/// Starts `command` with its output going to the file `log`: a pipe that
/// nobody reads while the compiler runs could fill up and stall it.
fn spawn(command: &mut Command, log: &str) -> std::io::Result<Child> {
    let out = File::create(log)?;
    let err = out.try_clone()?;
    command.stdin(Stdio::null()).stdout(out).stderr(err).spawn()
}

/// Puts the object of a compiler that ended in place, or records why not.
fn finish(done: &Running, success: bool, objects: &mut Objects, failures: &mut String) {
    let stem = &done.stem;
    let log = std::fs::read_to_string(format!("{stem}.log")).unwrap_or_default();
    if !success {
        failures.push_str(&format!(
            "compiling {} failed:\n{log}command: {}\n",
            done.unit.source, done.command
        ));
        return;
    }
    if let Err(e) = std::fs::rename(format!("{stem}.o.partial"), format!("{stem}.o")) {
        super::fail(&format!("cannot move {stem}.o into place: {e}"));
    }
    for line in log.lines() {
        objects.warnings.push(line.to_owned());
    }
}

/// How many compilers cargo lets the build run at once (`NUM_JOBS`, its
/// `-j`); the jobserver may hand out fewer tokens while other crates build.
pub fn jobs() -> usize {
    match std::env::var("NUM_JOBS") {
        Ok(n) => n.parse::<usize>().unwrap_or(1).max(1),
        Err(_) => 1,
    }
}
