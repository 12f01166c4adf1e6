//! A timeout built from `select!` and a timer future.
//!
//! `with_timeout` races the work against a `Timer`: whichever finishes
//! first decides, and the loser, moved into the select, is dropped.
//!
//!     cargo run -p velmora-e2e --example timeout

mod timer;

use std::future::Future;
use std::time::{Duration, Instant};

use timer::Timer;
use velmora::executor::block_on;
use velmora::future::{pending, FutureExt};

#[derive(Debug, PartialEq)]
struct Elapsed;

/// The output of `work`, or `Elapsed` if `limit` passes first.
async fn with_timeout<F: Future>(work: F, limit: Duration) -> Result<F::Output, Elapsed> {
    velmora::select! {
        output = work.fuse() => Ok(output),
        () = Timer::after(limit) => Err(Elapsed),
    }
}

fn main() {
    block_on(async {
        // Work that finishes at once beats a long timeout.
        let quick = with_timeout(async { "quick answer" }, Duration::from_secs(5)).await;
        println!("quick work:  {quick:?}");
        assert_eq!(quick, Ok("quick answer"));

        // Work that never finishes loses to a short timeout.
        let started = Instant::now();
        let stuck = with_timeout(pending::<&str>(), Duration::from_millis(50)).await;
        println!("stuck work:  {stuck:?} after {:?}", started.elapsed());
        assert_eq!(stuck, Err(Elapsed));

        // A timer named by path stays with the caller: one deadline for
        // several steps, each step raced against what is left of it.
        let mut deadline = Timer::after(Duration::from_millis(200));
        let mut finished = 0;
        for step in 1..=3 {
            velmora::select! {
                () = Timer::after(Duration::from_millis(5)) => finished = step,
                () = deadline => break,
            }
        }
        println!("steps done before the deadline: {finished} of 3");
    });
}
