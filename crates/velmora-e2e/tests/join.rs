//! `join!` and `try_join!` in real programs, expanded by rustc through the core.

use std::thread;

mod common;

use common::{scripted, PollLog};
use velmora::executor::block_on;
use velmora::future::{pending, ready};
use velmora::stream::{channel, StreamExt};

#[test]
fn join_yields_outputs_in_operand_order() {
    block_on(async {
        let () = velmora::join!();
        let (a,) = velmora::join!(ready(1));
        assert_eq!(a, 1);
        let one: (u8,) = velmora::join!(ready(2u8),);
        assert_eq!(one, (2,));
        let (a, b) = velmora::join!(ready("a"), async { 2.5 },);
        assert_eq!((a, b), ("a", 2.5));
        let all = velmora::join!(
            ready(0),
            ready(1),
            ready(2),
            ready(3),
            ready(4),
            ready(5),
            ready(6),
            ready(7),
            ready(8),
            ready(9),
            ready(10)
        );
        assert_eq!(all, (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
    });
}

#[test]
fn join_polls_every_operand_once_per_pass() {
    let log = PollLog::default();
    let out = block_on(async {
        velmora::join!(
            scripted("a", 2, 'a', &log),
            scripted("b", 0, "b", &log),
            scripted("c", 1, 3u8, &log)
        )
    });
    // The outputs keep operand order, whatever order the operands finish in.
    assert_eq!(out, ('a', "b", 3u8));
    // Three passes; an operand that finished is polled again (`maybe_done`
    // answers ready without polling the finished future), the pending ones
    // do not stop the others.
    assert_eq!(*log.borrow(), ["a", "b", "c", "a", "c", "a"]);
}

#[test]
fn join_evaluates_operands_once_in_order_before_polling() {
    let log = PollLog::default();
    let make = |made: &'static str, name: &'static str, value: u8| {
        log.borrow_mut().push(made);
        scripted(name, 0, value, &log)
    };
    let out = block_on(async {
        velmora::join!(
            make("make 1", "poll 1", 1),
            make("make 2", "poll 2", 2),
            make("make 3", "poll 3", 3)
        )
    });
    assert_eq!(out, (1, 2, 3));
    assert_eq!(
        *log.borrow(),
        ["make 1", "make 2", "make 3", "poll 1", "poll 2", "poll 3"]
    );
}

#[test]
fn join_drives_self_referential_futures_and_real_wakeups() {
    let (tx, mut rx) = channel::<u32>();
    let feeder = thread::spawn(move || {
        for n in 1..=3 {
            tx.send(n);
        }
    });
    let (sum, text) = block_on(async {
        velmora::join!(
            async {
                let mut sum = 0;
                while let Some(n) = rx.next().await {
                    sum += n;
                }
                sum
            },
            async {
                let owned = String::from("kept across await");
                let borrowed = owned.as_str();
                ready(()).await;
                borrowed.len()
            },
        )
    });
    feeder.join().unwrap();
    assert_eq!((sum, text), (6, 17));
}

#[derive(Debug, PartialEq)]
struct Pair {
    left: u8,
    right: u8,
}

fn typed<A: Default, B: Default>() -> velmora::future::Ready<(A, B)> {
    ready((A::default(), B::default()))
}

#[test]
// The immediately called closure is one of the expression forms under test.
#[allow(clippy::redundant_closure_call)]
fn join_takes_any_expression_as_operand() {
    use std::collections::HashMap;
    let out = block_on(async {
        let map: HashMap<u8, u8> = HashMap::new();
        let x = 7u32;
        velmora::join!(
            typed::<u8, bool>(),
            (|a: u8, b: u8| ready(a + b))(1, 2),
            ready(x as u64),
            ready(map) as velmora::future::Ready<HashMap<u8, u8>>,
            async move { x * 2 },
            ready(Pair { left: 1, right: 2 }),
        )
    });
    assert_eq!(out.0, (0, false));
    assert_eq!(out.1, 3);
    assert_eq!(out.2, 7u64);
    assert!(out.3.is_empty());
    assert_eq!(out.4, 14);
    assert_eq!(out.5, Pair { left: 1, right: 2 });
}

#[test]
fn try_join_collects_successes_in_operand_order() {
    let out: Result<(), ()> = block_on(async { velmora::try_join!() });
    assert_eq!(out, Ok(()));
    let one: Result<(char,), u8> = block_on(async { velmora::try_join!(ready(Ok('x')),) });
    assert_eq!(one, Ok(('x',)));
    let log = PollLog::default();
    let out = block_on(async {
        velmora::try_join!(
            scripted("a", 2, Ok::<u8, ()>(1), &log),
            scripted("b", 0, Ok::<&str, ()>("two"), &log),
        )
    });
    assert_eq!(out, Ok((1, "two")));
    assert_eq!(*log.borrow(), ["a", "b", "a", "a"]);
}

#[test]
fn try_join_returns_the_first_error_even_while_an_earlier_operand_is_pending() {
    let log = PollLog::default();
    let out = block_on(async {
        velmora::try_join!(
            scripted("slow", 5, Ok::<u8, &str>(0), &log),
            scripted("fails", 0, Err::<u8, &str>("boom"), &log),
            scripted("later", 0, Ok::<u8, &str>(2), &log),
        )
    });
    assert_eq!(out, Err("boom"));
    // The error ends the first pass: the operand after it is never polled.
    assert_eq!(*log.borrow(), ["slow", "fails"]);
}

#[test]
fn try_join_stops_polling_at_an_error_in_the_same_pass() {
    let log = PollLog::default();
    let out = block_on(async {
        velmora::try_join!(
            scripted("first", 0, Err::<u8, u8>(1), &log),
            scripted("second", 0, Ok::<u8, u8>(2), &log)
        )
    });
    assert_eq!(out, Err(1));
    assert_eq!(*log.borrow(), ["first"]);

    // After an operand that succeeded in the same pass, and before one that
    // would fail too: the first error is the result.
    let log = PollLog::default();
    let out = block_on(async {
        velmora::try_join!(
            scripted("ok", 0, Ok::<u8, &str>(1), &log),
            scripted("first error", 0, Err::<u8, &str>("first"), &log),
            scripted("would fail", 0, Err::<u8, &str>("second"), &log),
        )
    });
    assert_eq!(out, Err("first"));
    assert_eq!(*log.borrow(), ["ok", "first error"]);
}

#[test]
fn try_join_errors_after_earlier_successes() {
    let log = PollLog::default();
    let out = block_on(async {
        velmora::try_join!(
            scripted("ok", 0, Ok::<u8, String>(1), &log),
            scripted(
                "fails later",
                2,
                Err::<u8, String>("late".to_string()),
                &log
            ),
        )
    });
    assert_eq!(out, Err("late".to_string()));
    // The finished operand is not polled again; the failing one is polled
    // until its error, which ends the join.
    assert_eq!(
        *log.borrow(),
        ["ok", "fails later", "fails later", "fails later"]
    );
}

#[test]
fn try_join_works_with_the_question_mark_and_never_finishing_operands() {
    async fn both() -> Result<u32, String> {
        let (a, b) = velmora::try_join!(ready(Ok::<_, String>(20)), async { Ok(22) })?;
        Ok(a + b)
    }
    async fn fails_fast() -> Result<u32, String> {
        // The pending operand never finishes; the error still ends the join.
        let (a, ()) = velmora::try_join!(async { Err::<u32, _>(String::from("no")) }, async {
            pending::<()>().await;
            Ok(())
        })?;
        Ok(a)
    }
    assert_eq!(block_on(both()), Ok(42));
    assert_eq!(block_on(fails_fast()), Err(String::from("no")));
}
