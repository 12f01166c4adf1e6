//! `select!` and `select_biased!` in real programs, expanded by rustc through the core.

use std::cell::{Cell, RefCell};
use std::future::Future;
use std::panic::{catch_unwind, AssertUnwindSafe};
use std::pin::Pin;
use std::rc::Rc;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Arc;
use std::task::{Context, Poll, Wake, Waker};

use std::path::PathBuf;
use std::process::Command;

mod common;

use common::{scripted, PollLog};
use velmora::executor::block_on;
use velmora::future::{pending, ready, Fuse, FusedFuture, FutureExt, Ready};
use velmora_e2e::artifacts::Artifacts;

const ALL_COMPLETED: &str =
    "all futures in select! were completed,but no `complete =>` handler was provided";

/// A terminated future: a select must skip it, never poll it.
fn done<T>() -> Fuse<Ready<T>> {
    Fuse::terminated()
}

fn panic_message(payload: Box<dyn std::any::Any + Send>) -> String {
    match payload.downcast::<&'static str>() {
        Ok(s) => s.to_string(),
        Err(payload) => *payload
            .downcast::<String>()
            .expect("panic payload is a string"),
    }
}

#[test]
fn select_biased_runs_the_earliest_ready_case() {
    let log = PollLog::default();
    let out = block_on(async {
        velmora::select_biased! {
            a = scripted("a", 0, 'a', &log) => a,
            b = scripted("b", 0, 'b', &log) => b,
        }
    });
    assert_eq!(out, 'a');
    // The pass ends at the first ready case: the second is never polled.
    assert_eq!(*log.borrow(), ["a"]);

    // A pending earlier case is passed over on the first pass.
    log.borrow_mut().clear();
    let out = block_on(async {
        velmora::select_biased! {
            a = scripted("a", 3, 'a', &log) => a,
            b = scripted("b", 0, 'b', &log) => b,
            c = scripted("c", 0, 'c', &log) => c,
        }
    });
    assert_eq!(out, 'b');
    assert_eq!(*log.borrow(), ["a", "b"]);
}

#[test]
fn select_picks_among_ready_cases_at_random() {
    let mut wins = [0u32; 2];
    for _ in 0..1000 {
        let i = block_on(async {
            velmora::select! {
                x = ready(0usize) => x,
                y = ready(1usize) => y,
            }
        });
        wins[i] += 1;
    }
    // A fair order gives each about 500; 100 is far outside chance.
    assert!(wins[0] >= 100 && wins[1] >= 100, "wins {wins:?}");
}

#[test]
fn path_operands_stay_usable_and_terminated_ones_are_skipped() {
    let mut a = ready(1);
    let mut b = ready(2);
    let (first, second, third) = block_on(async {
        let first = velmora::select_biased! { x = a => x, y = b => y };
        // `a` has finished: `Ready` panics if polled again, so the next
        // selects must skip it.
        let second = velmora::select_biased! { x = a => x, y = b => y * 10 };
        let third = velmora::select_biased! { x = a => x, y = b => y, complete => 0 };
        (first, second, third)
    });
    assert_eq!((first, second, third), (1, 20, 0));
    assert!(a.is_terminated() && b.is_terminated());
}

#[test]
fn select_loop_takes_every_output_then_completes() {
    let log = PollLog::default();
    let mut a = scripted("a", 2, 1u32, &log);
    let mut b = scripted("b", 0, 10u32, &log);
    let mut c = scripted("c", 1, 100u32, &log);
    let mut total = 0;
    let mut rounds = 0;
    block_on(async {
        loop {
            rounds += 1;
            velmora::select! {
                x = a => total += x,
                x = b => total += x,
                x = c => total += x,
                complete => break,
            }
        }
    });
    assert_eq!(total, 111);
    assert_eq!(rounds, 4);
}

/// Ready with `value` on the first poll; sets `dropped` when dropped.
struct DropFlag {
    value: Ready<u8>,
    dropped: Rc<Cell<bool>>,
}

impl Future for DropFlag {
    type Output = u8;
    fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<u8> {
        self.value.poll_unpin(cx)
    }
}

impl FusedFuture for DropFlag {
    fn is_terminated(&self) -> bool {
        self.value.is_terminated()
    }
}

impl Drop for DropFlag {
    fn drop(&mut self) {
        self.dropped.set(true);
    }
}

#[test]
fn non_path_operands_are_evaluated_once_and_dropped_before_the_handler() {
    let log = PollLog::default();
    let dropped = Rc::new(Cell::new(false));
    let made = RefCell::new(Vec::new());
    let make_flagged = || {
        made.borrow_mut().push("flagged");
        DropFlag {
            value: ready(7),
            dropped: dropped.clone(),
        }
    };
    let make_slow = || {
        made.borrow_mut().push("slow");
        scripted("slow", 5, 0u8, &log)
    };
    let out = block_on(async {
        velmora::select_biased! {
            x = make_slow() => x,
            y = make_flagged() => {
                assert!(dropped.get(), "the operand must be dropped before its handler runs");
                y
            }
        }
    });
    assert_eq!(out, 7);
    assert_eq!(*made.borrow(), ["slow", "flagged"]);
}

#[test]
fn non_path_operand_is_not_evaluated_again_on_later_passes() {
    let log = PollLog::default();
    let calls = Cell::new(0);
    let out = block_on(async {
        velmora::select_biased! {
            x = {
                calls.set(calls.get() + 1);
                scripted("x", 3, 9u8, &log)
            } => x,
        }
    });
    assert_eq!(out, 9);
    assert_eq!(calls.get(), 1);
    assert_eq!(*log.borrow(), ["x", "x", "x", "x"]);
}

#[test]
fn complete_runs_once_every_operand_has_terminated() {
    let mut a = done::<u8>();
    let out = block_on(async {
        velmora::select! { x = a => x, y = done::<u8>() => y, complete => 42 }
    });
    assert_eq!(out, 42);
    // Without future cases the complete handler runs on the first pass.
    assert_eq!(
        block_on(async {
            velmora::select! { complete => "only" }
        }),
        "only"
    );
}

#[test]
fn default_runs_when_no_operand_is_ready_without_awaiting() {
    // No `.await` in the expansion: usable in a plain function.
    let mut p = pending::<u8>();
    let out = velmora::select_biased! { x = p => x, y = pending::<u8>() => y, default => 0 };
    assert_eq!(out, 0);
    let mut r = ready(3u8);
    let out = velmora::select_biased! { x = p => x, y = r => y, default => 0 };
    assert_eq!(out, 3);
    // One pass only: an operand that would be ready on its second poll is
    // polled once, and the default handler runs.
    let log = PollLog::default();
    let mut s = scripted("s", 1, 5u8, &log);
    let out = velmora::select! { x = s => x, default => 0 };
    assert_eq!(out, 0);
    assert_eq!(*log.borrow(), ["s"]);
    let out = velmora::select! { x = s => x, default => 0 };
    assert_eq!(out, 5);
}

#[test]
fn complete_wins_over_default_when_everything_has_terminated() {
    let mut a = done::<u8>();
    let out = velmora::select! { _ = a => "future", default => "default", complete => "complete" };
    assert_eq!(out, "complete");
    let out = velmora::select! { complete => "complete", default => "default" };
    assert_eq!(out, "complete");
}

/// A scenario and its name, for a table of cases that each must panic.
type NamedCase = (&'static str, Box<dyn FnOnce()>);

#[test]
fn nothing_left_without_complete_panics_with_the_message() {
    let mut a = done::<u8>();
    let cases: [NamedCase; 3] = [
        (
            "terminated operand",
            Box::new(move || {
                block_on(async {
                    velmora::select_biased! { x = a => x }
                });
            }),
        ),
        (
            "terminated operands, random order",
            Box::new(|| {
                block_on(async {
                    velmora::select! { x = done::<u8>() => x, y = done::<u8>() => y }
                });
            }),
        ),
        // The default case does not help: nothing is pending, so it is not
        // the "nothing ready yet" of a default.
        (
            "terminated with default",
            Box::new(|| {
                velmora::select! { x = done::<u8>() => { let _ = x; }, default => () }
            }),
        ),
    ];
    for (name, case) in cases {
        let payload = catch_unwind(AssertUnwindSafe(case)).expect_err(name);
        assert_eq!(panic_message(payload), ALL_COMPLETED, "{name}");
    }
}

/// Pending until `open` is set; keeps the waker of its latest poll.
struct Gate {
    open: Rc<Cell<bool>>,
    waker: Rc<RefCell<Option<Waker>>>,
    finished: bool,
}

impl Future for Gate {
    type Output = &'static str;
    fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<&'static str> {
        if self.open.get() {
            self.finished = true;
            return Poll::Ready("opened");
        }
        *self.waker.borrow_mut() = Some(cx.waker().clone());
        Poll::Pending
    }
}

impl FusedFuture for Gate {
    fn is_terminated(&self) -> bool {
        self.finished
    }
}

struct CountingWaker(AtomicUsize);

impl Wake for CountingWaker {
    fn wake(self: Arc<Self>) {
        self.0.fetch_add(1, Ordering::SeqCst);
    }
}

#[test]
fn a_pending_operand_is_polled_with_the_tasks_waker() {
    let open = Rc::new(Cell::new(false));
    let stored = Rc::new(RefCell::new(None::<Waker>));
    let mut gate = Gate {
        open: open.clone(),
        waker: stored.clone(),
        finished: false,
    };
    let mut select = Box::pin(async move {
        velmora::select! {
            v = gate => v,
            w = pending::<&'static str>() => w,
        }
    });
    let counter = Arc::new(CountingWaker(AtomicUsize::new(0)));
    let waker = Waker::from(counter.clone());
    let mut cx = Context::from_waker(&waker);

    assert!(select.as_mut().poll(&mut cx).is_pending());
    let gate_waker = stored.borrow_mut().take().expect("the gate was polled");
    assert!(gate_waker.will_wake(&waker));

    open.set(true);
    gate_waker.wake();
    assert_eq!(counter.0.load(Ordering::SeqCst), 1);
    assert_eq!(select.as_mut().poll(&mut cx), Poll::Ready("opened"));
}

struct Pair {
    left: u8,
    right: u8,
}

#[test]
fn patterns_with_alternatives_and_block_handlers() {
    let out = block_on(async {
        velmora::select_biased! {
            | Ok(v) | Err(v) = ready(Err::<u8, u8>(4)) => { v * 2 }
            Pair { left, right: ref r } = ready(Pair { left: 5, right: 1 }) => left + *r,
            complete => 0,
        }
    });
    assert_eq!(out, 8);
    let mut first = done::<Result<u8, u8>>();
    let out = block_on(async {
        velmora::select_biased! {
            Ok(v) | Err(v) = first => { v }
            Pair { left, right: ref r } = ready(Pair { left: 5, right: 1 }) => left + *r,
            complete => 0,
        }
    });
    assert_eq!(out, 6);
}

/// `source` compiled by rustc against the built crates, as a program.
fn compile_program(name: &str, source: &str) -> PathBuf {
    let artifacts = Artifacts::locate().unwrap();
    let dir = artifacts.scratch_dir(name).unwrap();
    let file = dir.join(format!("{name}.rs"));
    std::fs::write(&file, source).unwrap();
    let exe = dir.join(name);
    let build = artifacts
        .rustc_command()
        .args(["-A", "unused_parens"])
        .arg(&file)
        .arg("-o")
        .arg(&exe)
        .output()
        .unwrap();
    assert!(
        build.status.success(),
        "{name} does not compile:\n{}",
        String::from_utf8_lossy(&build.stderr)
    );
    exe
}

/// Programs too large to write out: a select of fifty cases, and a select
/// whose pattern, operand and handler are each nested a thousand
/// parentheses deep (close to the deepest that rustc itself survives).
#[test]
fn large_and_deeply_nested_selects_compile_and_run() {
    let mut cases = String::new();
    for i in 0..49 {
        cases += &format!("        x = pending::<u32>() => x + {i},\n");
    }
    let depth = 1000;
    let nest = |inner: &str| format!("{}{inner}{}", "(".repeat(depth), ")".repeat(depth));
    let source = format!(
        "use velmora::executor::block_on;\n\
         use velmora::future::{{pending, ready}};\n\
         fn fifty() -> u32 {{\n    block_on(async {{ velmora::select! {{\n{cases}        x = ready(49u32) => x * 2,\n        complete => 0,\n    }} }})\n}}\n\
         fn deep() -> u32 {{\n    block_on(async {{ velmora::select_biased! {{ {} = {} => {}, complete => 0 }} }})\n}}\n\
         fn main() {{ println!(\"{{}} {{}}\", fifty(), deep()); }}\n",
        nest("x"),
        nest("ready(1u32)"),
        nest("x + 1"),
    );
    let exe = compile_program("select_large", &source);
    let run = Command::new(&exe).output().unwrap();
    assert!(
        run.status.success(),
        "{}",
        String::from_utf8_lossy(&run.stderr)
    );
    assert_eq!(String::from_utf8_lossy(&run.stdout), "98 2\n");
}
