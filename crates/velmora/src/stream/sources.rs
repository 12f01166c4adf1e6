//! Simple streams made from values.

use super::Stream;
use ::core::fmt;
use ::core::marker::PhantomData;
use ::core::pin::Pin;
use ::core::task::{Context, Poll};

/// A stream of the items of an iterator. Made by [`iter`].
#[derive(Debug, Clone)]
#[must_use = "streams do nothing unless polled"]
pub struct Iter<I> {
    iter: I,
}

/// Makes a stream that yields the items of `items`, always ready.
pub fn iter<I: IntoIterator>(items: I) -> Iter<I::IntoIter> {
    Iter {
        iter: items.into_iter(),
    }
}

impl<I> Unpin for Iter<I> {}

impl<I: Iterator> Stream for Iter<I> {
    type Item = I::Item;

    fn poll_next(mut self: Pin<&mut Self>, _cx: &mut Context<'_>) -> Poll<Option<I::Item>> {
        Poll::Ready(self.iter.next())
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        self.iter.size_hint()
    }
}

/// An endless stream of clones of one value. Made by [`repeat`].
#[derive(Debug, Clone)]
#[must_use = "streams do nothing unless polled"]
pub struct Repeat<T> {
    value: T,
}

/// Makes a stream that yields clones of `value` forever.
pub fn repeat<T: Clone>(value: T) -> Repeat<T> {
    Repeat { value }
}

impl<T> Unpin for Repeat<T> {}

impl<T: Clone> Stream for Repeat<T> {
    type Item = T;

    fn poll_next(self: Pin<&mut Self>, _cx: &mut Context<'_>) -> Poll<Option<T>> {
        Poll::Ready(Some(self.value.clone()))
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        (usize::MAX, None)
    }
}

/// A stream that has ended before it starts. Made by [`empty`].
#[must_use = "streams do nothing unless polled"]
pub struct Empty<T> {
    _item: PhantomData<fn() -> T>,
}

/// Makes a stream that yields nothing and ends at once.
pub fn empty<T>() -> Empty<T> {
    Empty { _item: PhantomData }
}

impl<T> fmt::Debug for Empty<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("Empty")
    }
}

impl<T> Stream for Empty<T> {
    type Item = T;

    fn poll_next(self: Pin<&mut Self>, _cx: &mut Context<'_>) -> Poll<Option<T>> {
        Poll::Ready(None)
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        (0, Some(0))
    }
}

/// A stream that never yields and never ends. Made by [`pending`].
#[must_use = "streams do nothing unless polled"]
pub struct Pending<T> {
    _item: PhantomData<fn() -> T>,
}

/// Makes a stream that is pending forever.
pub fn pending<T>() -> Pending<T> {
    Pending { _item: PhantomData }
}

impl<T> fmt::Debug for Pending<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("Pending")
    }
}

impl<T> Stream for Pending<T> {
    type Item = T;

    fn poll_next(self: Pin<&mut Self>, _cx: &mut Context<'_>) -> Poll<Option<T>> {
        Poll::Pending
    }

    /// It will never yield a value, so at most zero are left.
    fn size_hint(&self) -> (usize, Option<usize>) {
        (0, Some(0))
    }
}
