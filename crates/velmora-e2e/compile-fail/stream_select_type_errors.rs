// The expansion checks no types: rustc rejects operands of different item
// types, and operands that are not `Unpin`, once the merged stream is used
// as a stream (its `Stream` impl has the bounds; the struct has none).
use std::pin::Pin;
use std::task::{Context, Poll};
use velmora::stream::{self, Stream};

fn a_stream<S: Stream + Unpin>(s: S) -> S {
    s
}

fn item_types_differ() {
    let _ = a_stream(velmora::stream_select!(stream::iter(vec![1u8]), stream::iter(vec!["a"])));
    //~              ^ ERROR type mismatch resolving `<Iter<IntoIter<&str>> as Stream>::Item == u8`
}

/// A stream that may not move once pinned.
struct Fixed(std::marker::PhantomPinned);

impl Stream for Fixed {
    type Item = u8;
    fn poll_next(self: Pin<&mut Self>, _cx: &mut Context<'_>) -> Poll<Option<u8>> {
        Poll::Ready(None)
    }
}

fn operand_not_unpin() {
    let _ = a_stream(velmora::stream_select!(Fixed(std::marker::PhantomPinned), stream::repeat(1u8)));
    //~              ^ ERROR `PhantomPinned` cannot be unpinned
}

fn main() {}
