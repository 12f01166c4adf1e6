//! Streams: the [`Stream`] trait of asynchronous sequences, the
//! [`StreamExt`] extension trait, a few sources and an unbounded
//! [`channel`].

mod channel;
mod ext;
mod sources;

pub use channel::{channel, Receiver, Sender};
pub use ext::{Collect, Next, StreamExt};
pub use sources::{empty, iter, pending, repeat, Empty, Iter, Pending, Repeat};

use ::core::ops::DerefMut;
use ::core::pin::Pin;
use ::core::task::{Context, Poll};

/// An asynchronous sequence of values.
#[diagnostic::on_unimplemented(
    message = "`{Self}` is not a stream",
    label = "not a stream",
    note = "a future is not a stream: await it instead",
    note = "the stream of `stream_select!` is one only if every operand is an `Unpin` stream of one item type"
)]
pub trait Stream {
    /// The type of the values the stream yields.
    type Item;

    /// Tries to get the next value: `Ready(Some(item))` for a value,
    /// `Ready(None)` once the stream has ended, `Pending` (having arranged
    /// for the task to be woken) when no value is available yet.
    fn poll_next(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<Option<Self::Item>>;

    /// Bounds on the number of values left: a lower bound and an optional
    /// upper bound, as for [`Iterator::size_hint`].
    fn size_hint(&self) -> (usize, Option<usize>) {
        (0, None)
    }
}

impl<S: Stream + Unpin + ?Sized> Stream for &mut S {
    type Item = S::Item;

    fn poll_next(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<Option<S::Item>> {
        S::poll_next(Pin::new(&mut **self), cx)
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        (**self).size_hint()
    }
}

impl<P> Stream for Pin<P>
where
    P: DerefMut + Unpin,
    P::Target: Stream,
{
    type Item = <P::Target as Stream>::Item;

    fn poll_next(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<Option<Self::Item>> {
        self.get_mut().as_mut().poll_next(cx)
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        (**self).size_hint()
    }
}

impl<S: Stream + Unpin + ?Sized> Stream for Box<S> {
    type Item = S::Item;

    fn poll_next(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<Option<S::Item>> {
        S::poll_next(Pin::new(&mut **self), cx)
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        (**self).size_hint()
    }
}
