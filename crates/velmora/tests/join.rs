//! `join!` and `try_join!` as users write them.

mod common;

use common::{entries, log, steps};
use std::thread;
use velmora::executor::block_on;
use velmora::future::{pending, ready};
use velmora::stream::{channel, StreamExt};

#[test]
fn join_yields_outputs_in_operand_order_whatever_order_they_finish_in() {
    let log = log();
    let out = block_on(async {
        velmora::join!(
            steps("slow", 2, 'a', &log),
            steps("fast", 0, "b", &log),
            steps("middle", 1, 3u8, &log),
        )
    });
    assert_eq!(out, ('a', "b", 3u8));
    // Every pass polls each unfinished operand once, in operand order, even
    // after an earlier one was pending; a finished one is not polled again.
    assert_eq!(
        entries(&log),
        ["slow", "fast", "middle", "slow", "middle", "slow"]
    );
}

#[test]
fn join_of_nothing_and_of_one() {
    block_on(async {
        let unit: () = velmora::join!();
        assert_eq!(unit, ());
        let one: (u8,) = velmora::join!(ready(1u8),);
        assert_eq!(one, (1,));
        let also_one: (u8,) = velmora::join!(ready(2u8));
        assert_eq!(also_one, (2,));
    });
}

#[test]
fn join_evaluates_each_operand_once_in_order_before_polling() {
    let log = log();
    let out = block_on(async {
        velmora::join!(
            {
                log.borrow_mut().push("make 0".into());
                steps("poll 0", 0, 0, &log)
            },
            {
                log.borrow_mut().push("make 1".into());
                steps("poll 1", 0, 1, &log)
            },
        )
    });
    assert_eq!(out, (0, 1));
    assert_eq!(entries(&log), ["make 0", "make 1", "poll 0", "poll 1"]);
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

#[test]
fn join_takes_eleven_operands() {
    let out = block_on(async {
        velmora::join!(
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
        )
    });
    assert_eq!(out, (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
}

#[test]
fn try_join_yields_the_success_tuple_in_operand_order() {
    let log = log();
    let out: Result<(u8, &str), ()> = block_on(async {
        velmora::try_join!(
            steps("late", 1, Ok(1), &log),
            steps("early", 0, Ok("two"), &log)
        )
    });
    assert_eq!(out, Ok((1, "two")));
    assert_eq!(entries(&log), ["late", "early", "late"]);
}

#[test]
fn try_join_of_nothing_and_of_one() {
    block_on(async {
        let none: Result<(), u8> = velmora::try_join!();
        assert_eq!(none, Ok(()));
        let one: Result<(char,), u8> = velmora::try_join!(ready(Ok('x')),);
        assert_eq!(one, Ok(('x',)));
    });
}

#[test]
fn try_join_returns_a_later_error_while_an_earlier_operand_is_pending() {
    let log = log();
    let out: Result<((), ()), &str> = block_on(async {
        velmora::try_join!(
            steps("pending", 5, Ok(()), &log),
            steps("failing", 0, Err("boom"), &log)
        )
    });
    assert_eq!(out, Err("boom"));
    assert_eq!(
        entries(&log),
        ["pending", "failing"],
        "ends in the first pass"
    );
}

#[test]
fn try_join_stops_the_pass_at_the_first_error() {
    let log = log();
    let out: Result<(u8, u8, u8), &str> = block_on(async {
        velmora::try_join!(
            steps("ok", 0, Ok(1), &log),
            steps("first error", 0, Err("first"), &log),
            steps("would finish", 0, Err("second"), &log),
        )
    });
    assert_eq!(out, Err("first"));
    assert_eq!(
        entries(&log),
        ["ok", "first error"],
        "the third is never polled"
    );
}

#[test]
fn try_join_error_after_other_operands_have_succeeded() {
    let log = log();
    let out: Result<(u8, u8), String> = block_on(async {
        velmora::try_join!(
            steps("ok", 0, Ok(1), &log),
            steps("fails later", 2, Err(String::from("late")), &log),
        )
    });
    assert_eq!(out, Err(String::from("late")));
    assert_eq!(
        entries(&log),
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
