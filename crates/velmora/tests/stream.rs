//! Stream sources, the forwarding impls, `StreamExt` and the channel.

mod common;

use common::WakeCounter;
use std::pin::{pin, Pin};
use std::task::{Context, Poll};
use std::thread;
use velmora::executor::block_on;
use velmora::future::{FusedFuture, FutureExt};
use velmora::stream::{channel, empty, iter, pending, repeat, Stream, StreamExt};
use velmora::task::noop_waker_ref;

fn noop_cx() -> Context<'static> {
    Context::from_waker(noop_waker_ref())
}

#[test]
fn sources_report_their_size_hints() {
    type Hint = (usize, Option<usize>);
    let cases: [(&str, &dyn Fn() -> Hint, Hint); 6] = [
        (
            "iter of a vec",
            &|| iter(vec![1, 2, 3]).size_hint(),
            (3, Some(3)),
        ),
        (
            "iter of a filter",
            &|| iter((0..10).filter(|n| n % 2 == 0)).size_hint(),
            (0, Some(10)),
        ),
        (
            "iter of an endless range",
            &|| iter(0u8..).size_hint(),
            (usize::MAX, None),
        ),
        ("repeat", &|| repeat('r').size_hint(), (usize::MAX, None)),
        ("empty", &|| empty::<u8>().size_hint(), (0, Some(0))),
        ("pending", &|| pending::<u8>().size_hint(), (0, Some(0))),
    ];
    for (name, hint, expected) in cases {
        assert_eq!(hint(), expected, "{name}");
    }
}

#[test]
fn iter_hint_shrinks_as_items_are_taken() {
    let mut s = iter(['a', 'b', 'c']);
    assert_eq!(block_on(s.next()), Some('a'));
    assert_eq!(s.size_hint(), (2, Some(2)));
    assert_eq!(block_on(s.collect::<Vec<_>>()), vec!['b', 'c']);
}

#[test]
fn sources_yield_what_they_promise() {
    let mut cx = noop_cx();
    assert_eq!(block_on(iter(1..=4).collect::<Vec<_>>()), vec![1, 2, 3, 4]);
    let mut r = repeat(3);
    for _ in 0..5 {
        assert_eq!(r.poll_next_unpin(&mut cx), Poll::Ready(Some(3)));
    }
    let mut e = empty::<u8>();
    assert_eq!(e.poll_next_unpin(&mut cx), Poll::Ready(None));
    let mut p = pending::<u8>();
    assert_eq!(p.poll_next_unpin(&mut cx), Poll::Pending);
}

#[test]
fn mut_ref_pin_and_box_forward_items_and_hints() {
    let mut cx = noop_cx();

    let mut s = iter(10..13);
    let by_ref = &mut s;
    assert_eq!(Stream::size_hint(&by_ref), (3, Some(3)));
    assert_eq!(
        Pin::new(&mut &mut *by_ref).poll_next(&mut cx),
        Poll::Ready(Some(10))
    );
    assert_eq!(s.size_hint(), (2, Some(2)), "the borrowed stream advanced");

    let mut pinned = Pin::new(&mut s);
    assert_eq!(Stream::size_hint(&pinned), (2, Some(2)));
    assert_eq!(pinned.poll_next_unpin(&mut cx), Poll::Ready(Some(11)));

    // A pinned box of a stream that is not `Unpin` itself.
    struct NotUnpin<S>(S, std::marker::PhantomPinned);
    impl<S: Stream + Unpin> Stream for NotUnpin<S> {
        type Item = S::Item;
        fn poll_next(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<Option<S::Item>> {
            // SAFETY: the inner stream is `Unpin`; it is never moved out.
            unsafe { Pin::new_unchecked(&mut self.get_unchecked_mut().0) }.poll_next(cx)
        }
        fn size_hint(&self) -> (usize, Option<usize>) {
            self.0.size_hint()
        }
    }
    let mut boxed = Box::pin(NotUnpin(iter("xy".chars()), std::marker::PhantomPinned));
    assert_eq!(Stream::size_hint(&boxed), (1, Some(2)));
    assert_eq!(block_on(boxed.next()), Some('x'));

    let mut dyn_box: Box<dyn Stream<Item = u8> + Unpin> = Box::new(iter([1u8]));
    assert_eq!(dyn_box.size_hint(), (1, Some(1)));
    assert_eq!(block_on(dyn_box.next()), Some(1));
    assert_eq!(block_on(dyn_box.next()), None);
}

#[test]
fn next_is_terminated_once_it_has_answered() {
    let mut cx = noop_cx();
    let mut s = iter([1]);
    let mut next = s.next();
    assert!(!next.is_terminated());
    assert_eq!(next.poll_unpin(&mut cx), Poll::Ready(Some(1)));
    assert!(next.is_terminated());

    let (_tx, mut rx) = channel::<u8>();
    let mut waiting = rx.next();
    assert_eq!(waiting.poll_unpin(&mut cx), Poll::Pending);
    assert!(!waiting.is_terminated(), "pending is not terminated");
}

#[test]
fn collect_waits_through_pending_items() {
    let (tx, rx) = channel();
    let mut collect = pin!(rx.collect::<Vec<u32>>());
    let (counter, waker) = WakeCounter::new();
    let mut cx = Context::from_waker(&waker);
    tx.send(1);
    assert_eq!(collect.as_mut().poll(&mut cx), Poll::Pending);
    tx.send(2);
    assert_eq!(counter.wakes(), 1);
    drop(tx);
    assert_eq!(collect.as_mut().poll(&mut cx), Poll::Ready(vec![1, 2]));
}

use velmora::future::Future as _;

#[test]
fn channel_is_pending_until_fed_and_wakes_the_waiting_task() {
    let (tx, mut rx) = channel();
    let (counter, waker) = WakeCounter::new();
    let mut cx = Context::from_waker(&waker);

    assert_eq!(rx.poll_next_unpin(&mut cx), Poll::Pending);
    assert_eq!(counter.wakes(), 0);
    tx.send("a");
    assert_eq!(counter.wakes(), 1, "woken on send");
    tx.send("b");
    assert_eq!(counter.wakes(), 1, "a wake is spent once; nobody waits now");
    assert_eq!(rx.size_hint(), (2, None), "senders alive: no upper bound");
    assert_eq!(rx.poll_next_unpin(&mut cx), Poll::Ready(Some("a")));
    assert_eq!(rx.poll_next_unpin(&mut cx), Poll::Ready(Some("b")));
    assert_eq!(rx.poll_next_unpin(&mut cx), Poll::Pending);
}

#[test]
fn channel_ends_only_when_every_sender_is_gone_and_the_queue_is_drained() {
    let (tx, mut rx) = channel();
    let tx2 = tx.clone();
    let (counter, waker) = WakeCounter::new();
    let mut cx = Context::from_waker(&waker);

    tx2.send(1);
    drop(tx);
    assert_eq!(rx.poll_next_unpin(&mut cx), Poll::Ready(Some(1)));
    assert_eq!(
        rx.poll_next_unpin(&mut cx),
        Poll::Pending,
        "a clone is still alive"
    );

    tx2.send(2);
    drop(tx2);
    assert_eq!(
        rx.size_hint(),
        (1, Some(1)),
        "no sender left: the queue is all"
    );
    assert_eq!(
        rx.poll_next_unpin(&mut cx),
        Poll::Ready(Some(2)),
        "queued values come first"
    );
    assert_eq!(rx.poll_next_unpin(&mut cx), Poll::Ready(None));
    assert_eq!(
        rx.poll_next_unpin(&mut cx),
        Poll::Ready(None),
        "and stays ended"
    );
    assert_eq!(counter.wakes(), 1);
}

#[test]
fn dropping_the_last_sender_wakes_a_waiting_receiver() {
    let (tx, mut rx) = channel::<()>();
    let (counter, waker) = WakeCounter::new();
    let mut cx = Context::from_waker(&waker);
    assert_eq!(rx.poll_next_unpin(&mut cx), Poll::Pending);
    let clone = tx.clone();
    drop(tx);
    assert_eq!(counter.wakes(), 0, "one sender left");
    drop(clone);
    assert_eq!(counter.wakes(), 1);
    assert_eq!(rx.poll_next_unpin(&mut cx), Poll::Ready(None));
}

#[test]
fn channel_wakes_the_latest_waker_only() {
    let (tx, mut rx) = channel();
    let (first, first_waker) = WakeCounter::new();
    let (second, second_waker) = WakeCounter::new();
    assert_eq!(
        rx.poll_next_unpin(&mut Context::from_waker(&first_waker)),
        Poll::Pending
    );
    assert_eq!(
        rx.poll_next_unpin(&mut Context::from_waker(&second_waker)),
        Poll::Pending
    );
    tx.send(0u8);
    assert_eq!((first.wakes(), second.wakes()), (0, 1));
}

#[test]
fn senders_on_many_threads_feed_one_receiver_in_per_sender_order() {
    fn assert_send_clone<T: Send + Clone>(_: &T) {}
    let (tx, rx) = channel::<(usize, u32)>();
    assert_send_clone(&tx);
    let producers: Vec<_> = (0..4)
        .map(|id| {
            let tx = tx.clone();
            thread::spawn(move || {
                for n in 0..500 {
                    tx.send((id, n));
                }
            })
        })
        .collect();
    drop(tx);
    let received = block_on(rx.collect::<Vec<_>>());
    for p in producers {
        p.join().unwrap();
    }
    assert_eq!(received.len(), 2000);
    for id in 0..4 {
        let from_id: Vec<u32> = received
            .iter()
            .filter(|(i, _)| *i == id)
            .map(|&(_, n)| n)
            .collect();
        assert_eq!(from_id, (0..500).collect::<Vec<_>>(), "sender {id}");
    }
}

#[test]
fn a_dropped_receiver_closes_the_channel_and_drops_queued_values() {
    use std::rc::Rc;
    let marker = Rc::new(());
    let (tx, rx) = channel();
    tx.send(Rc::clone(&marker));
    assert!(!tx.is_closed());
    drop(rx);
    assert!(tx.is_closed());
    assert_eq!(Rc::strong_count(&marker), 1, "the queued value was dropped");
    tx.send(Rc::clone(&marker));
    assert_eq!(
        Rc::strong_count(&marker),
        1,
        "a value sent afterwards is dropped too"
    );
}
