use super::{FusedFuture, Future};
use ::core::pin::Pin;
use ::core::task::{Context, Poll};

/// A future that is ready at once with a value. Made by [`ready`].
#[derive(Debug, Clone)]
#[must_use = "futures do nothing unless polled"]
pub struct Ready<T>(Option<T>);

/// Makes a future that completes with `value` on its first poll.
pub fn ready<T>(value: T) -> Ready<T> {
    Ready(Some(value))
}

impl<T> Unpin for Ready<T> {}

impl<T> Ready<T> {
    /// Takes the value out without polling.
    ///
    /// # Panics
    ///
    /// If the future has already completed.
    pub fn into_inner(self) -> T {
        self.0.expect("Ready polled after completion")
    }
}

impl<T> Future for Ready<T> {
    type Output = T;

    /// # Panics
    ///
    /// When polled again after it has completed.
    fn poll(mut self: Pin<&mut Self>, _cx: &mut Context<'_>) -> Poll<T> {
        Poll::Ready(self.0.take().expect("Ready polled after completion"))
    }
}

impl<T> FusedFuture for Ready<T> {
    fn is_terminated(&self) -> bool {
        self.0.is_none()
    }
}
