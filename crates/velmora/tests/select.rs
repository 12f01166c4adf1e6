//! `select!` and `select_biased!` as users write them.

mod common;

use common::{entries, log, steps, Log};
use std::cell::Cell;
use std::panic::{catch_unwind, AssertUnwindSafe};
use std::thread;
use velmora::executor::block_on;
use velmora::future::{pending, poll_fn, ready, Fuse, FusedFuture, FutureExt};
use velmora::stream::{channel, iter, StreamExt};
use velmora::task::Poll;

const NO_COMPLETE_HANDLER: &str =
    "all futures in select! were completed,but no `complete =>` handler was provided";

fn panic_message(result: std::thread::Result<()>) -> String {
    let payload = result.expect_err("expected a panic");
    payload
        .downcast_ref::<&str>()
        .map(|s| s.to_string())
        .or_else(|| payload.downcast_ref::<String>().cloned())
        .unwrap_or_default()
}

#[test]
fn biased_select_prefers_the_earliest_ready_case() {
    // (readiness of the three cases, expected winner)
    let cases: [([bool; 3], &str); 4] = [
        ([true, true, true], "a"),
        ([false, true, true], "b"),
        ([false, false, true], "c"),
        ([true, false, true], "a"),
    ];
    for (ready_now, expected) in cases {
        let fut = |ready_now: bool, name: &'static str| {
            poll_fn(move |_| {
                if ready_now {
                    Poll::Ready(name)
                } else {
                    Poll::Pending
                }
            })
            .fuse()
        };
        let winner = block_on(async {
            velmora::select_biased! {
                x = fut(ready_now[0], "a") => x,
                x = fut(ready_now[1], "b") => x,
                x = fut(ready_now[2], "c") => x,
            }
        });
        assert_eq!(winner, expected, "{ready_now:?}");
    }
}

#[test]
fn unbiased_select_lets_every_ready_case_win_sometimes() {
    let mut wins = [0usize; 3];
    for _ in 0..300 {
        let i = block_on(async {
            velmora::select! {
                i = ready(0).fuse() => i,
                i = ready(1).fuse() => i,
                i = ready(2).fuse() => i,
            }
        });
        wins[i] += 1;
    }
    assert!(wins.iter().all(|&w| w > 0), "{wins:?}");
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
    let log = log();
    let mut first = steps("first", 0, 1, &log).fuse();
    let mut second = steps("second", 1, 2, &log).fuse();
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
    assert_eq!(entries(&log), ["first", "second", "second"]);
}

#[test]
fn complete_runs_once_everything_has_terminated() {
    let mut done = Fuse::<velmora::future::Ready<u8>>::terminated();
    let out = block_on(async {
        velmora::select! {
            v = done => v,
            complete => 99,
        }
    });
    assert_eq!(out, 99);
    let only_complete = block_on(async {
        velmora::select! { complete => "c" }
    });
    assert_eq!(only_complete, "c");
}

#[test]
fn all_terminated_without_complete_panics() {
    let run = |go: fn()| panic_message(catch_unwind(AssertUnwindSafe(go)));
    assert_eq!(
        run(|| {
            let mut done = Fuse::<velmora::future::Ready<u8>>::terminated();
            block_on(async {
                velmora::select! { _ = done => () }
            })
        }),
        NO_COMPLETE_HANDLER
    );
    assert_eq!(
        run(|| {
            let mut done = Fuse::<velmora::future::Ready<u8>>::terminated();
            velmora::select_biased! { _ = done => (), default => () }
        }),
        NO_COMPLETE_HANDLER
    );
}

#[test]
fn default_runs_when_nothing_is_ready_without_awaiting() {
    // Outside any async context: a select with a default never awaits.
    let mut never = pending::<u8>().fuse();
    let out = velmora::select! {
        v = never => v,
        default => 7,
    };
    assert_eq!(out, 7);

    let mut now = ready(1u8).fuse();
    let out = velmora::select! {
        v = now => v,
        default => 7,
    };
    assert_eq!(out, 1);

    let mut done = Fuse::<velmora::future::Ready<u8>>::terminated();
    let out = velmora::select! {
        v = done => v,
        default => 7,
        complete => 8,
    };
    assert_eq!(out, 8, "all terminated: complete wins over default");
}

#[test]
fn non_path_operands_are_evaluated_once_in_case_order_and_dropped_before_the_handler() {
    struct DropLog(Log, &'static str);
    impl Drop for DropLog {
        fn drop(&mut self) {
            self.0.borrow_mut().push(format!("drop {}", self.1));
        }
    }
    let log = log();
    let make = |name: &'static str, pending_polls: usize| {
        log.borrow_mut().push(format!("make {name}"));
        let guard = DropLog(log.clone(), name);
        let inner = steps(name, pending_polls, name, &log);
        async move {
            let _guard = guard;
            inner.await
        }
        .fuse()
    };
    let winner = block_on(async {
        velmora::select_biased! {
            v = make("x", 3) => { log.borrow_mut().push(format!("handler {v}")); v },
            v = make("y", 0) => { log.borrow_mut().push(format!("handler {v}")); v },
        }
    });
    assert_eq!(winner, "y");
    // y's guard goes as its async block finishes, x's future with the
    // select's locals: both before the handler runs.
    assert_eq!(
        entries(&log),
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
fn patterns_bind_the_output_and_handlers_are_any_expression() {
    let out = block_on(async {
        velmora::select_biased! {
            (a, b) = ready((2, 3)).fuse() => a * b,
            Ok(v) | Err(v) = ready(Ok::<i32, i32>(0)).fuse() => v,
        }
    });
    assert_eq!(out, 6);

    let out = block_on(async {
        velmora::select_biased! {
            Ok(v) | Err(v) = ready(Err::<i32, i32>(-4)).fuse() => if v < 0 { "neg" } else { "pos" },
            _ = pending::<()>().fuse() => "never",
        }
    });
    assert_eq!(out, "neg");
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
