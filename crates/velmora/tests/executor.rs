//! `block_on`: completion, wake-ups from other threads, early and spurious
//! wake-ups, nesting.

use std::pin::Pin;
use std::sync::atomic::{AtomicBool, AtomicUsize, Ordering};
use std::sync::{mpsc, Arc};
use std::task::{Context, Poll};
use std::thread;
use velmora::executor::block_on;
use velmora::future::{poll_fn, ready, Future};

#[test]
fn returns_the_output_of_a_ready_future() {
    assert_eq!(block_on(ready(41)) + 1, 42);
    assert_eq!(block_on(async { "done" }), "done");
}

/// Pending until another thread has set `flag` and woken the task. The
/// helper thread first unparks the executor's thread `spurious_unparks`
/// times without waking the task.
struct WokenFromAnotherThread {
    flag: Arc<AtomicBool>,
    polls: Arc<AtomicUsize>,
    spurious_unparks: usize,
    started: bool,
}

impl Future for WokenFromAnotherThread {
    type Output = ();
    fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<()> {
        self.polls.fetch_add(1, Ordering::SeqCst);
        if self.flag.load(Ordering::SeqCst) {
            return Poll::Ready(());
        }
        if !self.started {
            self.started = true;
            let flag = Arc::clone(&self.flag);
            let waker = cx.waker().clone();
            let executor_thread = thread::current();
            let spurious = self.spurious_unparks;
            thread::spawn(move || {
                for _ in 0..spurious {
                    executor_thread.unpark();
                    thread::yield_now();
                }
                flag.store(true, Ordering::SeqCst);
                waker.wake();
            });
        }
        Poll::Pending
    }
}

#[test]
fn sleeps_until_woken_from_another_thread_and_ignores_bare_unparks() {
    for spurious_unparks in [0, 200] {
        let polls = Arc::new(AtomicUsize::new(0));
        block_on(WokenFromAnotherThread {
            flag: Arc::new(AtomicBool::new(false)),
            polls: Arc::clone(&polls),
            spurious_unparks,
            started: false,
        });
        assert_eq!(
            polls.load(Ordering::SeqCst),
            2,
            "one poll before the wake, one after ({spurious_unparks} unparks without a wake)"
        );
    }
}

#[test]
fn a_wake_during_the_poll_is_not_lost() {
    // The waker fires before the executor gets to sleep: it must poll again
    // rather than park forever.
    let mut polls = 0;
    let out = block_on(poll_fn(|cx| {
        polls += 1;
        if polls < 5 {
            cx.waker().wake_by_ref();
            Poll::Pending
        } else {
            Poll::Ready(polls)
        }
    }));
    assert_eq!(out, 5);
}

#[test]
fn a_wake_between_poll_and_park_is_not_lost() {
    // The wake comes from another thread while the executor may be anywhere
    // between returning from `poll` and parking; many rounds cover the gap.
    let (to_helper, helper_rx) = mpsc::channel::<std::task::Waker>();
    let helper = thread::spawn(move || {
        for waker in helper_rx {
            waker.wake();
        }
    });
    let mut rounds = 0;
    block_on(poll_fn(|cx| {
        if rounds == 500 {
            return Poll::Ready(());
        }
        rounds += 1;
        to_helper.send(cx.waker().clone()).unwrap();
        Poll::Pending
    }));
    drop(to_helper);
    helper.join().unwrap();
    assert_eq!(rounds, 500);
}

#[test]
fn nested_block_on_calls_keep_their_own_wakes() {
    let out = block_on(async {
        let inner = block_on(async {
            let polls = Arc::new(AtomicUsize::new(0));
            WokenFromAnotherThread {
                flag: Arc::new(AtomicBool::new(false)),
                polls: Arc::clone(&polls),
                spurious_unparks: 10,
                started: false,
            }
            .await;
            polls.load(Ordering::SeqCst)
        });
        let mut yielded = false;
        poll_fn(|cx| {
            if std::mem::replace(&mut yielded, true) {
                Poll::Ready(())
            } else {
                cx.waker().wake_by_ref();
                Poll::Pending
            }
        })
        .await;
        inner
    });
    assert_eq!(out, 2);
}
