//! `stream_select!` as users write it.

use std::cell::Cell;
use std::collections::VecDeque;
use std::pin::Pin;
use std::rc::Rc;
use std::task::{Context, Poll};
use velmora::executor::block_on;
use velmora::stream::{channel, empty, iter, pending, repeat, Stream, StreamExt};
use velmora::task::noop_waker_ref;

/// A stream that answers its polls from a script (then `Ready(None)`),
/// reports a fixed size hint, and counts its polls.
struct Scripted {
    script: VecDeque<Poll<Option<u32>>>,
    hint: (usize, Option<usize>),
    polls: Rc<Cell<usize>>,
}

fn scripted(
    script: Vec<Poll<Option<u32>>>,
    hint: (usize, Option<usize>),
) -> (Scripted, Rc<Cell<usize>>) {
    let polls = Rc::new(Cell::new(0));
    let s = Scripted {
        script: script.into(),
        hint,
        polls: Rc::clone(&polls),
    };
    (s, polls)
}

impl Stream for Scripted {
    type Item = u32;
    fn poll_next(mut self: Pin<&mut Self>, _cx: &mut Context<'_>) -> Poll<Option<u32>> {
        self.polls.set(self.polls.get() + 1);
        self.script.pop_front().unwrap_or(Poll::Ready(None))
    }
    fn size_hint(&self) -> (usize, Option<usize>) {
        self.hint
    }
}

fn noop_cx() -> Context<'static> {
    Context::from_waker(noop_waker_ref())
}

#[test]
fn merges_every_item_keeping_each_operands_order() {
    let merged = velmora::stream_select!(iter([1, 2, 3]), iter([10, 20]), iter([100]),);
    let items = block_on(merged.collect::<Vec<_>>());
    assert_eq!(items.len(), 6);
    for source in [vec![1, 2, 3], vec![10, 20], vec![100]] {
        let seen: Vec<_> = items
            .iter()
            .copied()
            .filter(|n| source.contains(n))
            .collect();
        assert_eq!(seen, source, "in {items:?}");
    }
}

#[test]
fn operands_of_different_types_and_a_channel_fed_from_another_thread() {
    let (tx, rx) = channel();
    let feeder = std::thread::spawn(move || {
        for n in 0..20u32 {
            tx.send(n);
        }
    });
    let merged = velmora::stream_select!(rx, iter(100..103u32), empty());
    let mut items = block_on(merged.collect::<Vec<_>>());
    feeder.join().unwrap();
    items.sort_unstable();
    let mut expected: Vec<u32> = (0..20).chain(100..103).collect();
    expected.sort_unstable();
    assert_eq!(items, expected);
}

#[test]
fn each_poll_draws_a_fresh_order() {
    let mut merged = velmora::stream_select!(repeat('a'), repeat('b'));
    let mut seen = [0usize; 2];
    let mut cx = noop_cx();
    for _ in 0..200 {
        match merged.poll_next_unpin(&mut cx) {
            Poll::Ready(Some('a')) => seen[0] += 1,
            Poll::Ready(Some('b')) => seen[1] += 1,
            other => panic!("unexpected {other:?}"),
        }
    }
    assert!(seen[0] > 0 && seen[1] > 0, "{seen:?}");
}

#[test]
fn an_ended_operand_is_retired_while_the_other_is_pending() {
    let (ended, ended_polls) = scripted(vec![], (0, Some(0)));
    let (waiting, waiting_polls) = scripted(
        vec![Poll::Pending, Poll::Pending, Poll::Ready(Some(5))],
        (1, None),
    );
    let mut merged = velmora::stream_select!(ended, waiting);
    let mut cx = noop_cx();
    assert_eq!(merged.poll_next_unpin(&mut cx), Poll::Pending);
    assert_eq!(ended_polls.get(), 1);
    assert_eq!(merged.poll_next_unpin(&mut cx), Poll::Pending);
    assert_eq!(merged.poll_next_unpin(&mut cx), Poll::Ready(Some(5)));
    assert_eq!(
        ended_polls.get(),
        1,
        "a retired operand is not polled again"
    );
    assert_eq!(waiting_polls.get(), 3);
    assert_eq!(merged.poll_next_unpin(&mut cx), Poll::Ready(None));
    assert_eq!(merged.poll_next_unpin(&mut cx), Poll::Ready(None));
    assert_eq!(
        (ended_polls.get(), waiting_polls.get()),
        (1, 4),
        "nothing is polled once all ended"
    );
}

#[test]
fn an_operand_that_has_ended_is_polled_exactly_once() {
    // A stream may misbehave when polled after it has ended, so an operand is
    // retired in the call in which it ends, even when another operand yields
    // an item later in that same call. Repeated runs cover both orders.
    for _ in 0..20 {
        let (ended, ended_polls) = scripted(vec![], (0, Some(0)));
        let (two, _) = scripted(
            vec![Poll::Ready(Some(1)), Poll::Ready(Some(2))],
            (2, Some(2)),
        );
        let mut merged = velmora::stream_select!(ended, two);
        let mut cx = noop_cx();
        assert_eq!(merged.poll_next_unpin(&mut cx), Poll::Ready(Some(1)));
        assert_eq!(merged.poll_next_unpin(&mut cx), Poll::Ready(Some(2)));
        assert_eq!(merged.poll_next_unpin(&mut cx), Poll::Ready(None));
        assert_eq!(ended_polls.get(), 1);
    }
}

#[test]
fn size_hint_adds_the_active_operands() {
    let (a, _) = scripted(vec![], (2, Some(3)));
    let (b, _) = scripted(vec![Poll::Pending], (1, None));
    let mut merged = velmora::stream_select!(a, b);
    assert_eq!(merged.size_hint(), (3, None));
    let mut cx = noop_cx();
    assert_eq!(
        merged.poll_next_unpin(&mut cx),
        Poll::Pending,
        "a ends, b is pending"
    );
    assert_eq!(merged.size_hint(), (1, None));
    assert_eq!(merged.poll_next_unpin(&mut cx), Poll::Ready(None));
    assert_eq!(merged.size_hint(), (0, Some(0)));

    let bounded = velmora::stream_select!(iter([1, 2]), iter([3]), empty());
    assert_eq!(bounded.size_hint(), (3, Some(3)));

    // An endless operand reports `usize::MAX`: the sum saturates instead of
    // overflowing.
    let endless = velmora::stream_select!(repeat(1), iter([2, 3]));
    assert_eq!(endless.size_hint(), (usize::MAX, None));
}

#[test]
fn never_ending_operand_keeps_the_merge_pending() {
    let mut merged = velmora::stream_select!(pending::<u8>(), iter([4u8]));
    let mut cx = noop_cx();
    assert_eq!(merged.poll_next_unpin(&mut cx), Poll::Ready(Some(4)));
    for _ in 0..3 {
        assert_eq!(merged.poll_next_unpin(&mut cx), Poll::Pending);
    }
}

#[test]
fn operands_are_evaluated_once_in_order() {
    let order = std::cell::RefCell::new(Vec::new());
    let make = |n: u8| {
        order.borrow_mut().push(n);
        iter([n])
    };
    let merged = velmora::stream_select!(make(0), make(1), make(2));
    assert_eq!(*order.borrow(), [0, 1, 2]);
    let mut items = block_on(merged.collect::<Vec<_>>());
    items.sort_unstable();
    assert_eq!(items, [0, 1, 2]);
}
