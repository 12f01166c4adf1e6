//! The small futures and the fused-future plumbing.

mod common;

use common::WakeCounter;
use std::cell::Cell;
use std::pin::{pin, Pin};
use std::task::{Context, Poll};
use velmora::future::{
    maybe_done, pending, poll_fn, ready, Fuse, FusedFuture, Future, FutureExt, MaybeDone,
};
use velmora::task::{noop_waker, noop_waker_ref};

fn noop_cx() -> Context<'static> {
    Context::from_waker(noop_waker_ref())
}

/// Pending for the first `pending_polls` polls, then ready with `value`;
/// counts every poll it receives.
struct Countdown<'a> {
    pending_polls: usize,
    value: u32,
    polls: &'a Cell<usize>,
}

impl Future for Countdown<'_> {
    type Output = u32;
    fn poll(mut self: Pin<&mut Self>, _cx: &mut Context<'_>) -> Poll<u32> {
        self.polls.set(self.polls.get() + 1);
        if self.pending_polls == 0 {
            Poll::Ready(self.value)
        } else {
            self.pending_polls -= 1;
            Poll::Pending
        }
    }
}

#[test]
fn maybe_done_keeps_answering_ready_and_gives_its_output_once() {
    let polls = Cell::new(0);
    let mut md = pin!(maybe_done(Countdown {
        pending_polls: 1,
        value: 7,
        polls: &polls,
    }));
    let mut cx = noop_cx();

    assert_eq!(md.as_mut().poll(&mut cx), Poll::Pending);
    assert_eq!(
        md.as_mut().take_output(),
        None,
        "nothing to take while running"
    );
    assert!(md.as_mut().output_mut().is_none());
    assert!(!md.is_terminated());

    assert_eq!(md.as_mut().poll(&mut cx), Poll::Ready(()));
    for _ in 0..3 {
        assert_eq!(md.as_mut().poll(&mut cx), Poll::Ready(()));
    }
    assert_eq!(
        polls.get(),
        2,
        "a finished inner future is not polled again"
    );
    assert!(matches!(*md, MaybeDone::Done(7)));
    assert!(!md.is_terminated(), "a held output may still be polled for");

    *md.as_mut().output_mut().expect("output is held") += 1;
    assert_eq!(
        md.as_mut().take_output(),
        Some(8),
        "output_mut edits the held output"
    );
    assert_eq!(md.as_mut().take_output(), None, "the output is taken once");
    assert!(md.as_mut().output_mut().is_none());
    assert!(md.is_terminated());
}

#[test]
fn maybe_done_runs_a_self_referential_future_in_place() {
    let mut md = pin!(maybe_done(async {
        let data = [1u8, 2, 3];
        let slice = &data[..]; // borrow kept across the await point
        pending_once().await;
        slice.iter().map(|&b| u32::from(b)).sum::<u32>()
    }));
    let mut cx = noop_cx();
    assert_eq!(md.as_mut().poll(&mut cx), Poll::Pending);
    assert_eq!(md.as_mut().poll(&mut cx), Poll::Ready(()));
    assert_eq!(md.as_mut().take_output(), Some(6));
}

#[test]
#[should_panic(expected = "MaybeDone polled after its output was taken")]
fn maybe_done_panics_when_polled_after_take() {
    let mut md = pin!(maybe_done(ready(1)));
    let mut cx = noop_cx();
    assert_eq!(md.as_mut().poll(&mut cx), Poll::Ready(()));
    assert_eq!(md.as_mut().take_output(), Some(1));
    let _ = md.as_mut().poll(&mut cx);
}

/// Pending on its first poll (waking its task at once), ready on the second.
async fn pending_once() {
    let mut first = true;
    poll_fn(move |cx| {
        if std::mem::take(&mut first) {
            cx.waker().wake_by_ref();
            Poll::Pending
        } else {
            Poll::Ready(())
        }
    })
    .await
}

#[test]
fn poll_fn_calls_the_closure_with_the_task_context_at_every_poll() {
    let (counter, waker) = WakeCounter::new();
    let mut cx = Context::from_waker(&waker);
    let mut calls = 0;
    let mut fut = poll_fn(|cx: &mut Context<'_>| {
        calls += 1;
        cx.waker().wake_by_ref();
        if calls < 3 {
            Poll::Pending
        } else {
            Poll::Ready(calls * 10)
        }
    });
    assert_eq!(fut.poll_unpin(&mut cx), Poll::Pending);
    assert_eq!(fut.poll_unpin(&mut cx), Poll::Pending);
    assert_eq!(fut.poll_unpin(&mut cx), Poll::Ready(30));
    assert_eq!(counter.wakes(), 3, "each call saw the task's own waker");
}

#[test]
fn poll_fn_is_unpin_even_over_a_pinned_only_closure_state() {
    fn assert_unpin<T: Unpin>(_: &T) {}
    let not_unpin = std::marker::PhantomPinned;
    let fut = poll_fn(move |_| {
        let _keep = &not_unpin;
        Poll::Ready(())
    });
    assert_unpin(&fut);
}

#[test]
fn fuse_is_terminated_after_completion_and_then_stays_pending() {
    let mut cx = noop_cx();
    // `ready` panics when polled a second time, so the fuse must not poll it.
    let mut fused = ready(5).fuse();
    assert!(!fused.is_terminated());
    assert_eq!(fused.poll_unpin(&mut cx), Poll::Ready(5));
    assert!(fused.is_terminated());
    assert_eq!(fused.poll_unpin(&mut cx), Poll::Pending);
    assert!(fused.is_terminated());

    let mut never = Fuse::<velmora::future::Ready<u8>>::terminated();
    assert!(never.is_terminated());
    assert_eq!(never.poll_unpin(&mut cx), Poll::Pending);
}

#[test]
fn fuse_forwards_pending_and_can_be_refilled_in_place() {
    let polls = Cell::new(0);
    let mut cx = noop_cx();
    let mut slot = pin!(Fuse::terminated());
    slot.set(
        Countdown {
            pending_polls: 1,
            value: 3,
            polls: &polls,
        }
        .fuse(),
    );
    assert_eq!(slot.as_mut().poll(&mut cx), Poll::Pending);
    assert!(!slot.is_terminated());
    assert_eq!(slot.as_mut().poll(&mut cx), Poll::Ready(3));
    assert!(slot.is_terminated());
    assert_eq!(polls.get(), 2);
}

/// Asks `f` itself, so the impl for the wrapper type (`&mut F`, `Pin<P>`) is
/// the one that answers.
fn terminated<F: FusedFuture>(f: F) -> bool {
    f.is_terminated()
}

#[test]
fn fused_future_through_mut_ref_and_pin_reports_the_target() {
    let mut cx = noop_cx();
    let mut fused = ready('x').fuse();
    assert!(!terminated(&mut fused));
    assert!(!terminated(Pin::new(&mut fused)));
    assert_eq!(Pin::new(&mut fused).poll(&mut cx), Poll::Ready('x'));
    assert!(terminated(&mut fused));
    assert!(terminated(Pin::new(&mut fused)));

    let mut boxed = Box::pin(ready(1).fuse());
    assert!(!terminated(boxed.as_mut()));
    assert_eq!(boxed.poll_unpin(&mut cx), Poll::Ready(1));
    assert!(terminated(&mut boxed));
}

#[test]
fn ready_and_pending() {
    let mut cx = noop_cx();
    let mut r = ready(String::from("v"));
    assert!(!r.is_terminated());
    assert_eq!(r.poll_unpin(&mut cx), Poll::Ready(String::from("v")));
    assert!(r.is_terminated());
    assert_eq!(ready(9).into_inner(), 9);

    let mut p = pending::<u8>();
    for _ in 0..3 {
        assert_eq!(p.poll_unpin(&mut cx), Poll::Pending);
    }
    assert!(
        !p.is_terminated(),
        "a future that never finishes is never terminated"
    );
}

#[test]
fn noop_waker_is_one_static_waker_that_can_be_cloned_and_woken() {
    let a = noop_waker_ref();
    let b = noop_waker_ref();
    assert!(std::ptr::eq(a, b), "the same static every time");
    let owned = noop_waker();
    assert!(owned.will_wake(a));
    let clone = a.clone();
    assert!(clone.will_wake(&owned));
    a.wake_by_ref();
    clone.wake();
    owned.wake();
}
