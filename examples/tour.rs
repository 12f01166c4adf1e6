//! A tour of the six macros in one small program.
//!
//!     cargo run -p velmora-e2e --example tour     # the program
//!     cargo test -p velmora-e2e --example tour    # its async test

use std::thread;

use velmora::executor::block_on;
use velmora::future::{pending, ready, FutureExt};
use velmora::stream::{channel, iter, StreamExt};

/// `join!`: both futures run side by side; the value is the tuple of outputs.
async fn join_two() -> (u32, &'static str) {
    velmora::join!(async { 6 * 7 }, ready("answer"))
}

/// `try_join!`: the first `Err` ends it, and the other futures are dropped.
async fn parse_both(a: &str, b: &str) -> Result<(u8, u8), std::num::ParseIntError> {
    velmora::try_join!(async { a.parse::<u8>() }, async { b.parse::<u8>() })
}

/// `select!`: the first future to finish wins, tried in random order; the
/// one that never finishes is dropped when the select returns.
async fn first_of_two() -> &'static str {
    velmora::select! {
        v = pending::<&str>().fuse() => v,
        v = ready("the ready one") => v,
    }
}

/// `select_biased!` with futures named by path: they stay with the caller,
/// so a loop can take each one as it finishes, in case order, until
/// `complete`.
async fn drain_in_order() -> Vec<char> {
    let mut low = ready('b');
    let mut high = ready('a');
    let mut order = Vec::new();
    loop {
        velmora::select_biased! {
            c = high => order.push(c),
            c = low => order.push(c),
            complete => break order,
        }
    }
}

/// `stream_select!`: one stream of the items of several; it ends when all
/// of them have ended.
async fn merged_sum() -> i32 {
    let (tx, rx) = channel();
    let producer = thread::spawn(move || {
        for n in [100, 200] {
            tx.send(n);
        }
    });
    let merged = velmora::stream_select!(iter([1, 2, 3]), rx);
    let items: Vec<i32> = merged.collect().await;
    producer.join().unwrap();
    items.iter().sum()
}

fn main() {
    block_on(async {
        println!("join!:          {:?}", join_two().await);
        println!("try_join!:      {:?}", parse_both("4", "2").await);
        println!(
            "try_join! err:  {:?}",
            parse_both("4", "x").await.map_err(|e| e.to_string())
        );
        println!("select!:        {}", first_of_two().await);
        println!("select_biased!: {:?}", drain_in_order().await);
        println!("stream_select!: sum {}", merged_sum().await);
    });
    // `default` makes a select non-blocking, so it needs no `async` code.
    let mut never = pending::<u8>().fuse();
    let polled = velmora::select! { v = never => v, default => 0 };
    println!("select! with default, outside async code: {polled}");
    println!(
        "#[velmora_test::test]: `cargo test -p velmora-e2e --example tour` runs the test below"
    );
}

/// `#[velmora_test::test]`: an `async fn` test, run to completion on the
/// test's thread; it checks what `main` prints.
#[cfg(test)]
#[velmora_test::test]
async fn the_tour_computes_what_it_prints() {
    assert_eq!(join_two().await, (42, "answer"));
    assert_eq!(parse_both("4", "2").await, Ok((4, 2)));
    assert!(parse_both("4", "x").await.is_err());
    assert_eq!(first_of_two().await, "the ready one");
    assert_eq!(drain_in_order().await, ['a', 'b']);
    assert_eq!(merged_sum().await, 306);
}
