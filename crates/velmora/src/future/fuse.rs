use super::{FusedFuture, Future};
use ::core::pin::Pin;
use ::core::task::{Context, Poll};

/// A future that polls its inner future until it completes and is terminated
/// from then on.
///
/// After the inner future has produced its output, the inner future is
/// dropped, [`is_terminated`](FusedFuture::is_terminated) returns `true`, and
/// any further poll returns [`Poll::Pending`] without doing anything (it
/// registers no waker, so a task waiting only on it never wakes).
/// Made by [`FutureExt::fuse`](super::FutureExt::fuse) or [`Fuse::terminated`].
#[derive(Debug)]
#[must_use = "futures do nothing unless polled"]
pub struct Fuse<F> {
    inner: Option<F>,
}

impl<F> Fuse<F> {
    /// Wraps `future`.
    pub fn new(future: F) -> Self {
        Fuse {
            inner: Some(future),
        }
    }

    /// A `Fuse` that is already terminated, e.g. a placeholder in a select
    /// loop that is filled in later with [`Pin::set`].
    pub fn terminated() -> Self {
        Fuse { inner: None }
    }
}

impl<F: Future> Future for Fuse<F> {
    type Output = F::Output;

    fn poll(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<F::Output> {
        // SAFETY: the inner future is never moved out of `inner`; it is only
        // pinned where it stands or dropped in place by the assignment below.
        let inner = unsafe { &mut self.get_unchecked_mut().inner };
        let Some(future) = inner.as_mut() else {
            return Poll::Pending;
        };
        // SAFETY: see above; `self` was pinned, so is the field.
        let output = match unsafe { Pin::new_unchecked(future) }.poll(cx) {
            Poll::Ready(output) => output,
            Poll::Pending => return Poll::Pending,
        };
        *inner = None;
        Poll::Ready(output)
    }
}

impl<F: Future> FusedFuture for Fuse<F> {
    fn is_terminated(&self) -> bool {
        self.inner.is_none()
    }
}
