//! `select!` and `select_biased!` in real programs, expanded by rustc through the core.

use std::cell::{Cell, RefCell};
use std::future::Future;
use std::panic::{catch_unwind, AssertUnwindSafe};
use std::pin::Pin;
use std::rc::Rc;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Arc;
use std::task::{Context, Poll, Wake, Waker};
use std::thread;

mod common;

use common::{scripted, PollLog};
use velmora::executor::block_on;
use velmora::future::{pending, poll_fn, ready, Fuse, FusedFuture, FutureExt, Ready};
use velmora::stream::{channel, iter, StreamExt};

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
    // (pending polls of the cases a, b and c, the winner, the polls made)
    let cases: [([usize; 3], char, &[&str]); 4] = [
        ([0, 0, 0], 'a', &["a"]),
        ([3, 0, 0], 'b', &["a", "b"]),
        ([3, 3, 0], 'c', &["a", "b", "c"]),
        ([0, 3, 0], 'a', &["a"]),
    ];
    for (pending_polls, winner, polls) in cases {
        let log = PollLog::default();
        let out = block_on(async {
            velmora::select_biased! {
                a = scripted("a", pending_polls[0], 'a', &log) => a,
                b = scripted("b", pending_polls[1], 'b', &log) => b,
                c = scripted("c", pending_polls[2], 'c', &log) => c,
            }
        });
        assert_eq!(out, winner, "{pending_polls:?}");
        // Pending cases are passed over, and the pass ends at the first
        // ready one: the cases after it are never polled.
        assert_eq!(*log.borrow(), polls, "{pending_polls:?}");
    }
}

#[test]
fn select_picks_among_ready_cases_at_random() {
    let mut wins = [0u32; 3];
    for _ in 0..1000 {
        let i = block_on(async {
            velmora::select! {
                x = ready(0usize) => x,
                y = ready(1usize) => y,
                z = ready(2usize) => z,
            }
        });
        wins[i] += 1;
    }
    // A fair order gives each about 333; 100 is far outside chance, and the
    // last case wins too (an order that only swaps the first two fails).
    assert!(wins.iter().all(|&w| w >= 100), "wins {wins:?}");
}

#[test]
fn select_waits_for_a_wake_from_another_thread() {
    let (tx, mut rx) = channel::<&str>();
    let sender = thread::spawn(move || tx.send("from thread"));
    let got = block_on(async {
        velmora::select! {
            never = pending::<&str>().fuse() => never,
            msg = rx.next() => msg.unwrap(),
        }
    });
    sender.join().unwrap();
    assert_eq!(got, "from thread");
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

    // In a loop, across a pass that finds every operand pending.
    let log = PollLog::default();
    let mut first = scripted("first", 0, 1, &log);
    let mut second = scripted("second", 1, 2, &log);
    let mut outputs = Vec::new();
    block_on(async {
        loop {
            velmora::select_biased! {
                v = first => outputs.push(v),
                v = second => outputs.push(v),
                complete => break,
            }
        }
    });
    assert_eq!(outputs, [1, 2]);
    assert!(first.is_terminated() && second.is_terminated());
    // `first` is not polled again once terminated; `second` needed two polls.
    assert_eq!(*log.borrow(), ["first", "second", "second"]);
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

/// `future`, logging `dropped` when it is dropped.
struct DropLogged<F> {
    future: F,
    dropped: &'static str,
    log: PollLog,
}

impl<F: Future + Unpin> Future for DropLogged<F> {
    type Output = F::Output;
    fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<F::Output> {
        self.future.poll_unpin(cx)
    }
}

impl<F: FusedFuture + Unpin> FusedFuture for DropLogged<F> {
    fn is_terminated(&self) -> bool {
        self.future.is_terminated()
    }
}

impl<F> Drop for DropLogged<F> {
    fn drop(&mut self) {
        self.log.borrow_mut().push(self.dropped);
    }
}

#[test]
fn non_path_operands_are_evaluated_once_in_case_order_and_dropped_before_the_handler() {
    let log = PollLog::default();
    let make = |made, name, pending_polls, dropped| {
        log.borrow_mut().push(made);
        DropLogged {
            future: scripted(name, pending_polls, name, &log),
            dropped,
            log: log.clone(),
        }
    };
    let out = block_on(async {
        velmora::select_biased! {
            x = make("make x", "x", 3, "drop x") => { log.borrow_mut().push("handler x"); x },
            y = make("make y", "y", 0, "drop y") => { log.borrow_mut().push("handler y"); y },
        }
    });
    assert_eq!(out, "y");
    // The winner and the still pending loser go with the select's own
    // bindings (the later one first), both before the handler runs.
    assert_eq!(
        *log.borrow(),
        [
            "make x",
            "make y",
            "x",
            "y",
            "drop y",
            "drop x",
            "handler y"
        ]
    );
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
    let mut b = done::<u8>();
    let mut c = done::<u8>();
    let cases: [NamedCase; 5] = [
        (
            "terminated operand",
            Box::new(move || {
                block_on(async {
                    velmora::select_biased! { x = a => x }
                });
            }),
        ),
        (
            "terminated operand, random order",
            Box::new(move || {
                block_on(async {
                    velmora::select! { x = b => x }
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
        (
            "terminated operand with default, biased",
            Box::new(move || {
                velmora::select_biased! { x = c => { let _ = x; }, default => () }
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
fn patterns_bind_the_output_and_handlers_are_any_expression() {
    let out = block_on(async {
        velmora::select_biased! {
            (a, b) = ready((2, 3)) => a * b,
            Ok(v) | Err(v) = ready(Ok::<i32, i32>(0)) => v,
        }
    });
    assert_eq!(out, 6);
    let out = block_on(async {
        velmora::select_biased! {
            Ok(v) | Err(v) = ready(Err::<i32, i32>(-4)) => if v < 0 { "neg" } else { "pos" },
            _ = pending::<()>() => "never",
        }
    });
    assert_eq!(out, "neg");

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

#[test]
fn handlers_can_break_return_and_use_the_question_mark() {
    async fn first_even(items: Vec<u32>) -> Result<Option<u32>, String> {
        let mut s = iter(items);
        loop {
            velmora::select_biased! {
                item = s.next() => match item {
                    Some(0) => return Err(String::from("zero")),
                    Some(n) if n % 2 == 0 => break Ok(Some(n)),
                    Some(_) => continue,
                    None => break Ok(None),
                },
            }
        }
    }
    assert_eq!(block_on(first_even(vec![1, 3, 4, 5])), Ok(Some(4)));
    assert_eq!(block_on(first_even(vec![1, 3])), Ok(None));
    assert_eq!(
        block_on(first_even(vec![1, 0, 2])),
        Err(String::from("zero"))
    );

    async fn checked(v: Result<u8, String>) -> Result<u8, String> {
        let r = velmora::select! { r = ready(v).fuse() => r? };
        Ok(r + 1)
    }
    assert_eq!(block_on(checked(Ok(1))), Ok(2));
    assert_eq!(
        block_on(checked(Err(String::from("e")))),
        Err(String::from("e"))
    );
}

#[test]
fn select_loop_merges_a_channel_and_a_timer_like_future() {
    // The classic loop: a long-lived fused future beside a fresh `next()`.
    let (tx, mut rx) = channel::<u32>();
    let feeder = thread::spawn(move || {
        for n in 0..50 {
            tx.send(n);
        }
    });
    let polls = Cell::new(0);
    let mut ticker = poll_fn(|cx| {
        polls.set(polls.get() + 1);
        cx.waker().wake_by_ref();
        if polls.get() > 1000 {
            Poll::Ready(())
        } else {
            Poll::Pending
        }
    })
    .fuse();
    let mut got = Vec::new();
    block_on(async {
        loop {
            velmora::select! {
                n = rx.next() => match n {
                    Some(n) => got.push(n),
                    None => break,
                },
                () = ticker => {},
            }
        }
    });
    feeder.join().unwrap();
    assert_eq!(got, (0..50).collect::<Vec<_>>());
}

#[test]
fn eleven_cases_use_the_right_variant_for_each() {
    let mut hits = Vec::new();
    for winner in [0usize, 9, 10] {
        let f = |i: usize| {
            poll_fn(move |_| {
                if i == winner {
                    Poll::Ready(i)
                } else {
                    Poll::Pending
                }
            })
            .fuse()
        };
        let got = block_on(async {
            velmora::select! {
                v = f(0) => (v, 0), v = f(1) => (v, 1), v = f(2) => (v, 2), v = f(3) => (v, 3),
                v = f(4) => (v, 4), v = f(5) => (v, 5), v = f(6) => (v, 6), v = f(7) => (v, 7),
                v = f(8) => (v, 8), v = f(9) => (v, 9), v = f(10) => (v, 10),
            }
        });
        hits.push(got);
    }
    assert_eq!(hits, [(0, 0), (9, 9), (10, 10)]);
}
