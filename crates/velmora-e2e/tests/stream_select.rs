//! `stream_select!` in real programs, expanded by rustc through the core:
//! merging, fairness, retirement of ended operands and the size hint.

use std::cell::RefCell;
use std::collections::VecDeque;
use std::pin::Pin;
use std::rc::Rc;
use std::task::{Context, Poll};

use velmora::executor::block_on;
use velmora::stream::{self, Stream, StreamExt};
use velmora::task::noop_waker_ref;

/// One call of `poll_next` with a waker that does nothing.
fn poll_once<S: Stream + Unpin>(s: &mut S) -> Poll<Option<S::Item>> {
    let mut cx = Context::from_waker(noop_waker_ref());
    Pin::new(s).poll_next(&mut cx)
}

#[derive(Clone, Copy, Debug, PartialEq)]
enum Event {
    Polled(&'static str),
    Dropped(&'static str),
}

type Log = Rc<RefCell<Vec<Event>>>;

fn new_log() -> Log {
    Rc::new(RefCell::new(Vec::new()))
}

/// Takes what was logged since the last call.
fn drain(log: &Log) -> Vec<Event> {
    std::mem::take(&mut *log.borrow_mut())
}

enum Step {
    Item(i32),
    Pending,
}

/// A stream that answers its polls from a script (`Pending` or an item) and
/// ends when the script runs out. It logs every poll and its drop, and
/// panics when polled after it ended, as the stream contract allows.
struct Scripted {
    name: &'static str,
    steps: VecDeque<Step>,
    ended: bool,
    hint: (usize, Option<usize>),
    log: Log,
}

fn scripted(name: &'static str, steps: Vec<Step>, log: &Log) -> Scripted {
    Scripted {
        name,
        steps: steps.into(),
        ended: false,
        hint: (0, None),
        log: log.clone(),
    }
}

impl Stream for Scripted {
    type Item = i32;

    fn poll_next(mut self: Pin<&mut Self>, _cx: &mut Context<'_>) -> Poll<Option<i32>> {
        assert!(!self.ended, "{} polled after it ended", self.name);
        self.log.borrow_mut().push(Event::Polled(self.name));
        match self.steps.pop_front() {
            Some(Step::Item(v)) => Poll::Ready(Some(v)),
            Some(Step::Pending) => Poll::Pending,
            None => {
                self.ended = true;
                Poll::Ready(None)
            }
        }
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        self.hint
    }
}

impl Drop for Scripted {
    fn drop(&mut self) {
        self.log.borrow_mut().push(Event::Dropped(self.name));
    }
}

/// The operands polled in one call, each at most once.
fn polled_once_each(events: &[Event]) -> Vec<&'static str> {
    let mut names: Vec<&'static str> = events
        .iter()
        .filter_map(|e| {
            if let Event::Polled(n) = e {
                Some(*n)
            } else {
                None
            }
        })
        .collect();
    let count = names.len();
    names.sort();
    names.dedup();
    assert_eq!(
        names.len(),
        count,
        "an operand was polled twice in one call: {events:?}"
    );
    names
}

#[test]
fn every_item_arrives_once_and_no_operand_is_polled_twice_in_a_call() {
    use Step::{Item, Pending};
    let log = new_log();
    let a = scripted("a", vec![Item(1), Pending, Item(2), Item(3)], &log);
    let b = scripted(
        "b",
        vec![Pending, Item(10), Pending, Pending, Item(11)],
        &log,
    );
    let c = scripted("c", vec![Item(20), Item(21), Pending], &log);
    let mut merged = velmora::stream_select!(a, b, c);

    let mut items = Vec::new();
    let mut calls = 0;
    loop {
        calls += 1;
        assert!(calls < 100, "the merged stream never ended");
        let polled = poll_once(&mut merged);
        let events = drain(&log);
        let names = polled_once_each(&events);
        match polled {
            Poll::Ready(Some(v)) => items.push(v),
            Poll::Pending => assert!(!names.is_empty(), "pending without polling anything"),
            Poll::Ready(None) => break,
        }
    }
    // Each operand's items keep their order in the merge.
    for source in [&[1, 2, 3][..], &[10, 11], &[20, 21]] {
        let seen: Vec<i32> = items
            .iter()
            .copied()
            .filter(|n| source.contains(n))
            .collect();
        assert_eq!(seen, source, "in {items:?}");
    }
    items.sort();
    assert_eq!(items, [1, 2, 3, 10, 11, 20, 21]);
    for _ in 0..3 {
        assert_eq!(poll_once(&mut merged), Poll::Ready(None));
        assert_eq!(drain(&log), []);
    }
}

#[test]
fn operands_of_different_types_and_a_channel_fed_from_another_thread() {
    let (tx, rx) = stream::channel();
    let feeder = std::thread::spawn(move || {
        for n in 0..20u32 {
            tx.send(n);
        }
    });
    let merged = velmora::stream_select!(rx, stream::iter(100..103u32), stream::empty());
    let mut items = block_on(merged.collect::<Vec<_>>());
    feeder.join().unwrap();
    items.sort_unstable();
    let expected: Vec<u32> = (0..20).chain(100..103).collect();
    assert_eq!(items, expected);
}

#[test]
fn two_always_ready_operands_are_both_picked_often() {
    let mut merged = velmora::stream_select!(stream::repeat(0usize), stream::repeat(1usize));
    let mut picks = [0usize; 2];
    for _ in 0..1000 {
        match poll_once(&mut merged) {
            Poll::Ready(Some(i)) => picks[i] += 1,
            other => panic!("an always-ready merge gave {other:?}"),
        }
    }
    // A fresh uniform order per call gives each about half; 10 % is far
    // outside any plausible draw and well inside a fixed or rotated order's
    // failure.
    assert!(picks.iter().all(|&n| n >= 100), "picks {picks:?}");
}

#[test]
fn an_operand_that_ends_while_another_yields_is_retired_in_that_call() {
    let log = new_log();
    let ends = scripted("ends", vec![], &log);
    let mut merged = velmora::stream_select!(ends, stream::repeat(7));

    // `ends` is tried first in about half of the calls; once it has ended it
    // must be dropped before that very call returns, and never polled again
    // (it would panic).
    let mut ended_in_call = None;
    for call in 0..200 {
        assert_eq!(poll_once(&mut merged), Poll::Ready(Some(7)));
        let events = drain(&log);
        if events.is_empty() {
            continue;
        }
        assert_eq!(
            ended_in_call, None,
            "polled again in call {call}: {events:?}"
        );
        assert_eq!(events, [Event::Polled("ends"), Event::Dropped("ends")]);
        ended_in_call = Some(call);
    }
    assert!(
        ended_in_call.is_some(),
        "the ending operand was never tried"
    );
}

#[test]
fn when_all_remaining_operands_end_in_one_call_the_stream_stays_ended() {
    use Step::Pending;
    let log = new_log();
    let first = scripted("first", vec![], &log);
    let second = scripted("second", vec![Pending], &log);
    let third = scripted("third", vec![Pending], &log);
    let mut merged = velmora::stream_select!(first, second, third);

    assert_eq!(poll_once(&mut merged), Poll::Pending);
    let events = drain(&log);
    assert_eq!(polled_once_each(&events), ["first", "second", "third"]);
    assert_eq!(events.last(), Some(&Event::Dropped("first")));

    assert_eq!(poll_once(&mut merged), Poll::Ready(None));
    let events = drain(&log);
    assert_eq!(polled_once_each(&events), ["second", "third"]);
    assert_eq!(
        events[2..],
        [Event::Dropped("second"), Event::Dropped("third")]
    );

    for _ in 0..3 {
        assert_eq!(poll_once(&mut merged), Poll::Ready(None));
        assert_eq!(drain(&log), []);
    }
    assert_eq!(merged.size_hint(), (0, Some(0)));
}

#[test]
fn an_ended_operand_beside_a_pending_one_gives_pending_until_the_other_yields() {
    let log = new_log();
    let (tx, rx) = stream::channel();
    let ends = scripted("ends", vec![], &log);
    let mut merged = velmora::stream_select!(rx, ends);

    assert_eq!(poll_once(&mut merged), Poll::Pending);
    assert_eq!(drain(&log), [Event::Polled("ends"), Event::Dropped("ends")]);
    assert_eq!(poll_once(&mut merged), Poll::Pending);
    assert_eq!(drain(&log), []);

    tx.send(5);
    assert_eq!(poll_once(&mut merged), Poll::Ready(Some(5)));
    assert_eq!(poll_once(&mut merged), Poll::Pending);
    drop(tx);
    assert_eq!(poll_once(&mut merged), Poll::Ready(None));
}

/// Always pending, with a fixed size hint.
struct Hinted((usize, Option<usize>));

impl Stream for Hinted {
    type Item = ();
    fn poll_next(self: Pin<&mut Self>, _cx: &mut Context<'_>) -> Poll<Option<()>> {
        Poll::Pending
    }
    fn size_hint(&self) -> (usize, Option<usize>) {
        self.0
    }
}

#[test]
fn size_hint_adds_bounds_without_overflow() {
    const MAX: usize = usize::MAX;
    let cases = [
        ((2, Some(3)), (1, None), (3, None)),
        ((1, Some(2)), (3, Some(4)), (4, Some(6))),
        ((0, Some(0)), (0, Some(0)), (0, Some(0))),
        ((MAX, None), (MAX, None), (MAX, None)),
        ((MAX, Some(MAX)), (1, Some(1)), (MAX, None)),
        ((MAX - 1, Some(MAX - 1)), (1, Some(1)), (MAX, Some(MAX))),
    ];
    for (a, b, want) in cases {
        let merged = velmora::stream_select!(Hinted(a), Hinted(b));
        assert_eq!(merged.size_hint(), want, "hints {a:?} and {b:?}");
    }
    let three = velmora::stream_select!(stream::iter([1, 2]), stream::iter([3]), stream::empty());
    assert_eq!(three.size_hint(), (3, Some(3)));
    // Endless sources report (usize::MAX, None); in a debug build a plain
    // addition of the lower bounds would panic here.
    let endless = velmora::stream_select!(stream::repeat(1), stream::repeat(2));
    assert_eq!(endless.size_hint(), (MAX, None));
    let endless_and_bounded = velmora::stream_select!(stream::repeat(1), stream::iter([2, 3]));
    assert_eq!(endless_and_bounded.size_hint(), (MAX, None));
}

#[test]
fn size_hint_drops_retired_operands() {
    use Step::Pending;
    let log = new_log();
    let mut first = scripted("first", vec![], &log);
    first.hint = (2, Some(3));
    let mut second = scripted("second", vec![Pending], &log);
    second.hint = (1, None);
    let mut merged = velmora::stream_select!(first, second);

    assert_eq!(merged.size_hint(), (3, None));
    assert_eq!(poll_once(&mut merged), Poll::Pending);
    assert_eq!(merged.size_hint(), (1, None));
    assert_eq!(poll_once(&mut merged), Poll::Ready(None));
    assert_eq!(merged.size_hint(), (0, Some(0)));
}

#[test]
fn operands_are_any_expressions_evaluated_once_in_order() {
    let order = RefCell::new(Vec::new());
    let from = |i: i32| {
        order.borrow_mut().push(i);
        stream::iter(vec![i])
    };
    let path = stream::iter(vec![0]);
    let mut borrowed = stream::iter(vec![1]);
    // Eleven operands of as many shapes (and types): identifiers and field
    // indices go past one digit.
    let mut merged = velmora::stream_select!(
        path,
        &mut borrowed,
        from(2),
        from(3).clone(),
        { from(4) },
        if order.borrow().len() == 3 {
            from(5)
        } else {
            stream::iter(vec![])
        },
        Box::pin(from(6)),
        from(7),
        from(8),
        from(9),
        from(10),
    );
    assert_eq!(*order.borrow(), (2..=10).collect::<Vec<_>>());
    assert!(
        format!("{merged:?}").starts_with("StreamSelect(Some(Iter"),
        "{merged:?}"
    );

    let mut items = Vec::new();
    while let Poll::Ready(Some(v)) = poll_once(&mut merged) {
        items.push(v);
    }
    items.sort();
    assert_eq!(items, (0..=10).collect::<Vec<_>>());
}

#[test]
fn invocations_nest_and_stand_side_by_side() {
    // Each invocation declares its own types: side by side in one scope,
    // merges of other item types and arities do not clash.
    let chars = velmora::stream_select!(
        stream::iter(['a']),
        stream::iter(['b']),
        stream::iter(['c'])
    );
    let left = velmora::stream_select!(stream::iter(vec![1, 2]), stream::iter(vec![3]));
    let mut outer = velmora::stream_select!(
        left,
        velmora::stream_select!(stream::iter(vec![4]), stream::iter(vec![5, 6])),
    );
    assert_eq!(chars.size_hint(), (3, Some(3)));
    assert_eq!(outer.size_hint(), (6, Some(6)));
    let mut items = Vec::new();
    while let Poll::Ready(Some(v)) = poll_once(&mut outer) {
        items.push(v);
    }
    items.sort();
    assert_eq!(items, [1, 2, 3, 4, 5, 6]);
}
