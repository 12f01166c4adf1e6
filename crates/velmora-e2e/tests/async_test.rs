//! `#[velmora_test::test]` on real async test functions, run by `cargo test`.
//!
//! Every function here passes; the outcomes that must not pass (a test
//! returning `Err`) or must not run (`#[ignore]`) are checked by compiling
//! and running `fixtures/async_test_outcomes.rs`, in
//! `a_test_returning_err_fails_and_ignored_tests_are_reported_ignored`.

// The inner attribute of `inner_attribute_stays_with_the_function` must reach
// the rewritten body, or this lint fails the build.
#![deny(unused_variables)]

use std::future::Future;
use std::path::{Path, PathBuf};
use std::pin::Pin;
use std::process::Command;
use std::sync::{Arc, Mutex};
use std::task::{Context, Poll};
use std::thread::{self, JoinHandle};

use velmora::future::ready;
use velmora::stream::{channel, StreamExt};
use velmora_e2e::artifacts::{compile, Artifacts};

/// Pending until a thread that it starts on its first poll stores a value
/// and wakes the task's waker from that thread.
struct WokenFromAnotherThread {
    value: Arc<Mutex<Option<u32>>>,
    waker_thread: Option<JoinHandle<()>>,
    polls: u32,
}

impl Future for WokenFromAnotherThread {
    type Output = (u32, u32);

    fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<(u32, u32)> {
        self.polls += 1;
        if let Some(v) = *self.value.lock().unwrap() {
            return Poll::Ready((v, self.polls));
        }
        if self.waker_thread.is_none() {
            let value = Arc::clone(&self.value);
            let waker = cx.waker().clone();
            self.waker_thread = Some(thread::spawn(move || {
                *value.lock().unwrap() = Some(42);
                waker.wake();
            }));
        }
        Poll::Pending
    }
}

#[velmora_test::test]
async fn awaits_futures_woken_from_another_thread() {
    let mut woken = WokenFromAnotherThread {
        value: Arc::default(),
        waker_thread: None,
        polls: 0,
    };
    let (value, polls) = (&mut woken).await;
    assert_eq!(value, 42);
    assert!(
        polls >= 2,
        "ready on the first poll: the wake was never needed"
    );
    woken.waker_thread.take().unwrap().join().unwrap();

    // A stream fed from another thread, woken for the items as they come.
    let (tx, rx) = channel();
    let feeder = thread::spawn(move || {
        for n in 0..10 {
            tx.send(n);
        }
    });
    let got: Vec<u32> = rx.collect().await;
    feeder.join().unwrap();
    assert_eq!(got, (0..10).collect::<Vec<_>>());
}

#[velmora_test::test]
async fn returns_ok() -> Result<(), String> {
    let v = ready(3).await;
    if v == 3 {
        Ok(())
    } else {
        Err(format!("ready gave {v}"))
    }
}

#[velmora_test::test]
#[should_panic(expected = "panicked inside the async body")]
async fn should_panic_is_kept() {
    ready(()).await;
    panic!("panicked inside the async body");
}

/// A doc comment stays with the function.
#[velmora_test::test]
async fn inner_attribute_stays_with_the_function() {
    #![allow(unused_variables)]
    let unused = ready(1).await;
}

#[velmora_test::test]
async fn question_mark_returns_from_the_body() -> Result<(), std::num::ParseIntError> {
    // `?` leaves the async block, whose value is the test's result.
    let n: u8 = ready("7").await.parse()?;
    assert_eq!(n, 7);
    Ok(())
}

/// The fixture compiled as a test binary.
fn outcomes_binary() -> PathBuf {
    let artifacts = Artifacts::locate().unwrap();
    let exe = artifacts
        .scratch_dir("async_test_outcomes")
        .unwrap()
        .join("outcomes");
    let fixture = Path::new(env!("CARGO_MANIFEST_DIR")).join("fixtures/async_test_outcomes.rs");
    compile(
        artifacts
            .rustc_command()
            .arg("--test")
            .arg(&fixture)
            .arg("-o")
            .arg(&exe),
        "the fixture",
    );
    exe
}

/// Runs `exe` with `args`: whether it succeeded, and its standard output.
fn run(exe: &Path, args: &[&str]) -> (bool, String) {
    let run = Command::new(exe).args(args).output().unwrap();
    (
        run.status.success(),
        String::from_utf8_lossy(&run.stdout).into_owned(),
    )
}

#[test]
fn a_test_returning_err_fails_and_ignored_tests_are_reported_ignored() {
    let exe = outcomes_binary();
    let (passed, report) = run(&exe, &["--test-threads=1"]);
    assert!(!passed, "{report}");
    let lines: Vec<&str> = report.lines().collect();
    for line in [
        "test passes ... ok",
        "test returns_err ... FAILED",
        "test is_ignored ... ignored",
        "test is_ignored_with_a_reason ... ignored, needs a reason",
        "Error: \"the error it returned\"",
    ] {
        assert!(lines.contains(&line), "no line `{line}` in:\n{report}");
    }
    assert!(
        report.contains("test result: FAILED. 1 passed; 1 failed; 2 ignored;"),
        "{report}"
    );

    // Asked for, an ignored test does run its async body.
    let (passed, report) = run(&exe, &["--ignored", "--exact", "is_ignored"]);
    assert!(
        !passed && report.contains("the ignored test ran"),
        "{report}"
    );
}
