use super::Future;
use ::core::fmt;
use ::core::pin::Pin;
use ::core::task::{Context, Poll};

/// A future that calls a closure with the task's context at every poll and
/// returns what it returns. Made by [`poll_fn`].
#[must_use = "futures do nothing unless polled"]
pub struct PollFn<F> {
    f: F,
}

/// Makes a future from a closure `FnMut(&mut Context<'_>) -> Poll<T>`.
pub fn poll_fn<T, F>(f: F) -> PollFn<F>
where
    F: FnMut(&mut Context<'_>) -> Poll<T>,
{
    PollFn { f }
}

// The closure is only ever called through `&mut`, never pinned.
impl<F> Unpin for PollFn<F> {}

impl<F> fmt::Debug for PollFn<F> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_struct("PollFn").finish_non_exhaustive()
    }
}

impl<T, F> Future for PollFn<F>
where
    F: FnMut(&mut Context<'_>) -> Poll<T>,
{
    type Output = T;

    fn poll(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<T> {
        (self.get_mut().f)(cx)
    }
}
