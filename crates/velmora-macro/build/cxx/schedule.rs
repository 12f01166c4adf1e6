//! Compiling the units side by side: one compiler process per unit, as many
//! at once as cargo's jobserver allows (or `NUM_JOBS` without one), each
//! compiling to `NAME.o.partial` that becomes `NAME.o` only once complete, so
//! that an interrupted build leaves no object that looks current. A unit
//! whose object is current (`depfile`) is not compiled again.

use std::fs::File;
use std::path::{Path, PathBuf};
use std::process::{Child, Command, Stdio};
use std::time::Duration;

use super::compiler::Compiler;
use super::depfile;
use super::jobserver::Jobserver;
use super::units::Unit;

pub struct Objects {
    pub paths: Vec<PathBuf>,
    /// The compilers' diagnostics, line by line, of units that compiled.
    pub warnings: Vec<String>,
}

struct Running<'a> {
    child: Child,
    unit: &'a Unit,
    object: PathBuf,
    log: PathBuf,
    command: String,
}

/// How often running compilers are checked for having ended.
const POLL: Duration = Duration::from_millis(5);

pub fn compile_all(compiler: &Compiler, units: &[Unit], obj_dir: &Path) -> Objects {
    // Every object present was compiled with the flags in the stamp: when
    // they change, the old objects go before the new stamp is written.
    let stamp = obj_dir.join("flags");
    let flags = compiler.describe();
    if std::fs::read_to_string(&stamp).map_or(true, |old| old != flags) {
        let _ = std::fs::remove_dir_all(obj_dir);
        create_dir(obj_dir);
        if let Err(e) = std::fs::write(&stamp, &flags) {
            super::fail(&format!("cannot write {}: {e}", stamp.display()));
        }
    }

    let mut objects = Objects {
        paths: Vec::new(),
        warnings: Vec::new(),
    };
    let mut pending = Vec::new();
    for unit in units {
        let object = obj_dir.join(format!("{}.o", unit.object));
        if !depfile::up_to_date(&object, &object.with_extension("d")) {
            pending.push(unit);
        }
        objects.paths.push(object);
    }

    let mut jobserver = std::env::var("CARGO_MAKEFLAGS")
        .ok()
        .and_then(|flags| Jobserver::from_makeflags(&flags));
    let jobs = std::env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .unwrap_or(1)
        .max(1);
    let mut running: Vec<Running> = Vec::new();
    let mut failures = String::new();
    let mut next = 0;
    loop {
        let mut i = 0;
        while i < running.len() {
            match running[i].child.try_wait() {
                Ok(Some(status)) => {
                    let done = running.swap_remove(i);
                    let log = std::fs::read_to_string(&done.log).unwrap_or_default();
                    if !status.success() {
                        failures.push_str(&format!(
                            "compiling {} failed ({status}):\n{log}command: {}\n",
                            done.unit.source.display(),
                            done.command
                        ));
                        continue;
                    }
                    if let Err(e) = std::fs::rename(partial(&done.object), &done.object) {
                        super::fail(&format!(
                            "cannot move {} into place: {e}",
                            done.object.display()
                        ));
                    }
                    for line in log.lines() {
                        objects.warnings.push(line.to_owned());
                    }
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
        super::fail(&format!("the C++ code did not compile\n{failures}"));
    }
    objects
}

fn start<'a>(compiler: &Compiler, unit: &'a Unit, obj_dir: &Path) -> Running<'a> {
    let object = obj_dir.join(format!("{}.o", unit.object));
    let log = object.with_extension("log");
    let mut command = compiler.unit_command(unit);
    command
        .arg("-MMD")
        .arg("-MF")
        .arg(object.with_extension("d"))
        .arg("-c")
        .arg(&unit.source)
        .arg("-o")
        .arg(partial(&object));
    let child = spawn(&mut command, &log).unwrap_or_else(|e| {
        super::fail(&format!(
            "could not run `{}` (from {}): {e}",
            compiler.name(),
            compiler.origin
        ))
    });
    Running {
        child,
        unit,
        object,
        log,
        command: format!("{command:?}"),
    }
}

/// Starts `command` with its output going to the file `log`: a pipe that
/// nobody reads while the compiler runs could fill up and stall it.
fn spawn(command: &mut Command, log: &Path) -> std::io::Result<Child> {
    let out = File::create(log)?;
    let err = out.try_clone()?;
    command
        .stdin(Stdio::null())
        .stdout(out)
        .stderr(err)
        .spawn()
}

fn partial(object: &Path) -> PathBuf {
    object.with_extension("o.partial")
}

fn create_dir(dir: &Path) {
    if let Err(e) = std::fs::create_dir_all(dir) {
        super::fail(&format!("cannot create {}: {e}", dir.display()));
    }
}
