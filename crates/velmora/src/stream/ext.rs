use super::Stream;
use crate::future::{FusedFuture, Future};
use ::core::mem;
use ::core::pin::Pin;
use ::core::task::{Context, Poll};

/// Methods available on every [`Stream`].
pub trait StreamExt: Stream {
    /// A future of the next value (`None` once the stream has ended).
    fn next(&mut self) -> Next<'_, Self>
    where
        Self: Unpin,
    {
        Next {
            stream: self,
            done: false,
        }
    }

    /// Polls an [`Unpin`] stream without pinning it by hand.
    fn poll_next_unpin(&mut self, cx: &mut Context<'_>) -> Poll<Option<Self::Item>>
    where
        Self: Unpin,
    {
        Pin::new(self).poll_next(cx)
    }

    /// A future that drains the stream into a collection, e.g. a `Vec`.
    fn collect<C>(self) -> Collect<Self, C>
    where
        Self: Sized,
        C: Default + Extend<Self::Item>,
    {
        Collect {
            stream: self,
            items: C::default(),
        }
    }
}

impl<S: Stream + ?Sized> StreamExt for S {}

/// The future of [`StreamExt::next`].
///
/// It is terminated once it has produced its value, so it may stand in a
/// select case.
#[derive(Debug)]
#[must_use = "futures do nothing unless polled"]
pub struct Next<'a, S: ?Sized> {
    stream: &'a mut S,
    done: bool,
}

impl<S: Stream + Unpin + ?Sized> Future for Next<'_, S> {
    type Output = Option<S::Item>;

    fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<Self::Output> {
        let polled = Pin::new(&mut *self.stream).poll_next(cx);
        if polled.is_ready() {
            self.done = true;
        }
        polled
    }
}

impl<S: Stream + Unpin + ?Sized> FusedFuture for Next<'_, S> {
    fn is_terminated(&self) -> bool {
        self.done
    }
}

/// The future of [`StreamExt::collect`].
#[derive(Debug)]
#[must_use = "futures do nothing unless polled"]
pub struct Collect<S, C> {
    stream: S,
    items: C,
}

impl<S: Unpin, C> Unpin for Collect<S, C> {}

impl<S: Stream, C: Default + Extend<S::Item>> Future for Collect<S, C> {
    type Output = C;

    fn poll(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<C> {
        // SAFETY: `stream` is pinned where it stands and never moved;
        // `items` is not pinned (see the `Unpin` impl) and may be moved out.
        let this = unsafe { self.get_unchecked_mut() };
        let mut stream = unsafe { Pin::new_unchecked(&mut this.stream) };
        loop {
            match stream.as_mut().poll_next(cx) {
                Poll::Ready(Some(item)) => this.items.extend(Some(item)),
                Poll::Ready(None) => return Poll::Ready(mem::take(&mut this.items)),
                Poll::Pending => return Poll::Pending,
            }
        }
    }
}
